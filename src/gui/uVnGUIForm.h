#pragma once
// The skinned floating window: a "window" frame with a caption and a close button, dragged by
// its own area; Escape asks the game to close.
#include <cstdint>

#include "gui/uVnGUIButton.h"
#include "gui/uVnGUIControl.h"
#include "gui/uVnGameMessages.h"

namespace tessellon {

class TVnGUIForm : public TVnGUIControl {
public:
  std::string ClassName() const override { return "TVnGUIForm"; }

  // The last pointer position of a drag, in the parent's coordinates.
  int DragX() const { return FDragX; }
  int DragY() const { return FDragY; }
  bool Dragging() const { return FDragging; }
  // The form's first child: hides the form on a press.
  TVnGUIButton* CloseButton() const { return FCloseButton; }

  // Shows the form and makes it its parent's active child.
  void ShowForm();
  void HideForm() { SetVisible(false); }

  // 300 x 210 at (0, 0), with its close button.
  void Init() override;
  // Keeps the close button 27 pixels from the right edge.
  void Resized() override;
  void Draw() override;
  void MouseEnter() override;
  void MouseLeave() override;
  std::string GetSkinName() const override { return "window"; }
  // Press starts a drag, release ends it, a move with the left button held drags.
  void MouseAction(TPoint P, std::uint8_t Kind, std::uint8_t Button, std::uint8_t Shift) override;
  // Escape pressed sends the close request.
  void KeyAction(std::uint16_t Key, std::uint8_t Kind, std::uint8_t Shift) override;

private:
  int FDragX = 0;
  int FDragY = 0;
  bool FDragging = false;
  TVnGUIButton* FCloseButton = nullptr;
};

}  // namespace tessellon
