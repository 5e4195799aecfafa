#pragma once
// A window skin with a ragged outline for the skin benchmarks: an oval of skin colour whose
// edge wobbles, black outside, with round black holes cut into it in a grid, except inside Whole
// (where a play area goes: a skin does not cut holes into it).
#include <cmath>

#include "core/Bitmap32.h"

namespace benchskins {

inline tessellon::Bitmap32 RaggedSkin(int W, int H, tessellon::TRect Whole = {}) {
  tessellon::Bitmap32 b(W, H);
  const double cx = W / 2.0, cy = H / 2.0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double dx = (x - cx) / cx, dy = (y - cy) / cy;
      const double angle = std::atan2(dy, dx);
      const double edge = 0.92 + 0.06 * std::sin(angle * 23) + 0.02 * std::sin(angle * 71);
      bool inside = dx * dx + dy * dy < edge * edge;
      // Round holes in a grid, like the windows of a frame.
      const int hx = x % 128 - 64, hy = y % 96 - 48;
      if (hx * hx + hy * hy < 12 * 12 && !Whole.Contains(x, y)) inside = false;
      b.SetPixel(x, y, inside ? tessellon::Color32(std::uint8_t(60 + x % 100), std::uint8_t(90 + y % 80), 140) : 0xFF000000u);
    }
  return b;
}

}  // namespace benchskins
