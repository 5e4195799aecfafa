/*
 * Pixel-level helpers on Bitmap32: they key a colour out to transparent, make opaque or keyed
 * copies, stretch a keyed picture, add a hard or soft drop shadow, and box-reduce with alpha
 * weighting. Colours are compared through the kRGB mask, so alpha never takes part in a key match.
 * StretchBitmap builds on ToBitmap32, and the soft shadow of AddDropShadow builds on ClearColor.
 */
#include "gui/uVnBitmapHelpers.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessellon {

namespace {
// Mask of the red, green and blue bytes of a TColor32.
constexpr TColor32 kRGB = 0x00FFFFFFu;
}

void ClearColor(Bitmap32& Image, TColor32 Color) {
  const TColor32 key = Color & kRGB;
  TColor32* p = Image.Bits();
  // Width times height is computed in size_t, so the pixel count cannot overflow int; the pixels
  // are then walked as one flat array.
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
    // Alpha is forced to 255, and a keyed match becomes 0, the same fully transparent black that
    // ClearColor gives.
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
  // The flag and colour are read before Dest.Image is replaced, so the call still works when Dest
  // is Source.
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
  // Hard shadow: a transparent background, a half-alpha black rectangle at the offset, and the
  // source drawn over it.
  if (!Soft) {
    Dest.Clear(0);
    Dest.FillRect({o, o, o + sw, o + sh}, 0x7F000000u, TDrawMode::dmOpaque);
    Dest.Draw(0, 0, Source);
  } else {
    // Filling with KeyColor and clearing it after drawing turns every background pixel, and every
    // source pixel of that colour, transparent.
    Dest.Clear(KeyColor);
    Dest.Draw(0, 0, Source);
    ClearColor(Dest, KeyColor);
    // Marks go onto pixels of alpha 127, which are neither opaque nor transparent, so the order
    // of the walk does not matter.
    for (int y = 0; y + o < h; ++y) {
      for (int x = 0; x + o < w; ++x) {
        // A shadow mark goes under each opaque pixel whose offset neighbour is transparent.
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
      // Only pixels with zero red, green and blue are softened: transparent pixels, shadow marks
      // and black source pixels.
      if ((Dest.Pixel(x, y) & kRGB) != 0) continue;
      // A black pixel whose eight neighbours are all opaque gets alpha (2040 + 4) / 9 = 227.
      unsigned sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (dx != 0 || dy != 0) sum += Dest.PixelS(x + dx, y + dy) >> 24;
      // sum / 9 is never half-way, so adding 4 rounds to nearest.
      Dest.SetPixel(x, y, (TColor32((sum + 4) / 9) << 24) | 0x606060u);
    }
  }
}

void ReduceBox(const Bitmap32& Source, int Factor, Bitmap32& Dest) {
  const int f = std::max(Factor, 1);
  const int w = Source.Width(), h = Source.Height();
  // Sizes are rounded up: w = 10 with f = 4 gives 9 / 4 + 1 = 3 columns, covering 4, 4 and 2
  // source pixels.
  const int dw = w > 0 ? (w - 1) / f + 1 : 0, dh = h > 0 ? (h - 1) / f + 1 : 0;
  Dest.SetSize(dw, dh);
  Dest.CopyDrawSettings(Source);
  if (dw == 0 || dh == 0) return;
  // Per block: alpha, and each colour weighted by alpha; 64 bits for a whole block, 32 for the part
  // of one row, which is never wider than a bitmap.
  static_assert(std::uint64_t{kMaxBitmapSide} * 255 * 255 < (std::uint64_t{1} << 32));
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(dw) * 4);
  for (int dy = 0; dy < dh; ++dy) {
    // The sums belong to one output row and restart for each.
    std::fill(sums.begin(), sums.end(), 0);
    const int y0 = dy * f, y1 = std::min(y0 + f, h);
    for (int y = y0; y < y1; ++y) {
      const TColor32* row = Source.ScanLine(y);
      // x is not reset per block; it runs on across the row, so each block starts where the
      // previous one ended.
      for (int dx = 0, x = 0; dx < dw; ++dx) {
        std::uint64_t* s4 = &sums[static_cast<std::size_t>(dx) * 4];
        std::uint32_t sa = 0, sr = 0, sg = 0, sb = 0;
        for (const int x1 = std::min(x + f, w); x < x1; ++x) {
          const TColor32 p = row[x];
          const std::uint32_t a = p >> 24;
          sa += a;
          sr += ((p >> 16) & 0xFF) * a;
          sg += ((p >> 8) & 0xFF) * a;
          sb += (p & 0xFF) * a;
        }
        s4[0] += sa, s4[1] += sr, s4[2] += sg, s4[3] += sb;
      }
    }
    TColor32* out = Dest.ScanLine(dy);
    for (int dx = 0; dx < dw; ++dx) {
      const std::uint64_t* s4 = &sums[static_cast<std::size_t>(dx) * 4];
      // n counts the block's pixels, which are fewer at the edges; in the example above, the last
      // column has 2 per row.
      const std::uint64_t n = static_cast<std::uint64_t>(std::min(f, w - dx * f)) * static_cast<std::uint64_t>(y1 - y0);
      const std::uint64_t a = s4[0];
      // A fully transparent block gives 0, which also avoids dividing by a zero alpha sum.
      if (a == 0) {
        out[dx] = 0;
        continue;
      }
      auto mean = [a](std::uint64_t S) { return static_cast<TColor32>((S + a / 2) / a); };
      // Alpha is the rounded mean over n, while colours are divided by the alpha sum, so
      // transparent pixels do not darken: one opaque red pixel and one transparent pixel give
      // alpha 128 and red 255.
      out[dx] = (static_cast<TColor32>((a + n / 2) / n) << 24) | (mean(s4[1]) << 16) | (mean(s4[2]) << 8) | mean(s4[3]);
    }
  }
}

}  // namespace tessellon
