#pragma once
// In-game controls: light-weight rectangles in the control tree that draw themselves into the
// graphic engine's buffer and receive the mouse and key events the game application routes to
// the root. Left and Top are relative to the parent's origin.
//
// Mouse events: Kind 0 button down, 1 button up, 2 move, 5 pointer entered the surface, 6 left
// it; Button 1 left, 2 right, 3 middle, 0 none; Shift flags 1 Shift, 2 Ctrl, 4 Alt.
// Key events: Kind 0 key down, 1 key up, 2 character typed.
// Wheel events: Steps notches (positive away from the player; a pinch gives fractions).
#include <cstdint>
#include <functional>
#include <string>

#include "core/Component.h"
#include "core/Geometry.h"
#include "core/VirtualKeys.h"
#include "gui/uVnGUIObject.h"

namespace tessellon {

// What a control needs of the games application: a receiver of game messages (1024 is a game
// command). The application implements it and hands itself to the controls.
class IVnGUIApplication {
public:
  virtual ~IVnGUIApplication() = default;
  virtual void HandleMessage(std::uint32_t Number, std::int32_t& P1, std::int32_t& P2) = 0;
};

// Drawing states, highest precedence first: disabled, pressed, hot, focused, normal.
enum class TVnGUIState : std::uint8_t { vngsNormal = 0, vngsHot = 1, vngsPressed = 2, vngsFocused = 3, vngsDisabled = 4 };

namespace vnmouse {
constexpr std::uint8_t kDown = 0, kUp = 1, kMove = 2, kEnter = 5, kLeave = 6;
constexpr std::uint8_t kButtonNone = 0, kButtonLeft = 1, kButtonOther = 2;
// kMiddle: the "other" button of a press or release is the middle one (which pans a board that has
// something to pan, and otherwise counts as any other button).
constexpr std::uint8_t kShift = 1, kCtrl = 2, kAlt = 4, kMiddle = 8;
}  // namespace vnmouse

// Key is a virtual-key code (core/VirtualKeys.h) for kKeyDown, the Windows-1252 byte for kChar.
namespace vnkey {
constexpr std::uint8_t kKeyDown = 0, kKeyUp = 1, kChar = 2;
}  // namespace vnkey

using TVnGUIKeyEvent =
    std::function<void(TObject* Sender, std::uint16_t Key, std::uint8_t Kind, std::uint8_t Shift)>;

class TVnGUIControl : public TVnGUIObject {
public:
  std::string ClassName() const override { return "TVnGUIControl"; }

  // --- Events.
  TNotifyEvent OnShow;        // Visible became true
  TNotifyEvent OnHide;        // Visible became false
  TNotifyEvent OnMove;        // after the position was set
  TNotifyEvent OnMouseEnter;  // from MouseEnter
  TNotifyEvent OnMouseLeave;  // from MouseLeave
  TVnGUIKeyEvent OnKey;       // after the control itself handled a key (not when a child did)

  // --- State.
  bool Visible() const { return FVisible; }
  // Showing: DoShow then OnShow; hiding: OnHide then DoHide. A focused control that changes
  // visibility makes its parent choose its active child again.
  void SetVisible(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Stores the size and calls Resized when it changed; no repaint.
  void SetSize(int Width, int Height);
  // Stores the position, then DoMove and OnMove; no repaint.
  void SetPosition(TPoint Point);
  // SetPosition only when the position differs.
  void MoveTo(int X, int Y);
  bool Hot() const { return FHot; }
  bool Pressed() const { return FPressed; }
  void SetPressed(bool Value) { FPressed = Value; }
  TPoint LastOrigin() const { return FLastOrigin; }
  const std::string& Caption() const { return FCaption; }
  // Stores the caption and repaints.
  void SetCaption(const std::string& Value);
  bool AcceptsMouse() const { return FAcceptsMouse; }
  void SetAcceptsMouse(bool Value) { FAcceptsMouse = Value; }
  IVnGUIApplication* Application() const { return FApplication; }
  void SetApplication(IVnGUIApplication* Value) { FApplication = Value; }
  TVnGUIControl* HotChild() const { return FHotChild; }

  // --- The active child: index 0 at first (the first child added), -1 for none.
  int ActiveIndex() const { return FActiveIndex; }
  // Stores Index and activates the new active child (or this control, for -1).
  void SetActiveIndex(int Index);
  // Lowest index of a visible and enabled control child, -1 if none.
  int FirstActivatable() const;
  void UpdateActiveIndex() { FActiveIndex = FirstActivatable(); }
  // This control is its parent's active child and the parent is itself focused. A control whose
  // parent is not a control (the root) is not focused, so the chain never ends in a focused root.
  bool IsFocused() const;

  // The parent when it is a control.
  TVnGUIControl* ParentControl() const;
  // The child at Index when it is a control.
  TVnGUIControl* ChildControl(int Index) const;

  void Refresh() { Repaint(); }
  // Sends a game message to the application, when there is one.
  void SendCommand(std::uint32_t Number, std::int32_t P1, std::int32_t P2);
  // Forgets the hot child, frees every child, repaints.
  void Clear();

  // Routing. P is in this control's own coordinates (the root's are surface coordinates).
  void DispatchMouse(TPoint P, std::uint8_t Kind, std::uint8_t Button, std::uint8_t Shift);
  void DispatchKey(std::uint16_t Key, std::uint8_t Kind, std::uint8_t Shift);
  // To the topmost child under P that takes the mouse, down to a leaf; this control's own
  // WheelAction when none does.
  void DispatchWheel(TPoint P, double Steps, std::uint8_t Shift);

  // --- Overrides of the object.
  void ChildAdded(int Index, TVnGUIObject* Child) override;
  void ChildRemoved(int Index, TVnGUIObject* Child) override;
  void BringChildToFront(int Index) override;
  void SendChildToBack(int Index) override;
  void Init() override;
  void Done() override;

  // --- Control operations.
  virtual void DoHide();
  virtual void DoShow();
  virtual void DoEnable();
  virtual void DoDisable();
  virtual void DoMove();
  virtual void Resized();
  // Climbs to the root, which paints the whole tree.
  virtual void Repaint();
  virtual void Draw();
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void Activate();
  virtual void ParentResized();
  virtual std::string GetSkinName() const;
  virtual TVnGUIState GetState() const;
  virtual TRect GetClientRect() const;
  virtual void PaintSelf(TPoint Origin);
  virtual void PaintOverlay(TPoint Origin);
  // Paints this control at ParentOrigin + (Left, Top), then its visible children from the
  // bottom of the z-order up, inside one engine update. Children under one that hides them are
  // not drawn.
  virtual void Paint(TPoint ParentOrigin);
  // Whether this control's next paint puts back, over the whole buffer, an image it kept of what
  // lies below it, so the controls below need not be drawn first (a board dragging pieces).
  virtual bool HidesBelow() const { return false; }
  // (Left, Top, Left + Width, Top + Height) in the parent's coordinates.
  virtual TRect GetBoundsRect() const;
  virtual TRect GetVisibleRect() const;
  // The bounds in surface coordinates.
  virtual TRect GetScreenRect() const;
  // Point in the parent's coordinates, both right and bottom edges included.
  virtual bool HitTest(TPoint Point) const;
  virtual void MouseAction(TPoint P, std::uint8_t Kind, std::uint8_t Button, std::uint8_t Shift);
  virtual void KeyAction(std::uint16_t Key, std::uint8_t Kind, std::uint8_t Shift);
  virtual void WheelAction(TPoint P, double Steps, std::uint8_t Shift);
  virtual void BringToFront();
  virtual void SendToBack();
  // Makes this control its parent's active child (without Activate), up to the root.
  virtual void SetFocus();

private:
  void SetHotChild(TVnGUIControl* Child);

  bool FVisible = false;  // false and disabled until Init: a parent's ChildAdded sees them so
  bool FEnabled = false;
  int FLeft = 0;
  int FTop = 0;
  bool FHot = false;
  bool FPressed = false;
  int FWidth = 0;
  int FHeight = 0;
  TPoint FLastOrigin;
  std::string FCaption;
  int FActiveIndex = 0;
  bool FAcceptsMouse = false;
  IVnGUIApplication* FApplication = nullptr;
  TVnGUIControl* FHotChild = nullptr;
};

}  // namespace tessellon
