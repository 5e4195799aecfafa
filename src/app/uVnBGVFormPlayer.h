#pragma once
// The on-screen animation player: renders a document with the pixel player and shows the picture
// as a borderless top-level window centred on the screen, see-through wherever nothing was drawn.
//
// The window paints the canvas premultiplied (Format_ARGB32_Premultiplied) over a translucent
// background, so a compositor blends it per pixel; it is also cut to the pixels whose alpha is
// above 0, so the outline of the shapes holds where no compositor runs. A document whose canvas
// comes out empty (no positive size, or one the pixel player refuses) shows nothing.
#include <array>
#include <cstdint>
#include <memory>

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "core/Bitmap32.h"
#include "core/PaintBox.h"
#include "present/uVnBGVPlayer.h"

namespace tessellon::app {

class TVnBGVFormPlayer;

// The player's window: paints the player's window bitmap and hands keys and clicks to it.
class TVnBGVWindow : public QWidget {
  Q_OBJECT
public:
  explicit TVnBGVWindow(TVnBGVFormPlayer& Player);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

private:
  TVnBGVFormPlayer& FPlayer;
};

class TVnBGVFormPlayer : public TVnBGVPlayer {
public:
  // Entry [c][a] = round(c * a / 255): a colour channel c at alpha a, premultiplied.
  using TPremultiplyTable = std::array<std::array<std::uint8_t, 256>, 256>;
  static const TPremultiplyTable& Premultiplied();

  // The window is made hidden, without an owner.
  TVnBGVFormPlayer();
  ~TVnBGVFormPlayer() override;
  TVnBGVFormPlayer(const TVnBGVFormPlayer&) = delete;
  TVnBGVFormPlayer& operator=(const TVnBGVFormPlayer&) = delete;

  // The pixel player's frame, then the window's picture and outline follow the canvas.
  void RenderFrame() override;
  // Renders the document from scratch; when the canvas has pixels the window takes its size,
  // is centred on the screen and shown (and takes the keyboard when CloseOnInput is set).
  void Play() override;
  // Hides the window.
  void Stop() override;

  // Escape (key 27) stops the player when CloseOnInput is set; other keys do nothing.
  virtual void KeyDown(TObject* Sender, std::uint16_t Key, TShiftState Shift);
  // A click stops the player when CloseOnInput is set.
  virtual void Click(TObject* Sender);

  // Escape or a click ends the animation (the about box); off for the splash.
  bool CloseOnInput = false;

  QWidget* Window() const { return FWindow.get(); }
  // The rendered canvas (the player's Canvas), not premultiplied.
  const Bitmap32& Image() const { return FImage; }
  // What the window shows: the canvas premultiplied.
  const QImage& WindowBitmap() const { return FWindowBitmap; }
  // The window's outline: every pixel of the canvas whose alpha is above 0.
  const QRegion& Outline() const { return FOutline; }

private:
  void UpdateWindowBitmap();
  void PaintNow();

  Bitmap32 FImage;
  QImage FWindowBitmap;
  QRegion FOutline;
  std::unique_ptr<TVnBGVWindow> FWindow;
  bool FPlaying = false;  // inside Play
};

}  // namespace tessellon::app
