/*
 * Turns a skin bitmap into window-region rectangles, and raw button bytes into a picture. The two
 * functions share no state and can be called in any order.
 */
#include "gui/uVnWindowSkin.h"

#include <algorithm>
#include <cstring>

namespace tessellon {

std::vector<TRect> SkinRegionRects(const Bitmap32& Bitmap, TColor32 Key) {
  std::vector<TRect> rects;
  if (Bitmap.Empty()) return rects;
  // Only the RGB bits are compared, so the key matches pixels of any alpha.
  const TColor32 key = Key & 0x00FFFFFFu;
  const int w = Bitmap.Width();
  // The rectangles of the band being grown are rects[bandStart ..].
  std::size_t bandStart = 0;
  std::vector<TRect> row;
  for (int y = 0; y < Bitmap.Height(); ++y) {
    const TColor32* line = Bitmap.ScanLine(y);
    row.clear();
    int x = 0;
    while (x < w) {
      while (x < w && (line[x] & 0x00FFFFFFu) == key) ++x;
      if (x >= w) break;
      int c = x;
      while (c < w && (line[c] & 0x00FFFFFFu) != key) ++c;
      row.push_back({x, y, c, y + 1});
      x = c;
    }
    // The band grows only if its rectangles end exactly at this row. An all-key row in between
    // leaves Bottom behind, so identical runs after a gap start a new band instead of bridging it.
    // Example: runs [2,5) on rows 0 and 1 give one rect {2,0,5,2}.
    const std::size_t bandSize = rects.size() - bandStart;
    bool same = bandSize == row.size() && bandSize > 0 && rects[bandStart].Bottom == y;
    for (std::size_t i = 0; same && i < row.size(); ++i)
      same = rects[bandStart + i].Left == row[i].Left && rects[bandStart + i].Right == row[i].Right;
    if (same) {
      for (std::size_t i = bandStart; i < rects.size(); ++i) rects[i].Bottom = y + 1;
      continue;
    }
    // An all-key row adds nothing, and the current band stays as it is.
    if (row.empty()) continue;
    bandStart = rects.size();
    rects.insert(rects.end(), row.begin(), row.end());
  }
  return rects;
}

Bitmap32 SkinButtonPicture(const std::uint8_t* Raw, std::size_t Size, int Width, int Height) {
  Bitmap32 picture;
  if (Width <= 0 || Height <= 0 || Width > kMaxBitmapSide || Height > kMaxBitmapSide) return picture;
  const std::int64_t pixels = std::int64_t(Width) * Height;
  if (pixels > kMaxSkinButtonPixels) return picture;
  picture.SetSize(Width, Height);  // transparent where the bytes do not reach
  if (!Raw) return picture;
  // Size / 4 drops a trailing partial pixel. Example: Size 10 for a 2 x 2 picture gives 2 pixels.
  const std::size_t given = std::min<std::size_t>(Size / 4, static_cast<std::size_t>(pixels));
  TColor32* out = picture.Bits();
  bool anyAlpha = false;
  for (std::size_t i = 0; i < given; ++i) {
    const std::uint8_t* p = Raw + i * 4;
    out[i] = TColor32(p[0]) | (TColor32(p[1]) << 8) | (TColor32(p[2]) << 16) | (TColor32(p[3]) << 24);
    anyAlpha = anyAlpha || p[3] != 0;
  }
  // Only the pixels the bytes supplied are made opaque; the rest keep the transparent fill from
  // SetSize.
  if (!anyAlpha)
    for (std::size_t i = 0; i < given; ++i) out[i] |= 0xFF000000u;
  return picture;
}

}  // namespace tessellon
