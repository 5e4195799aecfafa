/*
 * Implements the base control's state, painting and event routing. Repaint climbs while the parent
 * is a control, and the root then calls Paint, which draws itself and then its children from the
 * back (highest index) to the front (index 0). Mouse and wheel events enter at the root through
 * DispatchMouse and DispatchWheel, which test children front to back and convert each point into
 * the child's coordinates; keys go to the active child. FActiveIndex and FHotChild hold the
 * routing state, and adding, removing, reordering and hiding children keep them up to date.
 */
#include "gui/uVnGUIControl.h"

#include <algorithm>

#include "gui/uVnGraphicEngine.h"

namespace tessellon {

// --- Object overrides ---------------------------------------------------------------------

void TVnGUIControl::ChildAdded(int Index, TVnGUIObject* Child) {
  TVnGUIObject::ChildAdded(Index, Child);
  // A control with no active child (-1) takes the next child added; while an active index is set,
  // new children leave it unchanged.
  if (FActiveIndex == -1) FActiveIndex = Index;
}

void TVnGUIControl::ChildRemoved(int Index, TVnGUIObject* Child) {
  TVnGUIObject::ChildRemoved(Index, Child);
  // Cleared so that routing never calls MouseLeave on a removed child or dispatches into it.
  if (Child == FHotChild) FHotChild = nullptr;
  // Only removing the active child makes the control choose again: the lowest visible, enabled
  // control child, or -1.
  if (Index == FActiveIndex) UpdateActiveIndex();
}

void TVnGUIControl::BringChildToFront(int Index) {
  // Index 0 is the front: Paint draws it last and hit tests try it first. An active child moved to
  // the front is found at 0 afterwards.
  if (Index == FActiveIndex) FActiveIndex = 0;
  TVnGUIObject::BringChildToFront(Index);
}

void TVnGUIControl::SendChildToBack(int Index) {
  // Likewise, the back is the last index.
  if (Index == FActiveIndex) FActiveIndex = ChildCount() - 1;
  TVnGUIObject::SendChildToBack(Index);
}

void TVnGUIControl::Init() {
  TVnGUIObject::Init();
  FVisible = true;
  FEnabled = true;
  FLeft = 0;
  FTop = 0;
  FHot = false;
  FPressed = false;
  FWidth = 0;
  FHeight = 0;
  FLastOrigin = {};
  // The caption and the name start as the class name, e.g. "TVnGUIButton" for a button.
  FCaption = ClassName();
  SetName(ClassName());
  FActiveIndex = 0;
  FAcceptsMouse = true;
  FApplication = nullptr;
  FHotChild = nullptr;
}

void TVnGUIControl::Done() {
  FHotChild = nullptr;
  TVnGUIObject::Done();
}

// --- Tree helpers -------------------------------------------------------------------------

TVnGUIControl* TVnGUIControl::ParentControl() const { return dynamic_cast<TVnGUIControl*>(Parent()); }

TVnGUIControl* TVnGUIControl::ChildControl(int Index) const {
  return dynamic_cast<TVnGUIControl*>(GetChild(Index));
}

int TVnGUIControl::FirstActivatable() const {
  for (int i = 0; i < ChildCount(); ++i) {
    const TVnGUIControl* c = ChildControl(i);
    // Hidden or disabled controls are skipped, and so are children that are not controls.
    if (c && c->Visible() && c->Enabled()) return i;
  }
  return -1;
}

void TVnGUIControl::SetActiveIndex(int Index) {
  FActiveIndex = Index;
  // -1 activates this control itself rather than a child.
  if (Index == -1) {
    Activate();
  } else if (TVnGUIControl* c = ChildControl(Index)) {
    c->Activate();
  }
}

bool TVnGUIControl::IsFocused() const {
  const TVnGUIControl* parent = ParentControl();
  if (!parent) return false;
  if (parent->ActiveIndex() != parent->IndexOfChild(this)) return false;
  // The chain must reach a focused control; the root, having no control above it, is not one, so
  // as things stand no control in the tree reports focus (kept so: visibility rules depend on it).
  return parent->IsFocused();
}

// --- State changes --------------------------------------------------------------------------

void TVnGUIControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  // The flag is stored before DoShow or DoHide runs, so the parent's FirstActivatable already sees
  // the new visibility. A hidden control cannot be picked again; a shown one can.
  FVisible = Value;
  if (Value) {
    DoShow();
    if (OnShow) OnShow(this);
  } else {
    if (OnHide) OnHide(this);
    DoHide();
  }
  if (IsFocused())
    if (TVnGUIControl* parent = ParentControl()) parent->UpdateActiveIndex();
}

void TVnGUIControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (Value) DoEnable();
  else DoDisable();
}

void TVnGUIControl::SetSize(int Width, int Height) {
  // Equal sizes return early, so Resized and the children's ParentResized run only on a real
  // change.
  if (Width == FWidth && Height == FHeight) return;
  FWidth = Width;
  FHeight = Height;
  Resized();
}

void TVnGUIControl::SetPosition(TPoint Point) {
  // Unlike MoveTo, this runs DoMove and OnMove even when the position is unchanged.
  FLeft = Point.X;
  FTop = Point.Y;
  DoMove();
  if (OnMove) OnMove(this);
}

void TVnGUIControl::MoveTo(int X, int Y) {
  if (X != FLeft || Y != FTop) SetPosition({X, Y});
}

void TVnGUIControl::SetCaption(const std::string& Value) {
  FCaption = Value;
  Repaint();
}

void TVnGUIControl::SendCommand(std::uint32_t Number, std::int32_t P1, std::int32_t P2) {
  // P1 and P2 are copies here, so whatever HandleMessage writes to them never reaches the caller.
  if (FApplication) FApplication->HandleMessage(Number, P1, P2);
}

void TVnGUIControl::Clear() {
  // Forgotten before the children are freed, so a later SetHotChild does not call MouseLeave on a
  // freed child.
  FHotChild = nullptr;
  FreeChildren();
  Repaint();
}

// --- Virtual operations ------------------------------------------------------------------

void TVnGUIControl::DoHide() {
  if (TVnGUIControl* parent = ParentControl())
    if (parent->ActiveIndex() == parent->IndexOfChild(this)) parent->UpdateActiveIndex();
  Repaint();
}

void TVnGUIControl::DoShow() {
  if (TVnGUIControl* parent = ParentControl())
    if (parent->ActiveIndex() == -1) parent->UpdateActiveIndex();
  Repaint();
}

void TVnGUIControl::DoEnable() {}
void TVnGUIControl::DoDisable() {}
void TVnGUIControl::DoMove() {}

void TVnGUIControl::Resized() {
  for (int i = 0; i < ChildCount(); ++i)
    if (TVnGUIControl* c = ChildControl(i)) c->ParentResized();
}

void TVnGUIControl::Repaint() {
  if (TVnGUIObject* parent = Parent()) {
    // A parent that is not a control ends the climb without any painting.
    if (auto* control = dynamic_cast<TVnGUIControl*>(parent)) control->Repaint();
    return;
  }
  // The root repaints the whole tree at the origin it was last painted with.
  Paint(FLastOrigin);
}

void TVnGUIControl::Draw() {}

void TVnGUIControl::MouseEnter() {
  FHot = true;
  if (OnMouseEnter) OnMouseEnter(this);
}

void TVnGUIControl::MouseLeave() {
  FHot = false;
  if (OnMouseLeave) OnMouseLeave(this);
}

void TVnGUIControl::Activate() {}
void TVnGUIControl::ParentResized() {}

std::string TVnGUIControl::GetSkinName() const { return ClassName(); }

TVnGUIState TVnGUIControl::GetState() const {
  // States are checked in precedence order, so a control that is disabled and also pressed or hot
  // still reports disabled.
  if (!FEnabled) return TVnGUIState::vngsDisabled;
  if (FPressed) return TVnGUIState::vngsPressed;
  if (FHot) return TVnGUIState::vngsHot;
  if (IsFocused()) return TVnGUIState::vngsFocused;
  return TVnGUIState::vngsNormal;
}

TRect TVnGUIControl::GetClientRect() const { return {0, 0, FWidth, FHeight}; }

void TVnGUIControl::PaintSelf(TPoint) {
  // The engine decides for each state, passed as its number, whether Draw runs.
  if (GraphicEngine().CanDrawControl(static_cast<int>(GetState()))) Draw();
}

void TVnGUIControl::PaintOverlay(TPoint) {}

void TVnGUIControl::Paint(TPoint ParentOrigin) {
  FLastOrigin = ParentOrigin;
  const TPoint origin{ParentOrigin.X + FLeft, ParentOrigin.Y + FTop};
  TVnCustomGraphicEngine& engine = GraphicEngine();
  // Each child's Paint nests its own BeginUpdate and EndUpdate inside this one.
  engine.BeginUpdate();
  try {
    PaintSelf(origin);
    PaintOverlay(origin);
    // The search starts at the front for the first child that hides what lies below it, and
    // painting then starts at that child. With four children where child 1 hides below, only 1 and
    // then 0 are painted. The last index is not tested, since painting starts there anyway.
    int first = ChildCount() - 1;
    for (int i = 0; i < first; ++i) {
      const TVnGUIControl* c = ChildControl(i);
      if (c && c->Visible() && c->HidesBelow()) {
        first = i;
        break;
      }
    }
    for (int i = first; i >= 0; --i) {
      TVnGUIControl* c = ChildControl(i);
      if (c && c->Visible()) c->Paint(origin);
    }
  } catch (...) {
    engine.EndUpdate();
    throw;
  }
  engine.EndUpdate();
}

TRect TVnGUIControl::GetBoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }

TRect TVnGUIControl::GetVisibleRect() const {
  TRect r = GetBoundsRect();
  if (const TVnGUIControl* parent = ParentControl()) {
    // The parent's visible part, in its own coordinates, spans its visible width from 0.
    const int limit = parent->GetVisibleRect().Width();
    // With a limit of 100, bounds 80..150 become 80..100 and a left of -20 becomes 0. A left of
    // 120 gives an empty rect at 100.
    r.Left = std::clamp(r.Left, 0, std::max(limit, 0));
    r.Right = std::clamp(r.Right, r.Left, std::max(limit, r.Left));
  }
  return r;
}

TRect TVnGUIControl::GetScreenRect() const {
  const TRect bounds = GetBoundsRect();
  if (const TVnGUIControl* parent = ParentControl()) {
    // Offsets add up through each control ancestor: a parent at screen (100, 50) puts a child with
    // bounds (10, 5, 74, 33) at (110, 55, 174, 83).
    const TRect p = parent->GetScreenRect();
    return bounds.Offset(p.Left, p.Top);
  }
  return bounds;
}

bool TVnGUIControl::HitTest(TPoint Point) const {
  const TRect r = GetBoundsRect();
  // A control at Left 0 with width 64 is also hit at X 64.
  return Point.X >= r.Left && Point.X <= r.Right && Point.Y >= r.Top && Point.Y <= r.Bottom;
}

void TVnGUIControl::MouseAction(TPoint, std::uint8_t, std::uint8_t, std::uint8_t) {}
void TVnGUIControl::KeyAction(std::uint16_t, std::uint8_t, std::uint8_t) {}

void TVnGUIControl::WheelAction(TPoint, double, std::uint8_t) {}

void TVnGUIControl::BringToFront() {
  if (TVnGUIControl* parent = ParentControl()) parent->BringChildToFront(parent->IndexOfChild(this));
}

void TVnGUIControl::SendToBack() {
  if (TVnGUIControl* parent = ParentControl()) parent->SendChildToBack(parent->IndexOfChild(this));
}

void TVnGUIControl::SetFocus() {
  if (TVnGUIControl* parent = ParentControl()) {
    // The field is set directly, so no Activate runs on the way up.
    parent->FActiveIndex = parent->IndexOfChild(this);
    parent->SetFocus();
  }
}

// --- Routing ------------------------------------------------------------------------------

void TVnGUIControl::SetHotChild(TVnGUIControl* Child) {
  if (Child == FHotChild) return;
  // The old hot child leaves before the new one enters.
  if (FHotChild) FHotChild->MouseLeave();
  FHotChild = Child;
  if (Child) Child->MouseEnter();
}

void TVnGUIControl::DispatchMouse(TPoint P, std::uint8_t Kind, std::uint8_t Button, std::uint8_t Shift) {
  using namespace vnmouse;
  // A disabled control drops every mouse event, including its children's.
  if (!FEnabled) return;

  // If the active child is hidden, the lowest visible, enabled child becomes active and is
  // activated.
  TVnGUIControl* active = ChildControl(FActiveIndex);
  if (active && !active->Visible()) {
    SetActiveIndex(FirstActivatable());
    // With nothing left to activate there is no child to capture the pointer.
    active = FActiveIndex > -1 ? ChildControl(FActiveIndex) : nullptr;
  }

  // Capture: the active child takes every move, over it or not (the board drags this way).
  if (active && Kind == kMove) {
    const TPoint local{P.X - active->Left(), P.Y - active->Top()};
    if (FHotChild && FHotChild != active) SetHotChild(active);
    // A child with children routes the move further down, so capture holds at every level.
    if (active->ChildCount() > 0) active->DispatchMouse(local, Kind, Button, Shift);
    else active->MouseAction(local, Kind, Button, Shift);
    return;
  }

  // A leaf receives its events only from its parent.
  if (ChildCount() == 0) return;

  // The loop stops at the first child that takes the event, trying the front (index 0) first.
  int received = -1;
  for (int i = 0; i < ChildCount() && received == -1; ++i) {
    TVnGUIControl* x = ChildControl(i);
    if (!x || !x->AcceptsMouse()) continue;
    const bool eligible = x->Visible() && x->Enabled();
    // Enter and leave are not hit tested, and P is passed unconverted. Each goes to the first
    // eligible child whose hot flag does not already match.
    if (Kind == kEnter) {
      if (eligible && !x->Hot()) {
        received = i;
        x->MouseAction(P, Kind, Button, Shift);
      }
    } else if (Kind == kLeave) {
      if (eligible && x->Hot()) {
        received = i;
        x->MouseAction(P, Kind, Button, Shift);
      }
    } else if (eligible && x->HitTest(P)) {
      if (Kind == kDown) SetActiveIndex(i);
      received = i;
      // A move or press that lands on a child by hit testing makes it the hot child, so hover
      // follows the pointer once nothing holds the capture. Doing it on the press as well keeps
      // the capture path from switching the hot child (MouseEnter) in the middle of a drag.
      if (Kind == kMove || Kind == kDown) SetHotChild(x);
      // Child bounds are in this control's coordinates, so subtracting the child's Left and Top
      // gives the child's own coordinates.
      const TPoint local{P.X - x->Left(), P.Y - x->Top()};
      if (x->ChildCount() > 0) x->DispatchMouse(local, Kind, Button, Shift);
      else x->MouseAction(local, Kind, Button, Shift);
    }
  }

  // No child took the event. A move over empty space clears the hover, a press there makes this
  // control itself active, and the event goes to this control's own MouseAction.
  if (received == -1) {
    if (Kind == kMove) SetHotChild(nullptr);
    else if (Kind == kDown) SetActiveIndex(-1);
    MouseAction(P, Kind, Button, Shift);
  }
}

void TVnGUIControl::DispatchWheel(TPoint P, double Steps, std::uint8_t Shift) {
  if (!FEnabled) return;
  for (int i = 0; i < ChildCount(); ++i) {
    TVnGUIControl* x = ChildControl(i);
    // Children are tried front to back as in mouse hit testing, and the first match takes the
    // wheel.
    if (!x || !x->AcceptsMouse() || !x->Visible() || !x->Enabled() || !x->HitTest(P)) continue;
    const TPoint local{P.X - x->Left(), P.Y - x->Top()};
    if (x->ChildCount() > 0) x->DispatchWheel(local, Steps, Shift);
    else x->WheelAction(local, Steps, Shift);
    return;
  }
  WheelAction(P, Steps, Shift);
}

void TVnGUIControl::DispatchKey(std::uint16_t Key, std::uint8_t Kind, std::uint8_t Shift) {
  // The active child gets KeyAction, not DispatchKey, so keys go down only one level and this
  // control's OnKey does not fire.
  if (TVnGUIControl* active = ChildControl(FActiveIndex)) {
    active->KeyAction(Key, Kind, Shift);
    return;
  }
  KeyAction(Key, Kind, Shift);
  if (OnKey) OnKey(this, Key, Kind, Shift);
}

}  // namespace tessellon
