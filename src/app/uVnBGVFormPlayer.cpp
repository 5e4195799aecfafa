#include "app/uVnBGVFormPlayer.h"

#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "app/QtPlatform.h"
#include "core/VirtualKeys.h"

namespace tessellon::app {

namespace {

// A splash or about box larger than this on a side is no window anyone can look at; such a
// document is not shown (and its canvas is never allocated).
constexpr int kMaxWindowSide = 4096;

TVnBGVFormPlayer::TPremultiplyTable MakePremultiplyTable() {
  TVnBGVFormPlayer::TPremultiplyTable table{};
  for (int c = 0; c < 256; ++c)
    for (int a = 0; a < 256; ++a) table[c][a] = static_cast<std::uint8_t>((c * a + 127) / 255);
  return table;
}

// Rows cut into runs of pixels with alpha above 0: bands of one row, left to right, none touching
// another, which is the order a region keeps, so it is built in one go.
QRegion AlphaOutline(const Bitmap32& Bitmap) {
  std::vector<QRect> runs;
  for (int y = 0; y < Bitmap.Height(); ++y) {
    const TColor32* row = Bitmap.ScanLine(y);
    int x = 0;
    while (x < Bitmap.Width()) {
      while (x < Bitmap.Width() && AlphaComponent(row[x]) == 0) ++x;
      const int start = x;
      while (x < Bitmap.Width() && AlphaComponent(row[x]) != 0) ++x;
      if (x > start) runs.emplace_back(start, y, x - start, 1);
    }
  }
  QRegion region;
  if (!runs.empty()) region.setRects(runs.data(), static_cast<int>(runs.size()));
  return region;
}

}  // namespace

// --- TVnBGVWindow --------------------------------------------------------------------------------

TVnBGVWindow::TVnBGVWindow(TVnBGVFormPlayer& Player)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FPlayer(Player) {
  setObjectName(QStringLiteral("TVnBGVWindow"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  // The game ends with its main window, whether or not an animation is still on screen.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFocusPolicy(Qt::StrongFocus);
}

void TVnBGVWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The picture replaces what is there: its alpha is the window's.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  const QImage& picture = FPlayer.WindowBitmap();
  if (!picture.isNull()) painter.drawImage(QPoint(0, 0), picture);
}

void TVnBGVWindow::keyPressEvent(QKeyEvent* Event) {
  const std::uint16_t key = TQtPaintBox::VirtualKeyFromQt(Event->key(), Event->modifiers());
  FPlayer.KeyDown(nullptr, key, TQtPaintBox::ShiftStateFromQt(Event->modifiers(), Qt::NoButton));
  Event->accept();
}

void TVnBGVWindow::mouseReleaseEvent(QMouseEvent* Event) {
  // A click: the left button let go over the window.
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint())) FPlayer.Click(nullptr);
  Event->accept();
}

// --- TVnBGVFormPlayer ----------------------------------------------------------------------------

const TVnBGVFormPlayer::TPremultiplyTable& TVnBGVFormPlayer::Premultiplied() {
  static const TPremultiplyTable table = MakePremultiplyTable();
  return table;
}

TVnBGVFormPlayer::TVnBGVFormPlayer() : FWindow(std::make_unique<TVnBGVWindow>(*this)) {
  FImage.DrawMode = TDrawMode::dmBlend;
  SetCanvas(&FImage);
  Premultiplied();
}

TVnBGVFormPlayer::~TVnBGVFormPlayer() = default;

void TVnBGVFormPlayer::UpdateWindowBitmap() {
  const int w = FImage.Width(), h = FImage.Height();
  if (FImage.Empty()) {
    FWindowBitmap = QImage();
    FOutline = QRegion();
    return;
  }
  if (FWindowBitmap.width() != w || FWindowBitmap.height() != h)
    FWindowBitmap = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  const TPremultiplyTable& table = Premultiplied();
  for (int y = 0; y < h; ++y) {
    const TColor32* src = FImage.ScanLine(y);
    auto* dst = reinterpret_cast<QRgb*>(FWindowBitmap.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const TColor32 c = src[x];
      const std::uint8_t a = AlphaComponent(c);
      dst[x] = qRgba(table[RedComponent(c)][a], table[GreenComponent(c)][a], table[BlueComponent(c)][a], a);
    }
  }
  FOutline = AlphaOutline(FImage);
}

void TVnBGVFormPlayer::RenderFrame() {
  TVnBGVPlayer::RenderFrame();
  // Inside Play only the last frame is seen: the picture is made once when Play is done, so a
  // document of many frames costs one pass over the canvas, not one per frame.
  if (FPlaying) return;
  UpdateWindowBitmap();
  if (FWindow->isVisible()) {
    if (!FOutline.isEmpty()) FWindow->setMask(FOutline);
    FWindow->update();
  }
}

void TVnBGVFormPlayer::Play() {
  const TVnCustomBGVClass* document = Document();
  if (document && (document->Width > kMaxWindowSide || document->Height > kMaxWindowSide)) {
    FImage.SetSize(0, 0);
  } else {
    FPlaying = true;
    struct TEndPlay {
      bool& Flag;
      ~TEndPlay() { Flag = false; }
    } endPlay{FPlaying};
    TVnBGVPlayer::Play();
  }
  UpdateWindowBitmap();
  // Nothing drawn, nothing to show: a window of no pixels or only see-through ones.
  if (!document || FImage.Empty() || FOutline.isEmpty()) {
    FWindow->hide();
    return;
  }
  QWidget& window = *FWindow;
  window.setFixedSize(FImage.Width(), FImage.Height());
  window.setMask(FOutline);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    window.move(area.left() + (area.width() - FImage.Width()) / 2, area.top() + (area.height() - FImage.Height()) / 2);
  }
  // The splash must not take the keyboard from the game; the about box takes it for Escape.
  window.setAttribute(Qt::WA_ShowWithoutActivating, !CloseOnInput);
  window.show();
  window.raise();
  if (CloseOnInput) {
    window.activateWindow();
    window.setFocus(Qt::OtherFocusReason);
  }
  window.update();
  PaintNow();
}

void TVnBGVFormPlayer::PaintNow() {
  // The splash is shown while the pieces are built, when the event loop does not run: as the
  // progress window does, let the window system map it and paint it now. User input, timers and
  // sockets stay queued.
  QWidget& window = *FWindow;
  const QWindow* handle = window.windowHandle();
  if (handle && !handle->isExposed())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
  if (window.isVisible()) window.repaint();
}

void TVnBGVFormPlayer::Stop() {
  TVnBGVPlayer::Stop();
  FWindow->hide();
}

void TVnBGVFormPlayer::KeyDown(TObject*, std::uint16_t Key, TShiftState) {
  if (Key == vkEscape && CloseOnInput) Stop();
}

void TVnBGVFormPlayer::Click(TObject*) {
  if (CloseOnInput) Stop();
}

}  // namespace tessellon::app
