/*
 * A three-state image button. Pictures set as Bitmap32 are copied into QImages, and Shown picks
 * the one for the current state. The enter, leave, press, move and release handlers switch the
 * state between Normal, Hot and Pressed through SetState, which repaints only when the state
 * changes. FHeld records that the left press began on the button, so a release counts as a click
 * only then, and only inside the button's rectangle.
 */
#include "app/QtImageButton.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace tessellon::app {

namespace {
QImage ImageOf(const Bitmap32& Picture) {
  if (Picture.Empty()) return {};
  // The wrapping QImage only points at the bitmap's pixels; copy() gives the button pictures that
  // stay valid after the Bitmap32 changes or is destroyed.
  return QImage(reinterpret_cast<const uchar*>(Picture.Bits()), Picture.Width(), Picture.Height(),
                static_cast<qsizetype>(Picture.Width()) * 4, QImage::Format_ARGB32)
      .copy();
}
}  // namespace

TImgBtn::TImgBtn(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
}

void TImgBtn::SetPic(const Bitmap32& Picture) {
  FPic = ImageOf(Picture);
  update();
}

void TImgBtn::SetPicUp(const Bitmap32& Picture) {
  FPicUp = ImageOf(Picture);
  update();
}

void TImgBtn::SetPicDown(const Bitmap32& Picture) {
  FPicDown = ImageOf(Picture);
  update();
}

const QImage& TImgBtn::Shown() const {
  // Pressed falls back to the hot picture and then to the normal one; Hot uses the hot picture if
  // one is set.
  if (FState == TState::Pressed && !FPicDown.isNull()) return FPicDown;
  if (FState != TState::Normal && !FPicUp.isNull()) return FPicUp;
  return FPic;
}

void TImgBtn::SetState(TState Value) {
  if (Value == FState) return;
  FState = Value;
  update();
}

void TImgBtn::ResetState() {
  // FHeld survives only while the left button is really still down, so a release delivered
  // elsewhere clears it.
  FHeld = FHeld && (QGuiApplication::mouseButtons() & Qt::LeftButton);
  if (FHeld) return;
  SetState(underMouse() ? TState::Hot : TState::Normal);
}

void TImgBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QImage& image = Shown();
  if (!image.isNull()) painter.drawImage(QPoint(0, 0), image);
}

void TImgBtn::enterEvent(QEnterEvent* Event) {
  QWidget::enterEvent(Event);
  // Coming back over the button while still held shows the pressed picture again.
  SetState(FHeld ? TState::Pressed : TState::Hot);
}

void TImgBtn::leaveEvent(QEvent* Event) {
  QWidget::leaveEvent(Event);
  SetState(TState::Normal);
}

void TImgBtn::mousePressEvent(QMouseEvent* Event) {
  Event->accept();
  if (Event->button() != Qt::LeftButton) return;
  FHeld = true;
  SetState(TState::Pressed);
  if (auto handler = OnMouseDown) handler();
}

void TImgBtn::mouseMoveEvent(QMouseEvent* Event) {
  Event->accept();
  if (!FHeld) return;
  // While held, the pressed picture shows only over the button.
  SetState(rect().contains(Event->position().toPoint()) ? TState::Pressed : TState::Normal);
}

void TImgBtn::mouseReleaseEvent(QMouseEvent* Event) {
  Event->accept();
  if (Event->button() != Qt::LeftButton || !FHeld) return;
  FHeld = false;
  const bool inside = rect().contains(Event->position().toPoint());
  SetState(inside ? TState::Hot : TState::Normal);
  // A release outside the button ends the press but fires no click.
  if (inside)
    if (auto handler = OnClick) handler();
}

}  // namespace tessellon::app
