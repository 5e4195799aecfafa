/*
 * Holds a copy of a still picture, paints it over the button colour and lets TCurtainFade drive
 * the window: its alpha becomes window opacity and its show, close and finished steps show, hide
 * and notify. A file-level pointer registers the program's curtain and is cleared when that
 * curtain is destroyed.
 */
#include "app/ufmCurtain.h"

#include <cmath>

#include <QPainter>

namespace tessellon::app {

namespace {
TfmCurtain* gCurtain = nullptr;
}

TfmCurtain* fmCurtain() { return gCurtain; }
void SetCurtain(TfmCurtain* Curtain) { gCurtain = Curtain; }

TfmCurtain::TfmCurtain(QWidget* Parent)
    : QWidget(Parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowTransparentForInput),
      FFade(std::make_unique<TCurtainFade>()) {
  setObjectName("fmCurtain");
  // The player goes on with the game while the curtain fades: it takes neither focus nor clicks.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(327, 52);
  // Alpha 0..255 maps to opacity 0.0..1.0; 254 gives about 0.996.
  FFade->OnAlpha = [this](std::uint8_t Alpha) { setWindowOpacity(Alpha / 255.0); };
  FFade->OnShow = [this](TObject*) { show(); };
  FFade->OnClose = [this](TObject*) { hide(); };
  FFade->OnFinished = [this](TObject*) {
    if (TNotifyEvent handler = OnFinished) handler(nullptr);
  };
}

TfmCurtain::~TfmCurtain() {
  // No step may reach the window once it is going.
  FFade.reset();
  if (gCurtain == this) gCurtain = nullptr;
}

void TfmCurtain::SetPicture(const Bitmap32& Bitmap, double Scale) {
  // The negated test also turns NaN into 1.0.
  if (!(Scale >= 1.0)) Scale = 1.0;
  if (Bitmap.Empty()) {
    FPicture = QImage();
  } else {
    FPicture = QImage(reinterpret_cast<const uchar*>(Bitmap.Bits()), Bitmap.Width(), Bitmap.Height(),
                      static_cast<qsizetype>(Bitmap.Width()) * 4, QImage::Format_ARGB32)
                   .copy();
    FPicture.setDevicePixelRatio(Scale);
  }
  // With the device pixel ratio set, the picture draws at window size: a 654 x 104 bitmap at Scale
  // 2 gives a 327 x 52 window.
  resize(static_cast<int>(std::lround(Bitmap.Width() / Scale)), static_cast<int>(std::lround(Bitmap.Height() / Scale)));
  update();
}

void TfmCurtain::StartFade() { FFade->StartFade(); }

void TfmCurtain::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // WA_OpaquePaintEvent means nothing erases the background, so it is filled here; see-through
  // pixels of the picture show the button colour.
  painter.fillRect(rect(), palette().color(QPalette::Button));
  if (!FPicture.isNull()) painter.drawImage(QPoint(0, 0), FPicture);
}

}  // namespace tessellon::app
