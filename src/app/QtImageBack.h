#pragma once
// The picture behind the play area of a skinned window: it fills its parent, shows a Bitmap32 of
// its own (the skin, with the clock displays drawn into it) and reports the mouse where the play
// area leaves it uncovered, which is where the player drags the borderless window.
#include <functional>

#include <QImage>
#include <QWidget>

#include "core/Bitmap32.h"

namespace tessellon::app {

class TImageBackView : public QWidget {
  Q_OBJECT
public:
  explicit TImageBackView(QWidget* Parent);
  ~TImageBackView() override;

  // The picture shown; after changing its pixels call Changed with the rectangle touched.
  Bitmap32& Image() { return FImage; }
  const Bitmap32& Image() const { return FImage; }
  void Changed(const TRect& Rect);
  void Changed();

  // Client coordinates of the press; the move carries the cursor's screen position and whether
  // the left button is held.
  std::function<void(Qt::MouseButton Button, int X, int Y)> OnMouseDown;
  std::function<void(bool LeftHeld, QPoint Global)> OnMouseMove;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  Bitmap32 FImage;
};

}  // namespace tessellon::app
