#pragma once
// How one pixel is laid over another. Every drawing operation of Bitmap32 (Draw, stretch, rotated
// draws, blended fills, lines and polygons) goes through the functions here, so a sprite drawn now
// looks exactly like the same sprite composed earlier.
//
// Pixels are 0xAARRGGBB, NOT premultiplied. Source-over of a foreground F onto a background B with
// master alpha M (0..255), all in integers:
//
//   Div255(x) = (x + 128 + ((x + 128) >> 8)) >> 8        exact round(x / 255) for 0 <= x <= 255*255
//   Fa = Div255(F.a * M)                                  (M = 255 keeps F.a)
//
//   Fa == 0     -> B, unchanged
//   Fa == 255   -> F
//   B.a == 255  -> Ra = 255,  Rc = Div255(Fc * Fa + Bc * (255 - Fa))             c in r, g, b
//   otherwise   -> Wb = Div255(B.a * (255 - Fa)),  Ra = Fa + Wb,
//                  Rc = (Fc * Fa + Bc * Wb + Ra / 2) / Ra                         integer division
//                  (Ra >= Fa > 0 here; a result alpha of 0 would give the pixel 0)
//
// The fast cases are the general case evaluated exactly: with B.a = 255, Wb = 255 - Fa and Ra = 255,
// and rounding by Ra / 2 is then Div255 (x / 255 is never exactly half-way). So scalar code, fast
// paths and the SSE2 path give the same bits. The one deliberate choice: Fa == 0 keeps B as it is,
// even a fully transparent B with colour bits.
//
// Blending onto partly or fully transparent pixels ("merge", as piece bevels are drawn onto the empty
// parts of a sprite) is the general case of this same formula; there is no second formula. Onto a
// transparent pixel (B.a = 0) the result is F with alpha Fa.
//
// Draw modes: dmBlend is source-over with Fa = F.a scaled by M. dmOpaque copies pixels; with M < 255
// it lays the source over as if every source alpha were 255, i.e. Fa = M.
#include <cstddef>
#include <cstdint>

#include "core/Bitmap32.h"

namespace tessellon {

constexpr std::uint32_t Div255(std::uint32_t X) {
  return (X + 128 + ((X + 128) >> 8)) >> 8;
}

// A source alpha scaled by a master alpha.
constexpr std::uint32_t ScaleAlpha(std::uint32_t A, std::uint32_t Master) {
  return Master == 255 ? A : Div255(A * Master);
}

// The reference source-over of one pixel (see above). Every other path must match it bit for bit.
constexpr TColor32 BlendPixel(TColor32 F, TColor32 B, std::uint8_t Master = 255) {
  const std::uint32_t Fa = ScaleAlpha(F >> 24, Master);
  if (Fa == 0) return B;
  if (Fa == 255) return F;
  const std::uint32_t Fr = (F >> 16) & 0xFF, Fg = (F >> 8) & 0xFF, Fb = F & 0xFF;
  const std::uint32_t Br = (B >> 16) & 0xFF, Bg = (B >> 8) & 0xFF, Bb = B & 0xFF;
  const std::uint32_t Ba = B >> 24;
  if (Ba == 255) {
    const std::uint32_t Ia = 255 - Fa;
    return 0xFF000000u | (Div255(Fr * Fa + Br * Ia) << 16) | (Div255(Fg * Fa + Bg * Ia) << 8) |
           Div255(Fb * Fa + Bb * Ia);
  }
  const std::uint32_t Wb = Div255(Ba * (255 - Fa));
  const std::uint32_t Ra = Fa + Wb;
  const std::uint32_t Half = Ra / 2;
  return (Ra << 24) | (((Fr * Fa + Br * Wb + Half) / Ra) << 16) |
         (((Fg * Fa + Bg * Wb + Half) / Ra) << 8) | ((Fb * Fa + Bb * Wb + Half) / Ra);
}

// Dst[i] = BlendPixel(Src[i], Dst[i], Master) for Count pixels. Src and Dst must not overlap.
// BlendLine picks the fastest path the build has; the others are exposed so tests can compare them.
void BlendLine(const TColor32* Src, TColor32* Dst, std::size_t Count, std::uint8_t Master = 255);
void BlendLineScalar(const TColor32* Src, TColor32* Dst, std::size_t Count, std::uint8_t Master = 255);
#ifdef __SSE2__
void BlendLineSSE2(const TColor32* Src, TColor32* Dst, std::size_t Count, std::uint8_t Master = 255);
#endif
// Whether this processor runs the AVX2 path; BlendLineAVX2 may be called only then.
bool HasAVX2();
#if defined(__x86_64__) || defined(__i386__)
void BlendLineAVX2(const TColor32* Src, TColor32* Dst, std::size_t Count, std::uint8_t Master = 255);
#endif

// One colour laid over Count pixels: Dst[i] = BlendPixel(C, Dst[i], Master).
void BlendSpan(TColor32 C, TColor32* Dst, std::size_t Count, std::uint8_t Master = 255);

// Source pixels onto destination pixels as a bitmap with this DrawMode and MasterAlpha is drawn
// (copy, source-over, or opaque at master alpha; see above). Src and Dst must not overlap.
void CombineLine(const TColor32* Src, TColor32* Dst, std::size_t Count, TDrawMode Mode,
                 std::uint8_t Master);

// Whether any pixel is less than opaque.
bool HasTransparency(const Bitmap32& Bitmap);
// The picture laid over an opaque Background: every pixel opaque. Used where a picture becomes a
// puzzle, whose pieces cannot show what lies behind the picture.
Bitmap32 FlattenOnto(const Bitmap32& Bitmap, TColor32 Background);
// The neutral grey that transparent parts of a puzzle picture become.
constexpr TColor32 kPictureBackground = 0xFFC0C0C0;

}  // namespace tessellon
