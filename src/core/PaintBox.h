#pragma once
// The paint-box control: the one on-screen surface of the game. It shows a 32-bit back buffer,
// sits in a parent at a position with an alignment, shows a popup menu on request, has a mouse
// cursor, and reports the mouse and keyboard through eight events the game application takes over.
//
// The Qt shell implements it over a widget and installs a factory (SetPaintBoxFactory); without
// one the graphic engine gets a THeadlessPaintBox, which counts invalidations, records popup
// requests and can save its buffer as a PNG. Tests drive input by calling the events themselves.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Component.h"
#include "core/Geometry.h"
#include "core/VirtualKeys.h"

namespace tessellon {

// Placement in the parent.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// Mouse cursor identifiers (the values game command 3 carries).
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Modifier keys and mouse buttons held during an input event (bit set).
using TShiftState = std::uint32_t;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;
constexpr TShiftState ssLeft = 8;
constexpr TShiftState ssRight = 16;
constexpr TShiftState ssMiddle = 32;
constexpr TShiftState ssDouble = 64;

// Mouse down / up at (X, Y) in client (buffer) coordinates.
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// The wheel turned by Steps notches at (X, Y), positive away from the player; a touchpad pinch
// comes as the fraction of a notch that zooms as far.
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, double Steps, int X, int Y)>;
// Key down / up: Key is a virtual-key code (vk*); a handler may set it to 0 to swallow it.
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
// A character typed (Windows-1252); a handler may set it to 0 to swallow it.
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// A context menu built by the shell. Opaque to everything below the shell.
class IPopupMenu {
public:
  virtual ~IPopupMenu() = default;
  // Shows the menu at a screen position.
  virtual void Popup(int ScreenX, int ScreenY) = 0;
};

class IPaintBox : public TComponent {
public:
  // The back buffer the screen shows. Its size is its owner's business (the graphic engine sizes
  // it together with the control); resizing the control leaves it alone.
  virtual Bitmap32& Buffer() = 0;

  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetLeft(int Value) = 0;
  virtual void SetTop(int Value) = 0;
  virtual void SetWidth(int Value) = 0;
  virtual void SetHeight(int Value) = 0;
  // The paint box has no border: its client area is the whole control.
  virtual int ClientWidth() const { return Width(); }
  virtual int ClientHeight() const { return Height(); }
  virtual void SetClientWidth(int Value) { SetWidth(Value); }
  virtual void SetClientHeight(int Value) { SetHeight(Value); }

  virtual TAlign Align() const = 0;
  virtual void SetAlign(TAlign Value) = 0;

  // Device pixels per pixel of the control (2 on a 200% screen). Everything else here is in the
  // control's own pixels; the buffer's owner sizes it in device pixels so the screen shows it 1:1.
  virtual double DeviceScale() const { return 1.0; }

  // Asks for a repaint of the screen from the buffer (soon, not necessarily now).
  virtual void Invalidate() = 0;
  // The same for the part R of it only, where nothing outside R changed.
  virtual void InvalidateRect(const TRect& R) {
    (void)R;
    Invalidate();
  }

  // The context menu (not owned; null for none).
  virtual IPopupMenu* PopupMenu() const = 0;
  virtual void SetPopupMenu(IPopupMenu* Menu) = 0;
  // Shows the context menu, if there is one, at the client point (X, Y); returns whether a menu
  // was there to show.
  virtual bool ShowPopupMenu(int X, int Y) = 0;
  // Client point -> screen point.
  virtual TPoint ClientToScreen(TPoint P) const = 0;

  virtual TCursor Cursor() const = 0;
  virtual void SetCursor(TCursor Value) = 0;

  // The input events. The game application saves the handlers it finds and installs its own.
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseWheelEvent OnMouseWheel;
};

// Off-screen paint box: no window; invalidations are counted, popup requests recorded (and passed
// to the menu, at the same point since client and screen coincide here).
class THeadlessPaintBox : public IPaintBox {
public:
  THeadlessPaintBox() = default;

  Bitmap32& Buffer() override { return FBuffer; }
  int Left() const override { return FLeft; }
  int Top() const override { return FTop; }
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetLeft(int Value) override { FLeft = Value; }
  void SetTop(int Value) override { FTop = Value; }
  void SetWidth(int Value) override { FWidth = Value < 0 ? 0 : Value; }
  void SetHeight(int Value) override { FHeight = Value < 0 ? 0 : Value; }
  TAlign Align() const override { return FAlign; }
  void SetAlign(TAlign Value) override { FAlign = Value; }
  double DeviceScale() const override { return FDeviceScale; }
  // A stand-in for a scaled screen; the engine takes it at its next SetSize.
  void SetDeviceScale(double Value) { FDeviceScale = Value; }
  void Invalidate() override {
    ++FInvalidateCount;
    FLastInvalidated = {0, 0, FWidth, FHeight};
  }
  void InvalidateRect(const TRect& R) override {
    ++FInvalidateCount;
    FLastInvalidated = R;
  }
  // What the last invalidation asked for (the whole box for Invalidate).
  TRect LastInvalidated() const { return FLastInvalidated; }
  IPopupMenu* PopupMenu() const override { return FPopupMenu; }
  void SetPopupMenu(IPopupMenu* Menu) override { FPopupMenu = Menu; }
  bool ShowPopupMenu(int X, int Y) override;
  TPoint ClientToScreen(TPoint P) const override { return P; }
  TCursor Cursor() const override { return FCursor; }
  void SetCursor(TCursor Value) override { FCursor = Value; }

  int InvalidateCount() const { return FInvalidateCount; }
  void ResetInvalidateCount() { FInvalidateCount = 0; }

  struct TPopupRequest {
    IPopupMenu* Menu = nullptr;
    TPoint Point;  // client coordinates
  };
  // Every ShowPopupMenu call that found a menu, in order.
  const std::vector<TPopupRequest>& PopupRequests() const { return FPopupRequests; }

  // The buffer as a PNG file (raises EWriteError / EImageError on failure).
  void SaveToPng(const std::string& FileName) const;

private:
  Bitmap32 FBuffer;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = TAlign::alNone;
  double FDeviceScale = 1.0;
  IPopupMenu* FPopupMenu = nullptr;
  TCursor FCursor = crDefault;
  int FInvalidateCount = 0;
  TRect FLastInvalidated;
  std::vector<TPopupRequest> FPopupRequests;
};

// Makes the paint box of the graphic engine inside Parent, the shell's control (opaque here; null
// for none). The default factory makes a THeadlessPaintBox.
using TPaintBoxFactory = std::function<std::unique_ptr<IPaintBox>(void* Parent)>;

std::unique_ptr<IPaintBox> CreatePaintBox(void* Parent);
// Installs a factory; an empty one goes back to the headless default. Returns the previous one
// (empty when it was the default).
TPaintBoxFactory SetPaintBoxFactory(TPaintBoxFactory Factory);

}  // namespace tessellon
