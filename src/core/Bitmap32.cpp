#include "core/Bitmap32.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tessellon {

void Bitmap32::SetSize(int Width, int Height) {
  if (Width < 0 || Height < 0 || Width > kMaxBitmapSide || Height > kMaxBitmapSide)
    throw EImageError("Bitmap size " + std::to_string(Width) + " x " + std::to_string(Height) +
                      " is out of range");
  FWidth = Width;
  FHeight = Height;
  FBits.assign(static_cast<std::size_t>(Width) * Height, 0);
}

// Quarter turns copy in square tiles, so both the rows read and the rows written stay in cache.
namespace {
constexpr int kTurnTile = 32;
}

Bitmap32 Bitmap32::Rotated90() const {
  Bitmap32 R(FHeight, FWidth);
  R.DrawMode = DrawMode;
  R.MasterAlpha = MasterAlpha;
  R.Resampler = Resampler;
  // Source (x, y) goes to (H - 1 - y, x).
  for (int Y0 = 0; Y0 < FHeight; Y0 += kTurnTile) {
    const int Y1 = std::min(Y0 + kTurnTile, FHeight);
    for (int X0 = 0; X0 < FWidth; X0 += kTurnTile) {
      const int X1 = std::min(X0 + kTurnTile, FWidth);
      for (int X = X0; X < X1; ++X) {
        TColor32* D = R.ScanLine(X) + (FHeight - 1);
        const TColor32* S = FBits.data() + X;
        for (int Y = Y0; Y < Y1; ++Y) D[-Y] = S[static_cast<std::size_t>(Y) * FWidth];
      }
    }
  }
  return R;
}

Bitmap32 Bitmap32::Rotated270() const {
  Bitmap32 R(FHeight, FWidth);
  R.DrawMode = DrawMode;
  R.MasterAlpha = MasterAlpha;
  R.Resampler = Resampler;
  // Source (x, y) goes to (y, W - 1 - x).
  for (int Y0 = 0; Y0 < FHeight; Y0 += kTurnTile) {
    const int Y1 = std::min(Y0 + kTurnTile, FHeight);
    for (int X0 = 0; X0 < FWidth; X0 += kTurnTile) {
      const int X1 = std::min(X0 + kTurnTile, FWidth);
      for (int X = X0; X < X1; ++X) {
        TColor32* D = R.ScanLine(FWidth - 1 - X);
        const TColor32* S = FBits.data() + X;
        for (int Y = Y0; Y < Y1; ++Y) D[Y] = S[static_cast<std::size_t>(Y) * FWidth];
      }
    }
  }
  return R;
}

Bitmap32 Bitmap32::Rotated180() const {
  Bitmap32 R(*this);
  R.Rotate180();
  return R;
}

void Bitmap32::Rotate90() { *this = Rotated90(); }
void Bitmap32::Rotate180() { std::reverse(FBits.begin(), FBits.end()); }
void Bitmap32::Rotate270() { *this = Rotated270(); }

}  // namespace tessellon
