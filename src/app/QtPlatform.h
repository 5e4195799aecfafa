#pragma once
// The Qt implementations of the platform interfaces the core library declares: the paint box as a
// widget, the main-thread hand-over, the text rasteriser, message boxes, the clipboard and the
// shell's "open". A TQtPlatform puts them all in place; destroying it restores the previous ones.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/Clipboard.h"
#include "core/Dialogs.h"
#include "core/MainThread.h"
#include "core/PaintBox.h"
#include "core/Shell.h"
#include "core/TextRasteriser.h"

namespace tessellon::app {

// The game surface: shows the paint box's Bitmap32 through a QImage over the same pixels
// (Format_ARGB32, no copy) and turns Qt's input into the paint box's eight events.
// Key down/up carry Windows virtual-key codes (core/VirtualKeys.h);
// key press carries the typed character in Windows-1252.
class TQtPaintBox : public QWidget, public IPaintBox {
  Q_OBJECT
public:
  explicit TQtPaintBox(QWidget* Parent);
  ~TQtPaintBox() override;

  Bitmap32& Buffer() override;
  int Left() const override;
  int Top() const override;
  int Width() const override;
  int Height() const override;
  void SetLeft(int Value) override;
  void SetTop(int Value) override;
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  TAlign Align() const override;
  double DeviceScale() const override;
  // alClient: the widget follows its parent's size (the parent's resize is watched).
  void SetAlign(TAlign Value) override;
  void Invalidate() override;
  void InvalidateRect(const TRect& R) override;
  IPopupMenu* PopupMenu() const override;
  void SetPopupMenu(IPopupMenu* Menu) override;
  bool ShowPopupMenu(int X, int Y) override;
  TPoint ClientToScreen(TPoint P) const override;
  TCursor Cursor() const override;
  void SetCursor(TCursor Value) override;

  // With TESSELLON_STATS=1: the time the owner spent painting the buffer for the coming repaint;
  // the next paintEvent prints "repaint paint=<ms> show=<ms>" to stderr, and the first one
  // "first-frame <ms>" counted from the start of the process.
  void NotePaintTime(double Milliseconds);
  // Whether a repaint of this process has printed "first-frame" yet.
  static bool FirstFrameReported();
  // Called once, from the event loop just after the first repaint of any paint box: work that can
  // wait until the player sees the game (the program starts its sound there).
  static void SetOnFirstFrame(std::function<void()> Handler);
  // Repaints done so far (tests wait on it).
  int RepaintCount() const;
  // Windows virtual-key code for a Qt key (0 when there is none).
  static std::uint16_t VirtualKeyFromQt(int QtKey);
  // The same, with the numeric keypad's keys as their own codes (vkNumpad0..9, vkMultiply, ...).
  static std::uint16_t VirtualKeyFromQt(int QtKey, Qt::KeyboardModifiers Modifiers);
  // Modifier keys and mouse buttons as the paint box's events carry them.
  static TShiftState ShiftStateFromQt(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);
  // The QImage the widget paints: a view of Buffer()'s pixels (brought up to date first).
  const QImage& BufferImage();

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  bool event(QEvent* Event) override;

private:
  void Realign();
  void WatchParent();
  void FireMouseDown(QMouseEvent* Event, TShiftState Extra);

  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// A context menu for the paint box (IPopupMenu over a QMenu; the QMenu is not owned).
class TQtPopupMenu : public IPopupMenu {
public:
  explicit TQtPopupMenu(QMenu* Menu) : FMenu(Menu) {}
  void Popup(int ScreenX, int ScreenY) override;
  QMenu* Menu() const { return FMenu; }

private:
  QPointer<QMenu> FMenu;
};

// The framework's default handling of an error nothing else handled: its text in an error message
// box, and the program goes on. While such a box is up, further errors go to standard error
// instead of stacking boxes.
void ShowUnhandledError(const std::string& Text);
// Runs Fn; an exception leaving it goes to ShowUnhandledError. Returns Fn's result, false after
// an exception.
bool RunGuarded(const std::function<bool()>& Fn);

// The game's application object: every event is delivered inside RunGuarded, so an error in a
// handler (a menu command, a timer tick, a mouse event on the game) is shown and the program goes
// on, instead of ending it.
class TGameApplication : public QApplication {
  Q_OBJECT
public:
  using QApplication::QApplication;
  bool notify(QObject* Receiver, QEvent* Event) override;
};

// Milliseconds since this process started (from the kernel's start time, so it includes the time
// before main()).
double MillisecondsSinceProcessStart();
// TESSELLON_STATS=1 in the environment.
bool StatsEnabled();
// Prints "<Prefix>-rss-kb <kB>" and "<Prefix>-threads <n>" of this process to stderr (from
// /proc/self/status), for the start-up figures.
void PrintProcessStats(const char* Prefix);

// The single-byte Windows-1252 text of the files as QString and back (core/Windows1252.h says how).
// Replaced, when given, receives the number of characters that became '?'.
QString FromCp1252(const std::string& Text);
std::string ToCp1252(const QString& Text, std::size_t* Replaced = nullptr);
// Text without the characters the single-byte text cannot hold (Dropped, when given, receives
// them), so that what is kept is stored as typed.
QString KeepCp1252(const QString& Text, QString* Dropped = nullptr);

// IMainThread over the Qt event loop. Create it on the GUI thread. A worker's Synchronize queues
// the call, wakes the GUI thread with a queued invocation and blocks until the call has run there.
class TQtMainThread : public IMainThread {
public:
  TQtMainThread();
  // Waiting workers are released without their calls being run.
  ~TQtMainThread() override;
  TQtMainThread(const TQtMainThread&) = delete;
  TQtMainThread& operator=(const TQtMainThread&) = delete;

  void Synchronize(const std::function<void()>& Fn) override;
  // Runs the calls waiting now; an exception from one releases its worker and is then shown as an
  // unhandled error.
  bool CheckSynchronize() override;
  bool IsMainThread() const override;
  // Calls queued and not yet taken.
  std::size_t PendingCount() const;

private:
  mutable std::mutex FMutex;
  std::deque<std::shared_ptr<TSyncRequest>> FQueue;
  bool FClosed = false;
  std::thread::id FMainId;
  std::unique_ptr<QObject> FWaker;  // lives in the GUI thread; receives the queued wake-ups
};

// Text through QPainter with the system's fonts, not anti-aliased. "Sans" (or no name) is the
// application's default UI font family.
class TQtTextRasteriser : public ITextRasteriser {
public:
  TQtTextRasteriser();
  ~TQtTextRasteriser() override;
  void TextOut(Bitmap32& Target, int X, int Y, const std::string& Text, const TVnFont& Font) override;
  int TextWidth(const std::string& Text, const TVnFont& Font) override;
  int TextHeight(const std::string& Text, const TVnFont& Font) override;
  // The QFont a TVnFont stands for.
  static QFont QtFont(const TVnFont& Font);

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// QMessageBox, shown window-modal over the active window through ExecModal (tests answer it with
// SetModalHandler: return QMessageBox::Yes / No / Ok, or click a button and return anything).
class TQtMessageBox : public IMessageBox {
public:
  TModalResult Show(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons Buttons) override;
};

// The system clipboard; a format name is used as the MIME type as it is.
class TQtClipboard : public IClipboard {
public:
  bool HasFormat(const std::string& Format) override;
  std::vector<std::uint8_t> GetData(const std::string& Format) override;
  bool SetData(const std::string& Format, const std::vector<std::uint8_t>& Data) override;
};

// Opens through xdg-open, the target passed as one argument (never through a shell).
class TQtShell : public IShell {
public:
  // Starts Program with Arguments, detached; true when it started.
  using TLauncher = std::function<bool(const QString& Program, const QStringList& Arguments)>;
  TQtShell();
  // Tests replace the launcher so that nothing is started.
  explicit TQtShell(TLauncher Launcher);
  bool Open(const std::string& Target, TShowMode Mode) override;
  // The argument xdg-open gets for Target; empty when it must not be passed (empty, or an option
  // look-alike that is no existing relative file).
  static QString SafeArgument(const std::string& Target);

private:
  TLauncher FLauncher;
};

// Puts every Qt implementation in place (paint-box factory, main thread, text rasteriser, message
// box, clipboard, shell). Call with a QApplication running; the guard restores the defaults.
class TQtPlatform {
public:
  TQtPlatform();
  ~TQtPlatform();
  TQtPlatform(const TQtPlatform&) = delete;
  TQtPlatform& operator=(const TQtPlatform&) = delete;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace tessellon::app
