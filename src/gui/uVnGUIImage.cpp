#include "gui/uVnGUIImage.h"

#include <algorithm>
#include <cmath>

#include "gui/uVnBitmapHelpers.h"
#include "gui/uVnGraphicEngine.h"

namespace tessellon {

void TVnGUIImage::Init() {
  TVnGUIGraphicControl::Init();
  FScaledCopy = std::make_unique<Bitmap32>();
  SetAcceptsMouse(false);
}

void TVnGUIImage::SetStretch(bool Value) {
  FStretch = Value;
  Repaint();
}

void TVnGUIImage::Resized() {
  TVnGUIGraphicControl::Resized();
  if (FUseScaledCopy) Rescale();
}

TRect TVnGUIImage::GetVisibleRect() const {
  if (!FStretch) return {0, 0, Width(), Height()};
  const Bitmap32& drawn = DrawnBitmap();
  return {0, 0, drawn.Width(), drawn.Height()};
}

void TVnGUIImage::Draw() {
  const TRect screen = GetScreenRect();
  if (OwnPictureSize() && !FUseScaledCopy) {
    const Bitmap32& shown = ShownPicture(screen);
    GraphicEngine().DrawBitmap(screen, shown.BoundsRect(), shown);
    return;
  }
  GraphicEngine().DrawBitmap(screen, GetVisibleRect(), DrawnBitmap());
}

const Bitmap32& TVnGUIImage::ShownPicture(const TRect& Screen) {
  Bitmap32& picture = Picture();
  if (picture.Empty() || Screen.IsEmpty()) return picture;
  // In the screen's own pixels: a scaled screen shows it larger than the window's frame says.
  const double scale = GraphicEngine().DeviceScale() *
                       std::min(static_cast<double>(Screen.Width()) / picture.Width(),
                                static_cast<double>(Screen.Height()) / picture.Height());
  // The halving nearest in size to what is shown, as the board picks its pieces' reduced copies.
  const int level = std::min(static_cast<int>(std::lround(std::log2(1.0 / scale))), 12);
  if (level <= 0) return picture;
  if (FReducedFrom != picture.Bits() || FReducedW != picture.Width() || FReducedH != picture.Height()) {
    FReduced.clear();
    FReducedFrom = picture.Bits();
    FReducedW = picture.Width();
    FReducedH = picture.Height();
  }
  if (FReduced.size() < static_cast<std::size_t>(level)) FReduced.resize(static_cast<std::size_t>(level));
  Bitmap32& reduced = FReduced[static_cast<std::size_t>(level - 1)];
  if (reduced.Empty()) ReduceBox(picture, 1 << level, reduced);
  // Drawn the way the picture would be, whatever was set on it since.
  reduced.CopyDrawSettings(picture);
  return reduced;
}

void TVnGUIImage::Rescale() {
  Bitmap32& copy = *FScaledCopy;
  Bitmap32& picture = Picture();
  copy.SetSize(std::max(Width(), 0), std::max(Height(), 0));
  // The copy is drawn the way the picture would have been.
  copy.CopyDrawSettings(picture);
  // The pixels themselves (their alpha included); the master alpha applies when the copy is
  // drawn, not twice.
  StretchCopy(copy, picture, picture.Resampler);
}

}  // namespace tessellon
