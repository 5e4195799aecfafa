/*
 * Implements the floating window. Init adds the close button as the first child and sizes the
 * form, and Resized keeps that button near the right edge. MouseAction drags the form while the
 * left button is held after a press on the form's own area. The drag flag also selects the frame
 * look in Draw and is reset on enter, leave and release.
 */
#include "gui/uVnGUIForm.h"

#include "gui/uVnGraphicEngine.h"

namespace tessellon {

void TVnGUIForm::ShowForm() {
  SetVisible(true);
  // The parent's SetActiveIndex also calls this form's Activate.
  if (TVnGUIControl* parent = ParentControl()) parent->SetActiveIndex(parent->IndexOfChild(this));
}

void TVnGUIForm::Init() {
  TVnGUIControl::Init();
  FCloseButton = TVnGUIObject::Create<TVnGUIButton>(*this);
  FCloseButton->SkinName = "window_buttons";
  FCloseButton->SetSize(19, 19);
  FCloseButton->OnClick = [this](TObject*) { HideForm(); };
  FCloseButton->SetCaption("");
  FCloseButton->SetPosition({173, 4});
  // This size change runs Resized, which moves the button from X 173 to 300 - 27 = 273.
  SetSize(300, 210);
  SetPosition({0, 0});
}

void TVnGUIForm::Resized() {
  TVnGUIControl::Resized();
  if (FCloseButton) FCloseButton->MoveTo(Width() - 27, 4);
}

void TVnGUIForm::Draw() {
  TVnCustomGraphicEngine& engine = GraphicEngine();
  const TRect r = GetBoundsRect();
  engine.DrawSkin(r, "window", FDragging);
  // White text with a black shadow one pixel right and below.
  engine.TextOut(r.Left + 15, r.Top + 8, Caption(), clBlack);
  engine.TextOut(r.Left + 14, r.Top + 7, Caption(), clWhite);
}

void TVnGUIForm::MouseEnter() {
  TVnGUIControl::MouseEnter();
  FDragging = false;
}

void TVnGUIForm::MouseLeave() {
  TVnGUIControl::MouseLeave();
  FDragging = false;
}

void TVnGUIForm::MouseAction(TPoint P, std::uint8_t Kind, std::uint8_t Button, std::uint8_t) {
  // The point in the parent's coordinates stays stable while the form moves under the pointer, so
  // a move from (50, 20) to (53, 22) shifts the form by (3, 2).
  const int e = P.X + Left();
  const int f = P.Y + Top();
  switch (Kind) {
    case vnmouse::kDown:
      FDragX = e;
      FDragY = f;
      FDragging = true;
      break;
    case vnmouse::kUp:
      FDragging = false;
      Repaint();  // without the drag shadow
      break;
    case vnmouse::kMove:
      if (Button != vnmouse::kButtonLeft || !FDragging) break;
      if (e == FDragX && f == FDragY) break;
      MoveTo(Left() + e - FDragX, Top() + f - FDragY);
      FDragX = e;
      FDragY = f;
      Repaint();
      break;
    default:
      break;
  }
}

void TVnGUIForm::KeyAction(std::uint16_t Key, std::uint8_t Kind, std::uint8_t Shift) {
  TVnGUIControl::KeyAction(Key, Kind, Shift);
  if (Kind == vnkey::kKeyDown && Key == vkEscape)
    SendCommand(kGameMessageCommand, kCmdCloseRequest, 0);
}

}  // namespace tessellon
