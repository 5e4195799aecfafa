#pragma once
// 32-bit bitmaps: pixels are 0xAARRGGBB, not premultiplied, rows top-down without padding.
// Drawing (Bitmap32Draw.cpp) clips everything to the bitmap and blends with the one formula of
// core/Blend.h. Polygons are in core/Polygon.h, rotated and transformed draws in core/Transform.h.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Errors.h"
#include "core/Geometry.h"

namespace tessellon {

using TColor32 = std::uint32_t;

// Largest width or height any bitmap (and so any decoded picture) may have.
constexpr int kMaxBitmapSide = 16384;

constexpr TColor32 Color32(std::uint8_t R, std::uint8_t G, std::uint8_t B, std::uint8_t A = 255) {
  return (TColor32(A) << 24) | (TColor32(R) << 16) | (TColor32(G) << 8) | TColor32(B);
}
constexpr std::uint8_t AlphaComponent(TColor32 C) { return std::uint8_t(C >> 24); }
constexpr std::uint8_t RedComponent(TColor32 C) { return std::uint8_t(C >> 16); }
constexpr std::uint8_t GreenComponent(TColor32 C) { return std::uint8_t(C >> 8); }
constexpr std::uint8_t BlueComponent(TColor32 C) { return std::uint8_t(C); }

// Storage of pixel buffers. Big ones (a screen-sized surface, a background, a decoded picture) are
// asked to sit on huge pages: first touching 8 MB is then a few page faults instead of two
// thousand, which on a virtual machine is most of the cost of making a game's surfaces. From 1 MB
// on, the rounding up to whole huge pages costs less than the faults it saves.
struct TPixelStorage {
  static constexpr std::size_t kHugeFrom = std::size_t(1) << 20;
  static void* Allocate(std::size_t Bytes);
  static void Release(void* P, std::size_t Bytes);
};

template <class T>
struct TPixelAllocator {
  using value_type = T;
  TPixelAllocator() = default;
  template <class U>
  TPixelAllocator(const TPixelAllocator<U>&) {}
  T* allocate(std::size_t N) { return static_cast<T*>(TPixelStorage::Allocate(N * sizeof(T))); }
  void deallocate(T* P, std::size_t N) { TPixelStorage::Release(P, N * sizeof(T)); }
  friend bool operator==(const TPixelAllocator&, const TPixelAllocator&) { return true; }
};

// W x H pixels turned Quarters clockwise quarter turns into Dst (H x W for odd turns), exactly as
// the Rotated* forms turn a bitmap. Dst must not overlap Src.
void TurnPixels(const TColor32* Src, int W, int H, TColor32* Dst, int Quarters);

// A Windows colour value (0x00BBGGRR) as an opaque pixel.
constexpr TColor32 WinColor(std::uint32_t C) {
  return Color32(std::uint8_t(C), std::uint8_t(C >> 8), std::uint8_t(C >> 16));
}

enum class TDrawMode { dmOpaque, dmBlend };
enum class TResampler { rsNearest, rsBilinear, rsLanczos };

class Bitmap32 {
public:
  Bitmap32() = default;
  Bitmap32(int Width, int Height) { SetSize(Width, Height); }

  // New contents are transparent black. Sides outside 0..kMaxBitmapSide raise EImageError.
  void SetSize(int Width, int Height);
  // Src's size and pixels, without filling first; this bitmap's draw settings stay.
  void CopyPixelsFrom(const Bitmap32& Src) {
    if (&Src == this) return;
    FBits = Src.FBits;
    FWidth = Src.FWidth;
    FHeight = Src.FHeight;
  }
  // Exchanges size and pixels with Other; both keep their draw settings.
  void SwapPixels(Bitmap32& Other) noexcept {
    std::swap(FWidth, Other.FWidth);
    std::swap(FHeight, Other.FHeight);
    FBits.swap(Other.FBits);
  }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  TRect BoundsRect() const { return {0, 0, FWidth, FHeight}; }

  TColor32* Bits() { return FBits.data(); }
  const TColor32* Bits() const { return FBits.data(); }
  TColor32* ScanLine(int Y) { return FBits.data() + static_cast<std::size_t>(Y) * FWidth; }
  const TColor32* ScanLine(int Y) const { return FBits.data() + static_cast<std::size_t>(Y) * FWidth; }

  // Unchecked access; PixelS / SetPixelS ignore coordinates outside the bitmap.
  TColor32 Pixel(int X, int Y) const { return ScanLine(Y)[X]; }
  void SetPixel(int X, int Y, TColor32 C) { ScanLine(Y)[X] = C; }
  TColor32 PixelS(int X, int Y) const { return InBounds(X, Y) ? Pixel(X, Y) : 0; }
  void SetPixelS(int X, int Y, TColor32 C) { if (InBounds(X, Y)) SetPixel(X, Y, C); }
  bool InBounds(int X, int Y) const { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight; }

  // How this bitmap is drawn onto another.
  TDrawMode DrawMode = TDrawMode::dmOpaque;
  std::uint8_t MasterAlpha = 255;
  TResampler Resampler = TResampler::rsNearest;
  // Drawn as From is: its draw mode, master alpha and resampler (a copy that stands in for it).
  void CopyDrawSettings(const Bitmap32& From) {
    DrawMode = From.DrawMode;
    MasterAlpha = From.MasterAlpha;
    Resampler = From.Resampler;
  }

  // --- Rectangles. "S" sets pixels, "TS" lays the colour over them (source-over); both clip.
  void Clear(TColor32 C = 0);
  void FillRect(const TRect& R, TColor32 C, TDrawMode Mode);
  void FillRectS(const TRect& R, TColor32 C) { FillRect(R, C, TDrawMode::dmOpaque); }
  void FillRectTS(const TRect& R, TColor32 C) { FillRect(R, C, TDrawMode::dmBlend); }
  // The 1-pixel outline just inside R; each pixel is touched once, so blended corners are not doubled.
  void FrameRect(const TRect& R, TColor32 C, TDrawMode Mode);
  void FrameRectS(const TRect& R, TColor32 C) { FrameRect(R, C, TDrawMode::dmOpaque); }
  void FrameRectTS(const TRect& R, TColor32 C) { FrameRect(R, C, TDrawMode::dmBlend); }
  void SetPixelTS(int X, int Y, TColor32 C);

  // --- Lines with integer end points, both ends included unless SkipLast leaves out (X2, Y2).
  // Pixels are those of the Bresenham line from (X1, Y1): on the major axis every step, on the other
  // axis round-half-up of the exact position, measured from (X1, Y1). Each pixel is touched once.
  // Clipping is exact: the pixels inside the bitmap are the same as without clipping.
  void HorzLine(int X1, int Y, int X2, TColor32 C, TDrawMode Mode);  // X1..X2 inclusive, any order
  void VertLine(int X, int Y1, int Y2, TColor32 C, TDrawMode Mode);  // Y1..Y2 inclusive, any order
  void Line(int X1, int Y1, int X2, int Y2, TColor32 C, TDrawMode Mode, bool SkipLast = false);
  void HorzLineS(int X1, int Y, int X2, TColor32 C) { HorzLine(X1, Y, X2, C, TDrawMode::dmOpaque); }
  void HorzLineTS(int X1, int Y, int X2, TColor32 C) { HorzLine(X1, Y, X2, C, TDrawMode::dmBlend); }
  void VertLineS(int X, int Y1, int Y2, TColor32 C) { VertLine(X, Y1, Y2, C, TDrawMode::dmOpaque); }
  void VertLineTS(int X, int Y1, int Y2, TColor32 C) { VertLine(X, Y1, Y2, C, TDrawMode::dmBlend); }
  void LineS(int X1, int Y1, int X2, int Y2, TColor32 C, bool SkipLast = false) {
    Line(X1, Y1, X2, Y2, C, TDrawMode::dmOpaque, SkipLast);
  }
  void LineTS(int X1, int Y1, int X2, int Y2, TColor32 C, bool SkipLast = false) {
    Line(X1, Y1, X2, Y2, C, TDrawMode::dmBlend, SkipLast);
  }
  // Merging onto transparent pixels (bevels on a sprite's empty border) is the same source-over,
  // which already handles any destination alpha; the name says what the caller means.
  void LineMS(int X1, int Y1, int X2, int Y2, TColor32 C, bool SkipLast = false) {
    LineTS(X1, Y1, X2, Y2, C, SkipLast);
  }

  // --- Drawing another bitmap onto this one, as Src's DrawMode, MasterAlpha and Resampler say.
  // Clipped against both bitmaps. When the rectangles differ in size the source is resampled: the
  // centre of destination pixel j maps to SrcRect.Left + (j + 0.5) * SrcW / DstW (exact integer
  // arithmetic). Nearest takes the pixel under that point; bilinear mixes the four around it in 1/256
  // steps (see BilinearMix in Transform.h); Lanczos uses a 3-lobe kernel, widened when shrinking. Kernels
  // clamp at the edges of SrcRect, so a sub-rectangle never bleeds in its neighbours. Parts of SrcRect
  // outside Src are not drawn; a DstRect partly outside this bitmap draws exactly the pixels it would
  // have drawn unclipped. Drawing a bitmap onto itself works (through a copy).
  void Draw(int DstX, int DstY, const Bitmap32& Src);
  void Draw(int DstX, int DstY, const TRect& SrcRect, const Bitmap32& Src);
  void Draw(const TRect& DstRect, const TRect& SrcRect, const Bitmap32& Src);

  // --- Exact quarter turns, clockwise. In place (keeping DrawMode etc.) or into a new bitmap.
  void Rotate90();
  void Rotate180();
  void Rotate270();
  Bitmap32 Rotated90() const;
  Bitmap32 Rotated180() const;
  Bitmap32 Rotated270() const;

  friend bool operator==(const Bitmap32& A, const Bitmap32& B) {
    return A.FWidth == B.FWidth && A.FHeight == B.FHeight && A.FBits == B.FBits;
  }

private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<TColor32, TPixelAllocator<TColor32>> FBits;
};

// All of Src stretched over all of Dst with Resampler, its pixels as they are (alpha included, no
// master alpha, no blending): a smaller or larger copy of a picture without a second full-size one.
// Src's drawing settings are changed only while it is drawn.
void StretchCopy(Bitmap32& Dst, Bitmap32& Src, TResampler Resampler);
// The same for the Part of Src (in Src's pixels): a cut of a picture scaled without a copy of the cut.
void StretchCopy(Bitmap32& Dst, Bitmap32& Src, const TRect& Part, TResampler Resampler);
// The Lanczos stretch runs four channels at a time with AVX2 where the processor has it, with the
// same bits as the plain path; tests turn it off to compare the two. Returns the previous setting.
bool SetLanczosAVX2(bool Allowed);

}  // namespace tessellon
