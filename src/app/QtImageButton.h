#pragma once
// The image button of a skinned window: three pictures (normal, under the mouse, pressed) and
// two events, the press of the left button and a full click.
#include <functional>

#include <QImage>
#include <QWidget>

#include "core/Bitmap32.h"

namespace tessellon::app {

class TImgBtn : public QWidget {
  Q_OBJECT
public:
  enum class TState { Normal, Hot, Pressed };

  explicit TImgBtn(QWidget* Parent);

  // The pictures, copied (transparent pixels show what lies below the button).
  void SetPic(const Bitmap32& Picture);
  void SetPicUp(const Bitmap32& Picture);
  void SetPicDown(const Bitmap32& Picture);
  const QImage& Pic() const { return FPic; }
  const QImage& PicUp() const { return FPicUp; }
  const QImage& PicDown() const { return FPicDown; }

  TState State() const { return FState; }
  // The picture of the current state (falling back to the normal one when that state has none).
  const QImage& Shown() const;
  // Back to normal or hot as the mouse is now (after a press whose release went elsewhere, for
  // instance to a dialog it opened).
  void ResetState();

  // The left button went down on the button.
  std::function<void()> OnMouseDown;
  // The left button went down and came up on the button.
  std::function<void()> OnClick;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

private:
  void SetState(TState Value);

  QImage FPic, FPicUp, FPicDown;
  TState FState = TState::Normal;
  bool FHeld = false;
};

}  // namespace tessellon::app
