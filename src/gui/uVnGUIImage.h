#pragma once
// A picture control that can stretch its picture and keep a pre-stretched copy, so that a large
// background is not resampled on every repaint. Images take no part in hit testing.
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/uVnGUIGraphicControl.h"

namespace tessellon {

class TVnGUIImage : public TVnGUIGraphicControl {
public:
  std::string ClassName() const override { return "TVnGUIImage"; }

  bool Stretch() const { return FStretch; }
  // Stores the flag and repaints.
  void SetStretch(bool Value);
  bool UseScaledCopy() const { return FUseScaledCopy; }
  // Takes effect at the next Resized or Rescale.
  void SetUseScaledCopy(bool Value) { FUseScaledCopy = Value; }
  Bitmap32& ScaledCopy() { return *FScaledCopy; }
  const Bitmap32& ScaledCopy() const { return *FScaledCopy; }
  // The bitmap Draw shows: the scaled copy when it is used, the picture otherwise.
  const Bitmap32& DrawnBitmap() const { return FUseScaledCopy ? *FScaledCopy : Picture(); }
  // The picture's master alpha (0..255).
  void SetAlpha(std::uint8_t Value) { Picture().MasterAlpha = Value; }

  void Init() override;
  void Resized() override;
  // (0, 0, Width, Height) without stretching; the drawn bitmap's size with it.
  TRect GetVisibleRect() const override;
  // Without stretching the top-left Width x Height of the drawn bitmap 1:1; with it, the whole
  // bitmap stretched into the control with the bitmap's resampler. A picture of its own size
  // (OwnPictureSize) is always shown whole in the control; shown at under about 0.7 of its size
  // it is drawn from a box-filtered reduction, made the first time it is shown that small: a
  // zoomed-out picture keeps its fine lines and is drawn from fewer pixels.
  void Draw() override;
  // The scaled copy gets the control's size and the whole picture stretched into it.
  virtual void Rescale();
  // The picture was drawn into: its reductions are made again when next needed.
  void PictureChanged() { FReduced.clear(); }

private:
  bool FStretch = false;
  bool FUseScaledCopy = false;
  std::unique_ptr<Bitmap32> FScaledCopy = std::make_unique<Bitmap32>();
  // The picture reduced by 2, 4, 8, ... (index 0 is 2), each made when first needed. They stand
  // for the pixels they were made from; a new picture of another size or place drops them too.
  std::vector<Bitmap32> FReduced;
  const TColor32* FReducedFrom = nullptr;
  int FReducedW = 0, FReducedH = 0;
  // The picture, or its reduction nearest to being shown 1:1 in Screen.
  const Bitmap32& ShownPicture(const TRect& Screen);
};

}  // namespace tessellon
