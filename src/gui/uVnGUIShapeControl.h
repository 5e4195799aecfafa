#pragma once
// A filled box: an opaque one-pixel frame around an inside blended with the colour's alpha.
#include <cstdint>

#include "core/Bitmap32.h"
#include "gui/uVnGUIControl.h"

namespace tessellon {

enum class TVnGUIShapeType : std::uint8_t { gstFillBox };

class TVnGUIShapeControl : public TVnGUIControl {
public:
  std::string ClassName() const override { return "TVnGUIShapeControl"; }

  TVnGUIShapeType ShapeType = TVnGUIShapeType::gstFillBox;
  // A pixel 0xAARRGGBB; the next repaint shows a change.
  TColor32 BackgroundColor = 0;

  void Draw() override;
};

}  // namespace tessellon
