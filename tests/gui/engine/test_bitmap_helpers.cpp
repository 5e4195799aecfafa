#include <gtest/gtest.h>

#include "gui/uVnBitmapHelpers.h"

using namespace tessellon;

namespace {
Bitmap32 Make(int W, int H, std::initializer_list<TColor32> Pixels) {
  Bitmap32 b(W, H);
  std::copy(Pixels.begin(), Pixels.end(), b.Bits());
  return b;
}
std::vector<TColor32> PixelsOf(const Bitmap32& B) {
  return std::vector<TColor32>(B.Bits(), B.Bits() + static_cast<std::size_t>(B.Width()) * B.Height());
}
}  // namespace

TEST(BitmapHelpers, ClearColorComparesColourNotAlpha) {
  Bitmap32 b = Make(4, 1, {0xFFFF00FFu, 0x10FF00FFu, 0xFFFF00FEu, 0x00000000u});
  ClearColor(b, 0x00FF00FFu);
  EXPECT_EQ(PixelsOf(b), (std::vector<TColor32>{0, 0, 0xFFFF00FEu, 0}));
  Bitmap32 black = Make(3, 1, {0xFF000000u, 0x80000001u, 0x7F000000u});
  ClearColor(black, 0xFF000000u);
  EXPECT_EQ(PixelsOf(black), (std::vector<TColor32>{0, 0x80000001u, 0}));
}

TEST(BitmapHelpers, ToBitmap32MakesAnOpaqueCopyOrKeysOneColour) {
  const Bitmap32 source = Make(4, 1, {0x00123456u, 0x80FF00FFu, 0xFFFF00FFu, 0xFF000000u});
  Bitmap32 plain;
  ToBitmap32(source, plain, false, 0);
  EXPECT_EQ(PixelsOf(plain), (std::vector<TColor32>{0xFF123456u, 0xFFFF00FFu, 0xFFFF00FFu, 0xFF000000u}));
  EXPECT_EQ(plain.DrawMode, TDrawMode::dmBlend);

  Bitmap32 keyed;
  ToBitmap32(source, keyed, true, 0xFFFF00FFu);
  EXPECT_EQ(PixelsOf(keyed), (std::vector<TColor32>{0xFF123456u, 0, 0, 0xFF000000u}));

  // In place, keyed by black.
  Bitmap32 same = source;
  ToBitmap32(same, same, true, 0);
  EXPECT_EQ(PixelsOf(same), (std::vector<TColor32>{0xFF123456u, 0xFFFF00FFu, 0xFFFF00FFu, 0}));
}

TEST(BitmapHelpers, StretchBitmapKeysScalesAndKeepsTheTransparency) {
  TKeyedBitmap source;
  source.Image.SetSize(4, 4);
  source.Image.Clear(0xFF204060u);
  source.Image.FillRectS({0, 0, 2, 4}, 0xFFFF00FFu);  // left half in the key colour
  source.Transparent = true;
  source.TransparentColor = 0xFF00FFu;

  TKeyedBitmap dest;
  StretchBitmap(source, dest, 16, 8);
  ASSERT_EQ(dest.Image.Width(), 16);
  ASSERT_EQ(dest.Image.Height(), 8);
  EXPECT_TRUE(dest.Transparent);
  EXPECT_EQ(dest.TransparentColor, 0xFF00FFu);
  EXPECT_EQ(dest.Image.DrawMode, TDrawMode::dmBlend);
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(dest.Image.Pixel(0, y) >> 24, 0u) << y;       // keyed side
    EXPECT_EQ(dest.Image.Pixel(15, y), 0xFF204060u) << y;   // opaque side keeps its colour
  }
  // The key colour never survives the stretch.
  for (const TColor32 p : PixelsOf(dest.Image)) EXPECT_NE(p & 0xFFFFFFu, 0xFF00FFu);

  // Without the flag the key colour is an ordinary opaque colour.
  source.Transparent = false;
  StretchBitmap(source, dest, 8, 8);
  EXPECT_FALSE(dest.Transparent);
  EXPECT_EQ(dest.Image.Pixel(0, 0), 0xFFFF00FFu);

  StretchBitmap(source, dest, 0, 5);
  EXPECT_TRUE(dest.Image.Empty());
  // Into itself.
  StretchBitmap(source, source, 2, 2);
  EXPECT_EQ(source.Image.Width(), 2);
}

// Worked by hand: after the shadow is laid down, every black pixel takes round(sum / 9) of its
// eight neighbours' alphas as they are at that moment, walking row by row.
TEST(BitmapHelpers, HardDropShadow) {
  Bitmap32 source(2, 2);
  source.Clear(0xFFFF0000u);
  Bitmap32 dest;
  AddDropShadow(source, dest, false, 1, 0);
  const TColor32 R = 0xFFFF0000u;
  auto g = [](unsigned a) { return (TColor32(a) << 24) | 0x606060u; };
  // Before softening:  R R 0 / R R S / 0 S S  (S = 0x7F000000).
  // (2,0): 255+255+127 = 637 -> 71; (2,1): 255+71+255+127+127 = 835 -> 93;
  // (0,2): 637 -> 71; (1,2): 255+255+93+71+127 = 801 -> 89; (2,2): 255+93+89 = 437 -> 49.
  EXPECT_EQ(PixelsOf(dest), (std::vector<TColor32>{R, R, g(71), R, R, g(93), g(71), g(89), g(49)}));
  EXPECT_EQ(dest.DrawMode, TDrawMode::dmBlend);
}

TEST(BitmapHelpers, SoftDropShadowFollowsTheShape) {
  const TColor32 R = 0xFFFF0000u;
  const Bitmap32 source = Make(3, 1, {R, R, 0});
  Bitmap32 dest;
  AddDropShadow(source, dest, true, 1, 0);
  ASSERT_EQ(dest.Width(), 4);
  ASSERT_EQ(dest.Height(), 2);
  auto g = [](unsigned a) { return (TColor32(a) << 24) | 0x606060u; };
  // Before softening:  R R 0 0 / 0 S S 0.
  // (2,0): 255+127+127 = 509 -> 57; (3,0): 57+127 = 184 -> 20; (0,1): 637 -> 71;
  // (1,1): 255+255+57+71+127 = 765 -> 85; (2,1): 255+57+20+85 = 417 -> 46; (3,1): 57+20+46 = 123 -> 14.
  EXPECT_EQ(PixelsOf(dest), (std::vector<TColor32>{R, R, g(57), g(20), g(71), g(85), g(46), g(14)}));

  // A key colour other than black: its pixels are cleared before the shadow is made.
  const TColor32 M = 0xFFFF00FFu;
  const Bitmap32 keyed = Make(2, 1, {R, M});
  AddDropShadow(keyed, dest, true, 1, M);
  ASSERT_EQ(dest.Width(), 3);
  // Before softening: R 0 0 / 0 S 0.  (1,0): 255+127 = 382 -> 42; (2,0): 42+127 = 169 -> 19;
  // (0,1): 255+42+127 = 424 -> 47; (1,1): 255+42+19+47 = 363 -> 40; (2,1): 42+19+40 = 101 -> 11.
  EXPECT_EQ(PixelsOf(dest), (std::vector<TColor32>{R, g(42), g(19), g(47), g(40), g(11)}));
}

TEST(BitmapHelpers, DropShadowWithoutOffsetOrSource) {
  Bitmap32 dest;
  AddDropShadow(Bitmap32(), dest, true, 4, 0);
  EXPECT_EQ(dest.Width(), 4);
  EXPECT_EQ(dest.Height(), 4);
  // Nothing to cast a shadow: every pixel is softened to grey with alpha 0.
  for (const TColor32 p : PixelsOf(dest)) EXPECT_EQ(p, 0x00606060u);
  AddDropShadow(Bitmap32(3, 3), dest, false, -2, 0);
  EXPECT_EQ(dest.Width(), 3);
}

// Each pixel is its block's alpha-weighted mean: a transparent pixel lends no colour, only its
// share of the coverage; the last column and row are the shorter blocks that remain.
TEST(BitmapHelpers, ReduceBoxAveragesBlocksByTheirCoverage) {
  Bitmap32 b = Make(3, 3, {0xFFFF0000u, 0x00000000u, 0xFF00FF00u,  //
                           0x00000000u, 0x00000000u, 0x7F0000FFu,  //
                           0xFF000000u, 0xFFFFFFFFu, 0x00123456u});
  b.MasterAlpha = 77;
  b.DrawMode = TDrawMode::dmBlend;
  Bitmap32 r;
  ReduceBox(b, 2, r);
  ASSERT_EQ(r.Width(), 2);
  ASSERT_EQ(r.Height(), 2);
  EXPECT_EQ(r.MasterAlpha, 77);
  EXPECT_EQ(r.DrawMode, TDrawMode::dmBlend);
  EXPECT_EQ(PixelsOf(r), (std::vector<TColor32>{
                             0x40FF0000u,  // one opaque red among four
                             0xBF00AA55u,  // green (255) and blue (127) of two: weighted 2:1
                             0xFF808080u,  // black and white, the row below cut off
                             0x00000000u,  // nothing covers it
                         }));
  // Unreduced, only a pixel of no coverage changes: it keeps no colour.
  ReduceBox(b, 1, r);
  std::vector<TColor32> same = PixelsOf(b);
  same.back() = 0;
  EXPECT_EQ(PixelsOf(r), same);
  ReduceBox(Bitmap32(), 4, r);
  EXPECT_TRUE(r.Empty());
}
