#pragma once
// The curtain: a small borderless window that shows a still picture and fades it out or in with
// window-level transparency (the steps come from TCurtainFade). The main window lays it over the
// toolbar's place to let the toolbar appear and go smoothly. One curtain exists per program.
#include <cstdint>
#include <memory>

#include <QImage>
#include <QWidget>

#include "core/Bitmap32.h"
#include "core/Component.h"
#include "present/uCurtainFade.h"

namespace tessellon::app {

class TfmCurtain : public QWidget {
  Q_OBJECT
public:
  // A tool window of Parent (so it goes with it), hidden, 327 x 52 until a picture is set.
  explicit TfmCurtain(QWidget* Parent = nullptr);
  ~TfmCurtain() override;

  // The fade: Direction, its alpha and steps, its timer.
  TCurtainFade& Fade() { return *FFade; }
  std::uint8_t Direction() const { return FFade->Direction; }
  void SetDirection(std::uint8_t Value) { FFade->Direction = Value; }
  // Called when a fade has ended and the curtain has closed.
  TNotifyEvent OnFinished;

  // The picture becomes a copy of Bitmap and the window takes its size.
  // Scale: the picture's pixels per pixel of the window (a scaled screen's buffer).
  void SetPicture(const Bitmap32& Bitmap, double Scale = 1.0);
  const QImage& Picture() const { return FPicture; }
  // Alpha 254 (Direction 0) or 1 (Direction 1), the timer on, the window shown.
  void StartFade();

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  QImage FPicture;
  std::unique_ptr<TCurtainFade> FFade;
};

// The one curtain of the program (null while there is none).
TfmCurtain* fmCurtain();
// Registers Curtain as the one curtain (null forgets it).
void SetCurtain(TfmCurtain* Curtain);

}  // namespace tessellon::app
