#include "gui/uVnGUIShapeControl.h"

#include "gui/uVnGraphicEngine.h"

namespace tessellon {

void TVnGUIShapeControl::Draw() {
  if (ShapeType != TVnGUIShapeType::gstFillBox) return;
  // The engine takes a Windows colour value (0x00BBGGRR) and the opacity apart.
  const TColor color = static_cast<TColor>((std::uint32_t(BlueComponent(BackgroundColor)) << 16) |
                                           (std::uint32_t(GreenComponent(BackgroundColor)) << 8) |
                                           RedComponent(BackgroundColor));
  GraphicEngine().DrawBox(GetVisibleRect(), color, AlphaComponent(BackgroundColor));
}

}  // namespace tessellon
