#pragma once
// The Qt implementations of the platform interfaces the core library declares: the paint box as a
// widget, the main-thread hand-over, the text rasteriser, message boxes, the clipboard and the
// shell's "open". InstallQtPlatform() puts them all in place; the returned guard takes them out.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "core/PaintBox.h"

namespace tessellon::app {

// The game surface: shows the paint box's Bitmap32 through a QImage over the same pixels
// (Format_ARGB32, no copy) and turns Qt's input into the paint box's eight events.
// Key down/up carry Windows virtual-key codes ('A' = 65, 'D' = 68, Esc = 27, arrows 37-40, ...);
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
  // alClient: the widget follows its parent's size (the parent's resize is watched).
  void SetAlign(TAlign Value) override;
  void Invalidate() override;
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
  // Repaints done so far (tests wait on it).
  int RepaintCount() const;
  // Windows virtual-key code for a Qt key (0 when there is none).
  static std::uint16_t VirtualKeyFromQt(int QtKey);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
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

// Milliseconds since this process started (from the kernel's start time, so it includes the time
// before main()).
double MillisecondsSinceProcessStart();
// TESSELLON_STATS=1 in the environment.
bool StatsEnabled();

// Converts between the single-byte Windows-1252 text of the files and QString.
QString FromCp1252(const std::string& Text);
std::string ToCp1252(const QString& Text);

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
