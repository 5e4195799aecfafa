#include "gui/uVnGUIAnimatedImage.h"

#include <algorithm>
#include <cstring>

#include "core/SystemColors.h"
#include "gui/uVnGraphicEngine.h"

namespace tessellon {

void TVnGUIAnimatedImage::Init() {
  FFrames = std::make_unique<TVnBitmapCollection>();
  FFrameBitmap = std::make_unique<Bitmap32>();
  FFrameBitmap->Resampler = TResampler::rsLanczos;
  FFrameCounter = 0;
  FCurrentFrame = nullptr;
  TVnGUIImage::Init();
}

void TVnGUIAnimatedImage::Done() {
  TVnGUIImage::Done();
  FCurrentFrame = nullptr;
  FFrames->Clear();
  FFrameBitmap->SetSize(0, 0);
}

void TVnGUIAnimatedImage::Resized() {
  // A picture prepared for this size stays composed; any other is composed again.
  const TComposed kept = FComposed;
  const bool ahead = PictureSizedAhead() && Picture().Width() == std::max(Width(), 0) &&
                     Picture().Height() == std::max(Height(), 0);
  FComposed = ahead ? kept : TComposed{};
  TVnGUIImage::Resized();
}

namespace {

// Whether drawing Item into a frame of Width x Height cleared to 0 gives the item's own pixels: it
// fills the frame from (0, 0) and every pixel is opaque (a photograph, say).
bool CoversFrame(const TVnCustomBitmapItem& Item, int Width, int Height) {
  const Bitmap32& b = Item.Bitmap();
  if (Item.X != 0 || Item.Y != 0 || b.Width() != Width || b.Height() != Height || b.MasterAlpha != 255) return false;
  if (b.DrawMode == TDrawMode::dmOpaque) return true;
  const TColor32* p = b.Bits();
  const std::size_t n = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
  for (std::size_t i = 0; i < n; ++i)
    if ((p[i] >> 24) != 255) return false;
  return true;
}

}  // namespace

void TVnGUIAnimatedImage::NextFrame() {
  if (!Enabled() || FFrames->Count() == 0) return;
  Bitmap32& frame = *FFrameBitmap;
  const TVnBitmapOwnedCollection& all = FFrames->Items();
  const int frameWidth = std::clamp(FFrames->ImageWidth(), 0, kMaxBitmapSide);
  const int frameHeight = std::clamp(FFrames->ImageHeight(), 0, kMaxBitmapSide);
  // One picture that covers the frame (the usual table background): its pixels are the frame, so
  // they are copied once rather than filled, cleared and blended.
  if (all.Count() == 1 && FFrameCounter == 0 && CoversFrame(all[0], frameWidth, frameHeight)) {
    frame.CopyPixelsFrom(all[0].Bitmap());
    FCurrentFrame = &all[0];
    FFrameCounter = 1;
    ++FFrameVersion;
    return;
  }
  if (FFrameCounter == 0) {
    frame.SetSize(std::clamp(FFrames->ImageWidth(), 0, kMaxBitmapSide),
                  std::clamp(FFrames->ImageHeight(), 0, kMaxBitmapSide));
    frame.Clear(ColorToColor32(FFrames->BackgroundColor()));
    ++FFrameVersion;
  }
  ++FFrameCounter;

  const TVnBitmapOwnedCollection& items = FFrames->Items();
  const int count = items.Count();
  if (count == 1) {
    if (FFrameCounter == 1) {
      const TVnCustomBitmapItem& item = items[0];
      FCurrentFrame = &item;
      frame.Clear(0);
      frame.Draw(item.X, item.Y, item.Bitmap());
      ++FFrameVersion;
    }
    FFrameCounter = 1;
    return;
  }

  // The item whose duration span holds the counter.
  std::int64_t t = FFrameCounter;
  int i = 0;
  while (t > 0 && i < count) {
    t -= items[i].Duration;
    if (t > 0) ++i;
  }
  if (i < count) {
    const TVnCustomBitmapItem& item = items[i];
    if (&item == FCurrentFrame) return;
    FCurrentFrame = &item;
    // Earlier frames stay underneath: frames may only paint what changed.
    frame.Draw(item.X, item.Y, item.Bitmap());
    ++FFrameVersion;
  } else {
    FFrameCounter = 0;  // the next step starts over with a cleared frame
  }
}

bool TVnGUIAnimatedImage::ComposedCurrent() const {
  const Bitmap32& picture = Picture();
  return FComposed.FrameVersion == FFrameVersion && FComposed.PictureWidth == picture.Width() &&
         FComposed.PictureHeight == picture.Height() && FComposed.Style == FDrawStyle &&
         FComposed.PictureBits == picture.Bits();
}

void TVnGUIAnimatedImage::Compose() {
  const Bitmap32& frame = *FFrameBitmap;
  if (frame.Width() == 0 || frame.Height() == 0) return;
  Bitmap32& picture = Picture();
  if (ComposedCurrent()) return;
  // Unknown styles leave the picture alone, and are not remembered as composed.
  if (FDrawStyle > kDrawStretch) return;
  ComposeAnimationPicture(picture, frame, FDrawStyle);
  FComposed = {FFrameVersion, picture.Width(), picture.Height(), FDrawStyle, picture.Bits()};
}

bool TVnGUIAnimatedImage::AdoptPrepared(Bitmap32&& Frame, Bitmap32&& Composed) {
  const TVnBitmapOwnedCollection& all = FFrames->Items();
  if (!Enabled() || all.Count() != 1 || FFrameCounter != 0 || FDrawStyle > kDrawStretch) return false;
  const int frameWidth = std::clamp(FFrames->ImageWidth(), 0, kMaxBitmapSide);
  const int frameHeight = std::clamp(FFrames->ImageHeight(), 0, kMaxBitmapSide);
  if (!CoversFrame(all[0], frameWidth, frameHeight) || Frame.Width() != frameWidth || Frame.Height() != frameHeight)
    return false;
  // The first step, as NextFrame takes it.
  FFrameBitmap->SwapPixels(Frame);
  FCurrentFrame = &all[0];
  FFrameCounter = 1;
  ++FFrameVersion;
  Bitmap32& picture = Picture();
  picture.SwapPixels(Composed);
  FComposed = {FFrameVersion, picture.Width(), picture.Height(), FDrawStyle, picture.Bits()};
  KeepPictureAtNextResize();
  return true;
}

void ComposeAnimationPicture(Bitmap32& Picture, const Bitmap32& Frame, std::uint8_t Style) {
  if (Frame.Empty()) return;
  switch (Style) {
    case kDrawTopLeft:
      Picture.Clear(kAnimatedImageGrey);
      Picture.Draw(0, 0, Frame);
      break;
    case kDrawCenter:
      Picture.Clear(kAnimatedImageGrey);
      // C++ division truncates towards zero, as the offsets of a larger frame need.
      Picture.Draw((Picture.Width() - Frame.Width()) / 2, (Picture.Height() - Frame.Height()) / 2, Frame);
      break;
    case kDrawTile: {
      // The picture shows the top-left part of a grid of whole frames (one more column and row
      // than fit). Copying rows directly gives the same pixels as building that grid and copying
      // it over, without a temporary as large as the picture.
      const int fw = Frame.Width();
      const int fh = Frame.Height();
      const int pw = Picture.Width();
      for (int y = 0; y < Picture.Height(); ++y) {
        const TColor32* src = Frame.ScanLine(y % fh);
        TColor32* dst = Picture.ScanLine(y);
        for (int x = 0; x < pw; x += fw) {
          const int n = std::min(fw, pw - x);
          std::memcpy(dst + x, src, static_cast<std::size_t>(n) * sizeof(TColor32));
        }
      }
      break;
    }
    case kDrawStretch:
      Picture.Draw(Picture.BoundsRect(), Frame.BoundsRect(), Frame);
      break;
    default:
      break;
  }
}

void TVnGUIAnimatedImage::Draw() {
  if (FFrameCounter == 0) NextFrame();
  Compose();
  const double scale = GraphicEngine().DeviceScale();
  const int k = static_cast<int>(scale);
  Bitmap32& picture = Picture();
  const TRect screen = GetScreenRect();
  if (k >= 2 && scale == k && ComposedCurrent() && !UseScaledCopy() && !picture.Empty() &&
      screen.Width() == picture.Width() && screen.Height() == picture.Height() &&
      std::int64_t(picture.Width()) * k <= kMaxBitmapSide && std::int64_t(picture.Height()) * k <= kMaxBitmapSide) {
    if (FEnlargedScale != k || !(FEnlargedFrom == FComposed)) {
      const int w = picture.Width(), h = picture.Height();
      FEnlarged.SetSize(w * k, h * k);
      for (int y = 0; y < h; ++y) {
        const TColor32* in = picture.ScanLine(y);
        TColor32* out = FEnlarged.ScanLine(y * k);
        for (int x = 0; x < w; ++x) std::fill_n(out + std::size_t(x) * k, k, in[x]);
        for (int i = 1; i < k; ++i)
          std::memcpy(FEnlarged.ScanLine(y * k + i), out, std::size_t(w) * k * sizeof(TColor32));
      }
      FEnlargedFrom = FComposed;
      FEnlargedScale = k;
    }
    FEnlarged.CopyDrawSettings(picture);
    GraphicEngine().DrawBitmap(screen, FEnlarged.BoundsRect(), FEnlarged);
    return;
  }
  TVnGUIImage::Draw();
}

void TVnGUIAnimatedImage::Rescale() {
  if (FFrameBitmap->Width() == 0 || FFrameBitmap->Height() == 0) NextFrame();
  Compose();
  TVnGUIImage::Rescale();
}

}  // namespace tessellon
