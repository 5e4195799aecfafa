#pragma once
// The skinned push button. Its click fires on the press, not on the release.
#include <cstdint>

#include "gui/uVnGUIControl.h"

namespace tessellon {

class TVnGUIButton : public TVnGUIControl {
public:
  std::string ClassName() const override { return "TVnGUIButton"; }

  // "@button" draws the thirteen-piece "button" frame; any other name draws one piece of that
  // item: 0 normal, 2 hovered.
  std::string SkinName = "@button";
  TNotifyEvent OnClick;
  // 0 until the first MouseEnter, then 1 (a button keeps its hover look once it had it).
  std::uint8_t HoverState() const { return FHoverState; }

  // 64 x 28, skin "@button".
  void Init() override;
  void Draw() override;
  void MouseEnter() override;
  std::string GetSkinName() const override { return SkinName; }
  void MouseAction(TPoint P, std::uint8_t Kind, std::uint8_t Button, std::uint8_t Shift) override;

private:
  std::uint8_t FHoverState = 0;
};

}  // namespace tessellon
