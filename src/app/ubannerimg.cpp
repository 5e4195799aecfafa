/*
 * Shows a copy of a Bitmap32 at its own pixel size as a child widget, optionally kept centred in
 * its parent by filtering the parent's resize events. A click is a left press and a left release
 * inside the widget. The manager owns the images through QPointer, so an image deleted with its
 * parent reads back as null.
 */
#include "app/ubannerimg.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tessellon::app {

TBannerImage::TBannerImage(QWidget* Parent) : QWidget(Parent) {
  setAttribute(Qt::WA_NoSystemBackground);
  // Zero size until SetPicture gives it one.
  resize(0, 0);
}

TBannerImage::~TBannerImage() {
  if (parentWidget()) parentWidget()->removeEventFilter(this);
}

void TBannerImage::SetPicture(const Bitmap32& Picture) {
  if (Picture.Empty()) {
    FPicture = QImage();
  } else {
    // The QImage constructor only wraps Bitmap's memory; copy() gives the widget its own pixels.
    // Rows are Width * 4 bytes.
    FPicture = QImage(reinterpret_cast<const uchar*>(Picture.Bits()), Picture.Width(), Picture.Height(),
                      static_cast<qsizetype>(Picture.Width()) * 4, QImage::Format_ARGB32)
                   .copy();
  }
  // An empty picture leaves the control at 0 x 0.
  resize(FPicture.size());
  if (FCentred) Centre();
  update();
}

void TBannerImage::SetCentred(bool Value) {
  // Returning on no change keeps the filter from being installed twice.
  if (Value == FCentred) return;
  FCentred = Value;
  if (QWidget* parent = parentWidget()) {
    if (FCentred) parent->installEventFilter(this);
    else parent->removeEventFilter(this);
  }
  if (FCentred) Centre();
}

void TBannerImage::Centre() {
  // Integer halves: a parent 300 wide and an image 101 wide give x = 99; a larger image gets a
  // negative offset.
  if (QWidget* parent = parentWidget()) move((parent->width() - width()) / 2, (parent->height() - height()) / 2);
}

void TBannerImage::paintEvent(QPaintEvent*) {
  if (FPicture.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), FPicture);
}

void TBannerImage::mousePressEvent(QMouseEvent* Event) {
  Event->accept();
  // A press of any other button clears FHeld, so only a left press followed by a left release
  // counts.
  FHeld = Event->button() == Qt::LeftButton;
}

void TBannerImage::mouseReleaseEvent(QMouseEvent* Event) {
  Event->accept();
  if (Event->button() != Qt::LeftButton || !FHeld) return;
  FHeld = false;
  // The handler runs from a copy, so it may reassign or clear OnClick meanwhile.
  if (rect().contains(Event->position().toPoint()))
    if (auto handler = OnClick) handler();
}

bool TBannerImage::eventFilter(QObject* Watched, QEvent* Event) {
  if (FCentred && Watched == parentWidget() && Event->type() == QEvent::Resize) Centre();
  return QWidget::eventFilter(Watched, Event);
}

TBannerImageManager::TBannerImageManager() = default;

TBannerImageManager::~TBannerImageManager() { Clear(); }

TBannerImage* TBannerImageManager::Add(QWidget* Parent) {
  FItems.emplace_back(new TBannerImage(Parent));
  return FItems.back();
}

TBannerImage* TBannerImageManager::Items(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FItems[static_cast<std::size_t>(Index)];
}

void TBannerImageManager::Clear() {
  // Moved out first, so FItems is already empty while the images are deleted; an image gone with
  // its parent is null, and deleting null does nothing.
  std::vector<QPointer<TBannerImage>> gone = std::move(FItems);
  FItems.clear();
  for (QPointer<TBannerImage>& image : gone) delete image.data();
}

}  // namespace tessellon::app
