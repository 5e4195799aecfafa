#pragma once
// 32-bit bitmaps: pixels are 0xAARRGGBB, not premultiplied, rows top-down without padding.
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

  friend bool operator==(const Bitmap32& A, const Bitmap32& B) {
    return A.FWidth == B.FWidth && A.FHeight == B.FHeight && A.FBits == B.FBits;
  }

private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<TColor32> FBits;
};

}  // namespace tessellon
