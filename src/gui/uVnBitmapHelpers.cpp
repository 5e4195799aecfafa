#include "gui/uVnBitmapHelpers.h"

#include <algorithm>

namespace tessellon {

namespace {
constexpr TColor32 kRGB = 0x00FFFFFFu;
}

void ClearColor(Bitmap32& Image, TColor32 Color) {
  const TColor32 key = Color & kRGB;
  TColor32* p = Image.Bits();
  const std::size_t n = static_cast<std::size_t>(Image.Width()) * static_cast<std::size_t>(Image.Height());
  for (std::size_t i = 0; i < n; ++i)
    if ((p[i] & kRGB) == key) p[i] = 0;
}

void ToBitmap32(const Bitmap32& Bitmap, Bitmap32& Image, bool Keyed, TColor32 KeyColor) {
  if (&Image != &Bitmap) {
    Image.SetSize(Bitmap.Width(), Bitmap.Height());
    std::copy(Bitmap.Bits(), Bitmap.Bits() + static_cast<std::size_t>(Bitmap.Width()) * Bitmap.Height(), Image.Bits());
  }
  const TColor32 key = KeyColor & kRGB;
  TColor32* p = Image.Bits();
  const std::size_t n = static_cast<std::size_t>(Image.Width()) * static_cast<std::size_t>(Image.Height());
  for (std::size_t i = 0; i < n; ++i) {
    const TColor32 c = p[i] & kRGB;
    p[i] = Keyed && c == key ? 0 : (c | 0xFF000000u);
  }
  Image.DrawMode = TDrawMode::dmBlend;
  Image.MasterAlpha = 255;
}

void StretchBitmap(const TKeyedBitmap& Source, TKeyedBitmap& Dest, int Width, int Height) {
  Bitmap32 keyed;
  ToBitmap32(Source.Image, keyed, Source.Transparent, Source.TransparentColor);
  Bitmap32 stretched;
  if (Width > 0 && Height > 0) {
    stretched.SetSize(Width, Height);
    if (!keyed.Empty()) {
      keyed.DrawMode = TDrawMode::dmOpaque;
      keyed.Resampler = TResampler::rsBilinear;
      stretched.Draw(stretched.BoundsRect(), keyed.BoundsRect(), keyed);
    }
  }
  stretched.DrawMode = TDrawMode::dmBlend;
  const bool transparent = Source.Transparent;
  const TColor32 color = Source.TransparentColor;
  Dest.Image = std::move(stretched);
  Dest.Transparent = transparent;
  Dest.TransparentColor = color;
}

void AddDropShadow(const Bitmap32& Source, Bitmap32& Dest, bool Soft, int Offset, TColor32 KeyColor) {
  const int o = std::max(0, Offset);
  const int sw = Source.Width();
  const int sh = Source.Height();
  Dest.SetSize(sw + o, sh + o);
  const int w = Dest.Width();
  const int h = Dest.Height();
  if (!Soft) {
    Dest.Clear(0);
    Dest.FillRect({o, o, o + sw, o + sh}, 0x7F000000u, TDrawMode::dmOpaque);
    Dest.Draw(0, 0, Source);
  } else {
    Dest.Clear(KeyColor);
    Dest.Draw(0, 0, Source);
    ClearColor(Dest, KeyColor);
    // Marks go onto pixels of alpha 127, which are neither opaque nor transparent, so the order
    // of the walk does not matter.
    for (int y = 0; y + o < h; ++y) {
      for (int x = 0; x + o < w; ++x) {
        if ((Dest.Pixel(x, y) >> 24) == 255 && (Dest.Pixel(x + o, y + o) >> 24) == 0)
          Dest.SetPixel(x + o, y + o, 0x7F000000u);
      }
    }
  }
  Dest.DrawMode = TDrawMode::dmBlend;
  Dest.MasterAlpha = 255;
  // Soften in place: pixels above and to the left are already softened when a pixel is reached.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if ((Dest.Pixel(x, y) & kRGB) != 0) continue;
      unsigned sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (dx != 0 || dy != 0) sum += Dest.PixelS(x + dx, y + dy) >> 24;
      // sum / 9 is never half-way, so adding 4 rounds to nearest.
      Dest.SetPixel(x, y, (TColor32((sum + 4) / 9) << 24) | 0x606060u);
    }
  }
}

}  // namespace tessellon
