// The paint box as a widget: the engine's Bitmap32 shown as it is, and Qt's input turned into the
// paint box's events with the key codes and shift bits the game was written for.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include <QContextMenuEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include "app/ModalHost.h"
#include "app/QtPlatform.h"

namespace tessellon::app {

struct TQtPaintBox::TImpl {
  Bitmap32 Buffer;
  // The view of Buffer's pixels and what it was made for.
  QImage View;
  const TColor32* ViewBits = nullptr;
  int ViewWidth = 0;
  int ViewHeight = 0;

  TAlign Align = TAlign::alNone;
  QPointer<QWidget> WatchedParent;
  IPopupMenu* Menu = nullptr;
  TCursor Cursor = crDefault;

  double PendingPaintMs = 0.0;
  int RepaintCount = 0;
};

namespace {

bool gFirstFrameShown = false;

Qt::CursorShape CursorShapeOf(TCursor Cursor, bool& Known) {
  Known = true;
  switch (Cursor) {
    case crNone: return Qt::BlankCursor;
    case crArrow: return Qt::ArrowCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag: return Qt::ClosedHandCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: break;
  }
  Known = false;
  return Qt::ArrowCursor;
}

bool ButtonOf(Qt::MouseButton Button, TMouseButton& Result) {
  switch (Button) {
    case Qt::LeftButton: Result = TMouseButton::mbLeft; return true;
    case Qt::RightButton: Result = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: Result = TMouseButton::mbMiddle; return true;
    default: return false;
  }
}

}  // namespace

TQtPaintBox::TQtPaintBox(QWidget* Parent) : QWidget(Parent), FImpl(std::make_unique<TImpl>()) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // paintEvent covers every pixel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

TQtPaintBox::~TQtPaintBox() {
  if (FImpl->WatchedParent) FImpl->WatchedParent->removeEventFilter(this);
}

Bitmap32& TQtPaintBox::Buffer() { return FImpl->Buffer; }

int TQtPaintBox::Left() const { return x(); }
int TQtPaintBox::Top() const { return y(); }
int TQtPaintBox::Width() const { return width(); }
int TQtPaintBox::Height() const { return height(); }

void TQtPaintBox::SetLeft(int Value) {
  move(Value, y());
  Realign();
}

void TQtPaintBox::SetTop(int Value) {
  move(x(), Value);
  Realign();
}

void TQtPaintBox::SetWidth(int Value) {
  resize(std::max(0, Value), height());
  Realign();
}

void TQtPaintBox::SetHeight(int Value) {
  resize(width(), std::max(0, Value));
  Realign();
}

TAlign TQtPaintBox::Align() const { return FImpl->Align; }

double TQtPaintBox::DeviceScale() const { return devicePixelRatioF(); }

void TQtPaintBox::SetAlign(TAlign Value) {
  FImpl->Align = Value;
  WatchParent();
  Realign();
}

void TQtPaintBox::WatchParent() {
  QWidget* parent = parentWidget();
  if (FImpl->WatchedParent == parent) return;
  if (FImpl->WatchedParent) FImpl->WatchedParent->removeEventFilter(this);
  FImpl->WatchedParent = parent;
  if (parent) parent->installEventFilter(this);
}

// The VCL's placement: a client-aligned control fills its parent, an edge-aligned one stretches
// along its edge and keeps its other side; none and custom leave the geometry alone.
void TQtPaintBox::Realign() {
  QWidget* parent = parentWidget();
  if (!parent) return;
  const int pw = parent->width();
  const int ph = parent->height();
  switch (FImpl->Align) {
    case TAlign::alClient: setGeometry(0, 0, pw, ph); break;
    case TAlign::alTop: setGeometry(0, 0, pw, height()); break;
    case TAlign::alBottom: setGeometry(0, ph - height(), pw, height()); break;
    case TAlign::alLeft: setGeometry(0, 0, width(), ph); break;
    case TAlign::alRight: setGeometry(pw - width(), 0, width(), ph); break;
    case TAlign::alNone:
    case TAlign::alCustom: break;
  }
}

void TQtPaintBox::Invalidate() { update(); }

void TQtPaintBox::InvalidateRect(const TRect& R) { update(QRect(R.Left, R.Top, R.Width(), R.Height())); }

IPopupMenu* TQtPaintBox::PopupMenu() const { return FImpl->Menu; }
void TQtPaintBox::SetPopupMenu(IPopupMenu* Menu) { FImpl->Menu = Menu; }

bool TQtPaintBox::ShowPopupMenu(int X, int Y) {
  if (!FImpl->Menu) return false;
  const QPoint global = mapToGlobal(QPoint(X, Y));
  FImpl->Menu->Popup(global.x(), global.y());
  return true;
}

TPoint TQtPaintBox::ClientToScreen(TPoint P) const {
  const QPoint global = mapToGlobal(QPoint(P.X, P.Y));
  return {global.x(), global.y()};
}

TCursor TQtPaintBox::Cursor() const { return FImpl->Cursor; }

void TQtPaintBox::SetCursor(TCursor Value) {
  FImpl->Cursor = Value;
  bool known = false;
  const Qt::CursorShape shape = CursorShapeOf(Value, known);
  if (known)
    setCursor(QCursor(shape));
  else
    unsetCursor();  // crDefault and anything we do not know: the parent's cursor
}

void TQtPaintBox::NotePaintTime(double Milliseconds) { FImpl->PendingPaintMs = Milliseconds; }

bool TQtPaintBox::FirstFrameReported() { return gFirstFrameShown; }

namespace {
std::function<void()>& OnFirstFrame() {
  static std::function<void()> handler;
  return handler;
}
}  // namespace

void TQtPaintBox::SetOnFirstFrame(std::function<void()> Handler) { OnFirstFrame() = std::move(Handler); }

int TQtPaintBox::RepaintCount() const { return FImpl->RepaintCount; }

const QImage& TQtPaintBox::BufferImage() {
  TImpl& d = *FImpl;
  const Bitmap32& buffer = d.Buffer;
  if (buffer.Empty()) {
    if (!d.View.isNull()) d.View = QImage();
    d.ViewBits = nullptr;
    d.ViewWidth = d.ViewHeight = 0;
  } else if (buffer.Bits() != d.ViewBits || buffer.Width() != d.ViewWidth || buffer.Height() != d.ViewHeight) {
    // The const constructor: Qt reads these pixels and never detaches into a copy of its own.
    d.View = QImage(reinterpret_cast<const uchar*>(buffer.Bits()), buffer.Width(), buffer.Height(),
                    static_cast<qsizetype>(buffer.Width()) * 4, QImage::Format_ARGB32);
    d.ViewBits = buffer.Bits();
    d.ViewWidth = buffer.Width();
    d.ViewHeight = buffer.Height();
  }
  // A buffer made for this screen's scale is shown pixel for pixel; one made before a change of
  // screen is scaled by Qt until the next resize makes a new one.
  if (!d.View.isNull()) {
    const double scale = devicePixelRatioF();
    const bool device = scale != 1.0 && std::lround(width() * scale) == buffer.Width() &&
                        std::lround(height() * scale) == buffer.Height();
    const double wanted = device ? scale : 1.0;
    if (d.View.devicePixelRatio() != wanted) d.View.setDevicePixelRatio(wanted);
  }
  return d.View;
}

void TQtPaintBox::paintEvent(QPaintEvent* Event) {
  const auto started = std::chrono::steady_clock::now();
  const QImage& image = BufferImage();
  {
    QPainter painter(this);
    const QColor window = palette().color(QPalette::Window);
    // Under the image too: a pixel that is not opaque shows the window colour, not the last frame.
    for (const QRect& r : Event->region()) painter.fillRect(r, window);
    if (!image.isNull()) painter.drawImage(QPoint(0, 0), image);
  }
  ++FImpl->RepaintCount;
  if (OnFirstFrame()) {
    // After this paint has reached the screen, not inside it.
    QTimer::singleShot(0, [handler = std::exchange(OnFirstFrame(), nullptr)] { handler(); });
  }
  if (StatsEnabled()) {
    const double show = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "repaint paint=%.2f show=%.2f\n", FImpl->PendingPaintMs, show);
    if (!gFirstFrameShown) {
      gFirstFrameShown = true;
      std::fprintf(stderr, "first-frame %.2f\n", MillisecondsSinceProcessStart());
      // The part of it the player spent in dialogs (choosing the first picture, ...).
      std::fprintf(stderr, "first-frame-wait %.2f\n", ModalWaitMilliseconds());
      // The surface in the window's pixels and the buffer behind it (twice as wide on a 200% screen).
      std::fprintf(stderr, "first-frame-surface %dx%d buffer %dx%d\n", width(), height(), FImpl->Buffer.Width(),
                   FImpl->Buffer.Height());
      PrintProcessStats("first-frame");
    }
    std::fflush(stderr);
  }
  FImpl->PendingPaintMs = 0.0;
}

TShiftState TQtPaintBox::ShiftStateFromQt(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
  TShiftState shift = 0;
  if (Modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (Modifiers & Qt::AltModifier) shift |= ssAlt;
  if (Modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (Buttons & Qt::LeftButton) shift |= ssLeft;
  if (Buttons & Qt::RightButton) shift |= ssRight;
  if (Buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

// Handlers are called through a copy: one may replace itself (the game hands the events back when
// it closes) while it runs.
void TQtPaintBox::FireMouseDown(QMouseEvent* Event, TShiftState Extra) {
  TMouseButton button;
  if (!ButtonOf(Event->button(), button)) return;
  const QPoint p = Event->position().toPoint();
  const TShiftState shift = ShiftStateFromQt(Event->modifiers(), Event->buttons()) | Extra;
  if (TMouseEvent handler = OnMouseDown) handler(this, button, shift, p.x(), p.y());
}

void TQtPaintBox::mousePressEvent(QMouseEvent* Event) {
  setFocus(Qt::MouseFocusReason);
  Event->accept();
  FireMouseDown(Event, 0);
}

void TQtPaintBox::mouseDoubleClickEvent(QMouseEvent* Event) {
  // Qt sends this instead of the second press; the game sees that press with ssDouble.
  Event->accept();
  FireMouseDown(Event, ssDouble);
}

void TQtPaintBox::mouseReleaseEvent(QMouseEvent* Event) {
  Event->accept();
  TMouseButton button;
  if (!ButtonOf(Event->button(), button)) return;
  const QPoint p = Event->position().toPoint();
  const TShiftState shift = ShiftStateFromQt(Event->modifiers(), Event->buttons());
  if (TMouseEvent handler = OnMouseUp) handler(this, button, shift, p.x(), p.y());
}

void TQtPaintBox::mouseMoveEvent(QMouseEvent* Event) {
  Event->accept();
  const QPoint p = Event->position().toPoint();
  const TShiftState shift = ShiftStateFromQt(Event->modifiers(), Event->buttons());
  if (TMouseMoveEvent handler = OnMouseMove) handler(this, shift, p.x(), p.y());
}

void TQtPaintBox::wheelEvent(QWheelEvent* Event) {
  Event->accept();
  // One notch of a wheel is 120; a touchpad's scroll comes in pieces of it.
  const double steps = Event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  const QPoint p = Event->position().toPoint();
  const TShiftState shift = ShiftStateFromQt(Event->modifiers(), Event->buttons());
  if (TMouseWheelEvent handler = OnMouseWheel) handler(this, shift, steps, p.x(), p.y());
}

void TQtPaintBox::enterEvent(QEnterEvent* Event) {
  QWidget::enterEvent(Event);
  if (TNotifyEvent handler = OnMouseEnter) handler(this);
}

void TQtPaintBox::leaveEvent(QEvent* Event) {
  QWidget::leaveEvent(Event);
  if (TNotifyEvent handler = OnMouseLeave) handler(this);
}

void TQtPaintBox::keyPressEvent(QKeyEvent* Event) {
  bool swallowed = false;
  const QPointer<TQtPaintBox> alive(this);
  const TShiftState shift = ShiftStateFromQt(Event->modifiers(), Qt::NoButton);
  std::uint16_t key = VirtualKeyFromQt(Event->key(), Event->modifiers());
  if (key != 0) {
    if (TKeyEvent handler = OnKeyDown) {
      handler(this, key, shift);
      if (!alive) return;
    }
    swallowed = key == 0;
  }
  // As with WM_CHAR, the character follows even when the key-down was swallowed.
  const QString text = Event->text();
  for (const char32_t code : text.toUcs4()) {
    const QString one = QString::fromUcs4(&code, 1);
    std::size_t replaced = 0;
    const std::string converted = ToCp1252(one, &replaced);
    if (converted.size() != 1 || replaced != 0) continue;
    char ch = converted[0];
    if (TKeyPressEvent handler = OnKeyPress) {
      handler(this, ch);
      if (!alive) return;
    }
    if (ch == 0) swallowed = true;
  }
  // A key the game left alone goes on to the parent (the window's own keys).
  Event->setAccepted(swallowed);
}

void TQtPaintBox::keyReleaseEvent(QKeyEvent* Event) {
  // Held keys repeat as key-downs only, as on Windows.
  if (Event->isAutoRepeat()) {
    Event->accept();
    return;
  }
  std::uint16_t key = VirtualKeyFromQt(Event->key(), Event->modifiers());
  if (key == 0) {
    Event->ignore();
    return;
  }
  const TShiftState shift = ShiftStateFromQt(Event->modifiers(), Qt::NoButton);
  if (TKeyEvent handler = OnKeyUp) handler(this, key, shift);
  Event->setAccepted(key == 0);
}

void TQtPaintBox::contextMenuEvent(QContextMenuEvent* Event) {
  // The game opens its menu itself from the right-button press (ShowPopupMenu); taking the event
  // here keeps the parent from opening a second one.
  Event->accept();
}

bool TQtPaintBox::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FImpl->WatchedParent && Event->type() == QEvent::Resize) Realign();
  return QWidget::eventFilter(Watched, Event);
}

bool TQtPaintBox::event(QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyPress: {
      // Tab belongs to the game, not to focus navigation.
      auto* key = static_cast<QKeyEvent*>(Event);
      if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
          !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        keyPressEvent(key);
        return true;
      }
      break;
    }
    case QEvent::NativeGesture: {
      // A touchpad pinch zooms as the wheel does: its scale change as the fraction of a notch
      // (the board's step is 1.25) that zooms as far.
      auto* gesture = static_cast<QNativeGestureEvent*>(Event);
      if (gesture->gestureType() == Qt::ZoomNativeGesture) {
        const double factor = 1.0 + gesture->value();
        if (factor > 0 && std::isfinite(factor)) {
          const double steps = std::log(factor) / std::log(1.25);
          const QPoint p = gesture->position().toPoint();
          if (TMouseWheelEvent handler = OnMouseWheel) handler(this, ShiftStateFromQt(gesture->modifiers(), Qt::NoButton), steps, p.x(), p.y());
        }
        Event->accept();
        return true;
      }
      break;
    }
    case QEvent::ParentChange:
      WatchParent();
      Realign();
      break;
    default: break;
  }
  return QWidget::event(Event);
}

std::uint16_t TQtPaintBox::VirtualKeyFromQt(int QtKey) {
  if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) return static_cast<std::uint16_t>(vkA + (QtKey - Qt::Key_A));
  if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) return static_cast<std::uint16_t>(vk0 + (QtKey - Qt::Key_0));
  if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) return static_cast<std::uint16_t>(vkF1 + (QtKey - Qt::Key_F1));
  switch (QtKey) {
    case Qt::Key_Escape: return vkEscape;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vkReturn;
    case Qt::Key_Space: return vkSpace;
    case Qt::Key_Backspace: return vkBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vkTab;
    case Qt::Key_Left: return vkLeft;
    case Qt::Key_Up: return vkUp;
    case Qt::Key_Right: return vkRight;
    case Qt::Key_Down: return vkDown;
    case Qt::Key_PageUp: return vkPrior;
    case Qt::Key_PageDown: return vkNext;
    case Qt::Key_End: return vkEnd;
    case Qt::Key_Home: return vkHome;
    case Qt::Key_Insert: return vkInsert;
    case Qt::Key_Delete: return vkDelete;
    case Qt::Key_Shift: return vkShift;
    case Qt::Key_Control: return vkControl;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return vkMenu;
    case Qt::Key_Pause: return vkPause;
    case Qt::Key_CapsLock: return vkCapital;
    case Qt::Key_Print: return vkSnapshot;
    case Qt::Key_Meta: return vkLWin;
    case Qt::Key_Menu: return vkApps;
    case Qt::Key_NumLock: return vkNumLock;
    case Qt::Key_ScrollLock: return vkScroll;
    // The punctuation keys of a US keyboard.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return vkOemSemicolon;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return vkOemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less: return vkOemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return vkOemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater: return vkOemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question: return vkOemSlash;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return vkOemBackquote;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return vkOemOpenBracket;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return vkOemBackslash;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return vkOemCloseBracket;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return vkOemQuote;
    // Shifted digits of a US keyboard: the key is the digit's.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
  }
}

std::uint16_t TQtPaintBox::VirtualKeyFromQt(int QtKey, Qt::KeyboardModifiers Modifiers) {
  if (Modifiers & Qt::KeypadModifier) {
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) return static_cast<std::uint16_t>(vkNumpad0 + (QtKey - Qt::Key_0));
    switch (QtKey) {
      case Qt::Key_Asterisk: return vkMultiply;
      case Qt::Key_Plus: return vkAdd;
      case Qt::Key_Minus: return vkSubtract;
      case Qt::Key_Period:
      case Qt::Key_Comma: return vkDecimal;
      case Qt::Key_Slash: return vkDivide;
      default: break;
    }
  }
  return VirtualKeyFromQt(QtKey);
}

void TQtPopupMenu::Popup(int ScreenX, int ScreenY) {
  // Not exec(): the game goes on drawing while the menu is open, and the menu's actions run from
  // the event loop as the window's own commands do.
  if (FMenu) FMenu->popup(QPoint(ScreenX, ScreenY));
}

}  // namespace tessellon::app
