// The skinned window's outline from its bitmap and the pictures of its image buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/uVnWindowSkin.h"

using namespace tessellon;

namespace {

// '#' an opaque skin pixel, '.' black, 'k' black with no alpha, 'm' magenta, 'n' almost black.
Bitmap32 FromRows(const std::vector<std::string>& Rows) {
  // The width comes from the first row, so all rows must have the same length. Any character not
  // listed, such as '#', gives the skin colour 200, 150, 100.
  const int h = static_cast<int>(Rows.size());
  const int w = h ? static_cast<int>(Rows[0].size()) : 0;
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TColor32 c = Color32(200, 150, 100);
      switch (Rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) {
        case '.': c = Color32(0, 0, 0); break;
        // 'k' is zero in all four bytes, whereas '.' differs only in its alpha, and only the
        // colour bits decide whether a pixel is key.
        case 'k': c = 0x00000000u; break;
        case 'm': c = Color32(255, 0, 255); break;
        case 'n': c = Color32(1, 0, 0); break;
        default: break;
      }
      b.SetPixel(x, y, c);
    }
  return b;
}

// The rectangles cover exactly the non-key pixels, each once, and keep the banded order a window
// region takes as it is.
void ExpectExactBandedCover(const Bitmap32& B, TColor32 Key, const std::vector<TRect>& Rects) {
  // Counts how many rectangles cover each pixel, to catch both overlaps (count 2) and gaps (count
  // 0).
  std::vector<int> covered(static_cast<std::size_t>(B.Width() * B.Height()), 0);
  for (const TRect& r : Rects) {
    ASSERT_FALSE(r.IsEmpty());
    ASSERT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= B.Width() && r.Bottom <= B.Height());
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) ++covered[static_cast<std::size_t>(y * B.Width() + x)];
  }
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) {
      // Only the low 24 colour bits are compared, so a key pixel counts as key whatever its alpha.
      const bool inside = (B.Pixel(x, y) & 0xFFFFFFu) != (Key & 0xFFFFFFu);
      EXPECT_EQ(covered[static_cast<std::size_t>(y * B.Width() + x)], inside ? 1 : 0) << "pixel " << x << "," << y;
    }
  // Rectangles in one band share Top and Bottom and must leave a gap between them, since touching
  // spans should have been merged into one. A new band must start at or below the previous one's
  // bottom.
  for (std::size_t i = 1; i < Rects.size(); ++i) {
    const TRect& a = Rects[i - 1];
    const TRect& b = Rects[i];
    if (a.Top == b.Top) {
      EXPECT_EQ(a.Bottom, b.Bottom) << "a band has one height";
      EXPECT_LT(a.Right, b.Left) << "left to right, never touching";
    } else {
      EXPECT_LE(a.Bottom, b.Top) << "bands top to bottom";
    }
  }
}

TEST(SkinRegion, CoversExactlyTheNonKeyPixelsInBands) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Rows;
    TColor32 Key;
    // For example, "black corners" gives one rectangle for row 0, one for rows 1 and 2 merged
    // because their spans are equal, and one for row 3: 3 in all.
    std::size_t Rects;  // how many rectangles the merged bands give
  };
  const std::vector<TCase> cases = {
      {"full", {"####", "####", "####"}, 0, 1},
      {"black corners", {".##.", "####", "####", ".##."}, 0, 3},
      {"hole", {"#####", "#...#", "#####"}, 0, 4},
      {"ragged", {"..###..#", "#.##....", "########", "........", "##.#.#.#"}, 0, 9},
      {"black without alpha is black", {"k#k", "###"}, 0, 2},
      {"almost black is skin", {"n.n"}, 0, 2},
      {"another key", {"m#m", "###", "m.m"}, Color32(255, 0, 255), 3},
      {"separated bands do not merge", {"##", "..", "##"}, 0, 2},
      {"all key", {"...", "..."}, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bitmap32 b = FromRows(c.Rows);
    const std::vector<TRect> rects = SkinRegionRects(b, c.Key);
    ExpectExactBandedCover(b, c.Key, rects);
    EXPECT_EQ(rects.size(), c.Rects);
  }
  // An empty bitmap, with the key left at its default, gives no rectangles.
  EXPECT_TRUE(SkinRegionRects(Bitmap32()).empty());
}

TEST(SkinRegion, BlackCornersAreCutAway) {
  // A 40 x 30 skin with 5 x 5 black corners: the region has the window less its four corners.
  Bitmap32 b(40, 30);
  b.Clear(Color32(90, 120, 60));
  // These rectangles are built from an origin and a 5 x 5 size. The corners split the skin into a
  // top strip between them, the 20 full rows merged into one band, and a bottom strip.
  for (const TRect& corner : {MakeRect(0, 0, 5, 5), MakeRect(35, 0, 5, 5), MakeRect(0, 25, 5, 5), MakeRect(35, 25, 5, 5)})
    b.FillRectS(corner, Color32(0, 0, 0));
  const std::vector<TRect> rects = SkinRegionRects(b);
  ExpectExactBandedCover(b, 0, rects);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0], (TRect{5, 0, 35, 5}));
  EXPECT_EQ(rects[1], (TRect{0, 5, 40, 25}));
  EXPECT_EQ(rects[2], (TRect{5, 25, 35, 30}));
}

// Lays out each pixel as blue, green, red, alpha bytes, the raw order SkinButtonPicture reads.
std::vector<std::uint8_t> RawOf(const std::vector<TColor32>& Pixels) {
  std::vector<std::uint8_t> raw;
  for (TColor32 p : Pixels) raw.insert(raw.end(), {BlueComponent(p), GreenComponent(p), RedComponent(p), AlphaComponent(p)});
  return raw;
}

TEST(SkinButtonPicture, FillsWhatTheBytesCoverAndLeavesTheRestTransparent) {
  const TColor32 a = Color32(10, 20, 30), b = Color32(40, 50, 60, 128), c = Color32(70, 80, 90);
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Raw;
    int W, H;
    std::vector<TColor32> Expected;  // row by row; empty: no picture
  };
  std::vector<std::uint8_t> oneAndAHalf = RawOf({a, b});
  // Six bytes hold one whole pixel and half of the next. The partial pixel is dropped and stays
  // transparent (0).
  oneAndAHalf.resize(6);
  std::vector<std::uint8_t> tooMany = RawOf({a, b, c, a, b, c});
  const std::vector<TCase> cases = {
      {"exact", RawOf({a, b, c, a}), 2, 2, {a, b, c, a}},
      {"short", RawOf({a, b, c}), 2, 2, {a, b, c, 0}},
      {"partial pixel", oneAndAHalf, 2, 1, {a, 0}},
      {"too many", tooMany, 2, 2, {a, b, c, a}},
      {"none", {}, 1, 2, {0, 0}},
      {"no alpha at all is opaque", RawOf({a & 0xFFFFFFu, c & 0xFFFFFFu}), 3, 1, {a, c, 0}},
      {"zero width", RawOf({a}), 0, 1, {}},
      {"negative height", RawOf({a}), 1, -1, {}},
      {"wider than any bitmap", RawOf({a}), kMaxBitmapSide + 1, 1, {}},
      {"more pixels than a button may have", RawOf({a}), 8192, 8192, {}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    // A non-positive size, a side over kMaxBitmapSide, or a pixel count over the button limit
    // yields an empty picture. Otherwise extra bytes are ignored and missing ones leave pixels at
    // 0.
    const Bitmap32 p = SkinButtonPicture(t.Raw, t.W, t.H);
    if (t.Expected.empty()) {
      EXPECT_TRUE(p.Empty());
      continue;
    }
    ASSERT_EQ(p.Width(), t.W);
    ASSERT_EQ(p.Height(), t.H);
    // The bits are compared row by row against Expected, so this checks the row order as well as
    // the values.
    for (int i = 0; i < t.W * t.H; ++i) EXPECT_EQ(p.Bits()[i], t.Expected[static_cast<std::size_t>(i)]) << i;
  }
}

}  // namespace
