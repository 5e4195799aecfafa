#pragma once
// Pictures the benchmarks work on, made in code so every run sees the same pixels.
#include <cstdint>

#include "core/Bitmap32.h"

namespace tessellon::bench {

// A photo-like opaque picture: smooth colour ramps with some fine texture.
inline Bitmap32 Picture(int W, int H) {
  Bitmap32 b(W, H);
  std::uint32_t noise = 12345;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int n = static_cast<int>(noise >> 28);
      b.SetPixel(x, y, Color32(static_cast<std::uint8_t>(x * 240 / W + n), static_cast<std::uint8_t>(y * 240 / H + n),
                               static_cast<std::uint8_t>(((x ^ y) & 0x7F) + n)));
    }
  }
  return b;
}

}  // namespace tessellon::bench
