#include "gui/uVnGUIImage.h"

#include <algorithm>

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
  GraphicEngine().DrawBitmap(GetScreenRect(), GetVisibleRect(), DrawnBitmap());
}

void TVnGUIImage::Rescale() {
  Bitmap32& copy = *FScaledCopy;
  Bitmap32& picture = Picture();
  copy.SetSize(std::max(Width(), 0), std::max(Height(), 0));
  // The copy is drawn the way the picture would have been.
  copy.DrawMode = picture.DrawMode;
  copy.MasterAlpha = picture.MasterAlpha;
  copy.Resampler = picture.Resampler;
  // The pixels themselves (their alpha included); the master alpha applies when the copy is
  // drawn, not twice.
  StretchCopy(copy, picture, picture.Resampler);
}

}  // namespace tessellon
