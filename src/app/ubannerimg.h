#pragma once
// Banner images: the controls a banner switcher shows its banners in (a strip above the play area
// or a box on a window skin), and the manager that owns them.
#include <functional>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "core/Bitmap32.h"
#include "core/Component.h"

namespace tessellon::app {

// Shows one picture at its own size; a click runs OnClick.
class TBannerImage : public QWidget, public TObject {
  Q_OBJECT
public:
  explicit TBannerImage(QWidget* Parent);
  ~TBannerImage() override;

  // The control takes the picture's size (and stays centred in its parent when Centred).
  void SetPicture(const Bitmap32& Picture);
  const QImage& Picture() const { return FPicture; }
  // Keeps the image centred in its parent, also when the parent changes its size.
  void SetCentred(bool Value);
  bool Centred() const { return FCentred; }
  void Centre();

  std::function<void()> OnClick;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QImage FPicture;
  bool FCentred = false;
  bool FHeld = false;
};

// Owns the banner images of the window, in order.
class TBannerImageManager : public TComponent {
public:
  TBannerImageManager();
  ~TBannerImageManager() override;

  // A new image on Parent, owned and appended.
  TBannerImage* Add(QWidget* Parent);
  // Null when Index is out of range (or the image is gone with its parent).
  TBannerImage* Items(int Index) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  void Clear();

private:
  std::vector<QPointer<TBannerImage>> FItems;
};

}  // namespace tessellon::app
