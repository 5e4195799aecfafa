/*
 * A widget that covers its whole parent, paints a Bitmap32 it owns and passes presses and moves
 * out through callbacks. An event filter installed on the parent in the constructor and removed in
 * the destructor keeps its size in step with the parent's. It paints straight from the bitmap's
 * pixels without copying them.
 */
#include "app/QtImageBack.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace tessellon::app {

TImageBackView::TImageBackView(QWidget* Parent) : QWidget(Parent) {
  setObjectName("ImageBackView");
  // paintEvent fills every dirty rectangle itself, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (Parent) {
    setGeometry(0, 0, Parent->width(), Parent->height());
    Parent->installEventFilter(this);
  }
}

TImageBackView::~TImageBackView() {
  if (parentWidget()) parentWidget()->removeEventFilter(this);
}

void TImageBackView::Changed(const TRect& Rect) { update(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height())); }

void TImageBackView::Changed() { update(); }

void TImageBackView::paintEvent(QPaintEvent* Event) {
  QPainter painter(this);
  const QColor window = palette().color(QPalette::Window);
  // The fill comes first, so pixels that are not opaque, and any area the picture does not reach,
  // show the window colour.
  for (const QRect& r : Event->region()) painter.fillRect(r, window);
  if (FImage.Empty()) return;
  // A view of the pixels, no copy.
  const QImage view(reinterpret_cast<const uchar*>(FImage.Bits()), FImage.Width(), FImage.Height(),
                    static_cast<qsizetype>(FImage.Width()) * 4, QImage::Format_ARGB32);
  const QRect r = Event->rect();
  // Only the dirty rectangle of the picture is drawn, at the same coordinates.
  painter.drawImage(r.topLeft(), view, r);
}

void TImageBackView::mousePressEvent(QMouseEvent* Event) {
  Event->accept();
  const QPoint p = Event->position().toPoint();
  // The handler is called through a copy, so it may replace OnMouseDown while it runs.
  if (auto handler = OnMouseDown) handler(Event->button(), p.x(), p.y());
}

void TImageBackView::mouseMoveEvent(QMouseEvent* Event) {
  Event->accept();
  if (auto handler = OnMouseMove)
    handler((Event->buttons() & Qt::LeftButton) != 0, Event->globalPosition().toPoint());
}

bool TImageBackView::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == parentWidget() && Event->type() == QEvent::Resize)
    setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
  // The base filter does not stop the event, so the parent still gets its own resize.
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace tessellon::app
