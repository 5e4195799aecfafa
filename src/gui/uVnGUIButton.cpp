#include "gui/uVnGUIButton.h"

#include "gui/uVnGraphicEngine.h"

namespace tessellon {

void TVnGUIButton::Init() {
  TVnGUIControl::Init();
  SkinName = "@button";
  SetSize(64, 28);
  FHoverState = 0;
}

void TVnGUIButton::Draw() {
  TVnCustomGraphicEngine& engine = GraphicEngine();
  const TRect r = GetScreenRect();
  if (SkinName == "@button") {
    engine.DrawSkin(r, "@button", false);
  } else {
    const int index = FHoverState == 1 ? 2 : FHoverState == 2 ? 3 : 0;
    engine.DrawSkinPiece(r, SkinName, index);
  }
  if (!Caption().empty()) {
    const int w = engine.TextWidth(Caption());
    // One pixel right of the exact centre; C++ division truncates towards zero.
    engine.TextOut(r.Left + (r.Right - r.Left - w) / 2 + 1, r.Top + 7, Caption(), clBlack);
  }
}

void TVnGUIButton::MouseEnter() {
  TVnGUIControl::MouseEnter();
  FHoverState = 1;
  Refresh();
}

void TVnGUIButton::MouseAction(TPoint P, std::uint8_t Kind, std::uint8_t Button, std::uint8_t Shift) {
  TVnGUIControl::MouseAction(P, Kind, Button, Shift);
  // Last: a click handler may free the button (a confirmation box closing itself).
  if (Kind == vnmouse::kDown && OnClick) OnClick(this);
}

}  // namespace tessellon
