// Lines: which pixels, end points, exact clipping (also for huge coordinates) and blending.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Blend.h"

using namespace tessellon;

namespace {

constexpr TColor32 kInk = 0xFFFFFFFF;

std::vector<TPoint> SetPixels(const Bitmap32& B, TColor32 Background) {
  std::vector<TPoint> R;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X)
      if (B.Pixel(X, Y) != Background) R.push_back({X, Y});
  return R;
}

}  // namespace

TEST(BitmapLines, PixelsFollowTheIdealLineInEveryOctant) {
  struct Case {
    int X1, Y1, X2, Y2;
  };
  const Case Cases[] = {{2, 3, 17, 8},  {17, 8, 2, 3},  {2, 3, 7, 18},  {7, 18, 2, 3}, {15, 2, 3, 9},
                        {3, 9, 15, 2},  {10, 1, 6, 19}, {0, 0, 19, 19}, {19, 0, 0, 19}, {5, 5, 6, 15},
                        {1, 10, 18, 11}, {4, 4, 4, 4}};
  for (const Case& C : Cases) {
    for (bool SkipLast : {false, true}) {
      Bitmap32 B(20, 20);
      B.LineS(C.X1, C.Y1, C.X2, C.Y2, kInk, SkipLast);
      const std::vector<TPoint> Got = SetPixels(B, 0);
      const int DX = C.X2 - C.X1, DY = C.Y2 - C.Y1;
      const int Steps = std::max(std::abs(DX), std::abs(DY));
      ASSERT_EQ(int(Got.size()), Steps + 1 - (SkipLast ? 1 : 0)) << C.X1 << "," << C.Y1 << " " << C.X2 << "," << C.Y2;
      if (Steps == 0) continue;
      EXPECT_EQ(B.Pixel(C.X1, C.Y1), kInk);
      EXPECT_EQ(B.Pixel(C.X2, C.Y2), SkipLast ? 0u : kInk);
      // One pixel per step of the major axis, at most half a pixel from the ideal line.
      const bool XMajor = std::abs(DX) >= std::abs(DY);
      for (const TPoint& P : Got) {
        const double T = XMajor ? double(P.X - C.X1) / DX : double(P.Y - C.Y1) / DY;
        const double Ideal = XMajor ? C.Y1 + T * DY : C.X1 + T * DX;
        EXPECT_LE(std::fabs((XMajor ? P.Y : P.X) - Ideal), 0.5) << P.X << "," << P.Y;
      }
    }
  }
}

TEST(BitmapLines, ClippingKeepsTheSamePixels) {
  std::mt19937 Rng(5);
  for (int Round = 0; Round < 600; ++Round) {
    const int X1 = int(Rng() % 80) - 30, Y1 = int(Rng() % 80) - 30, X2 = int(Rng() % 80) - 30, Y2 = int(Rng() % 80) - 30;
    const bool SkipLast = Rng() % 2;
    const TDrawMode Mode = Rng() % 2 ? TDrawMode::dmBlend : TDrawMode::dmOpaque;
    Bitmap32 Big(80, 80), Small(12, 9);
    Big.Clear(0xFF000000);
    Small.Clear(0xFF000000);
    Big.Line(X1 + 30, Y1 + 30, X2 + 30, Y2 + 30, 0x80FFFFFF, Mode, SkipLast);
    Small.Line(X1, Y1, X2, Y2, 0x80FFFFFF, Mode, SkipLast);
    for (int Y = 0; Y < 9; ++Y)
      for (int X = 0; X < 12; ++X)
        ASSERT_EQ(Small.Pixel(X, Y), Big.Pixel(X + 30, Y + 30))
            << "line " << X1 << "," << Y1 << " - " << X2 << "," << Y2 << " at " << X << "," << Y;
  }
}

TEST(BitmapLines, HugeCoordinatesAreClippedExactly) {
  Bitmap32 B(10, 10);
  B.LineS(-1000000000, -1000000000, 1000000000, 1000000000, kInk);
  for (int Y = 0; Y < 10; ++Y)
    for (int X = 0; X < 10; ++X) ASSERT_EQ(B.Pixel(X, Y), X == Y ? kInk : 0u);

  B.Clear();
  B.LineS(INT_MAX, INT_MAX, INT_MIN, INT_MIN, kInk);
  for (int Y = 0; Y < 10; ++Y)
    for (int X = 0; X < 10; ++X) ASSERT_EQ(B.Pixel(X, Y), X == Y ? kInk : 0u);

  // Rising 9 rows over 2^32 - 1 columns: the visible part is at 4.5 + a little, rounded up to 5.
  B.Clear();
  B.LineS(INT_MIN, 0, INT_MAX, 9, kInk);
  for (int Y = 0; Y < 10; ++Y)
    for (int X = 0; X < 10; ++X) ASSERT_EQ(B.Pixel(X, Y), Y == 5 ? kInk : 0u);

  B.Clear();
  B.LineS(3, INT_MIN, 3, INT_MAX, kInk);
  B.LineS(INT_MIN, 7, INT_MAX, 7, kInk, true);
  for (int Y = 0; Y < 10; ++Y)
    for (int X = 0; X < 10; ++X) ASSERT_EQ(B.Pixel(X, Y), X == 3 || Y == 7 ? kInk : 0u);

  B.Clear();
  B.LineS(INT_MIN, INT_MIN, INT_MAX, INT_MIN + 5, kInk);  // entirely above
  B.LineS(-5, 20, 30, 12, kInk);                          // entirely below
  EXPECT_EQ(B, Bitmap32(10, 10));
}

TEST(BitmapLines, HorizontalAndVerticalInAnyOrderAndClipped) {
  Bitmap32 B(6, 5);
  B.HorzLineS(8, 2, -3, kInk);
  B.VertLineS(4, 7, -1, kInk);
  B.HorzLineS(1, -1, 3, kInk);  // rows and columns outside draw nothing
  B.VertLineS(6, 0, 4, kInk);
  for (int Y = 0; Y < 5; ++Y)
    for (int X = 0; X < 6; ++X) ASSERT_EQ(B.Pixel(X, Y), Y == 2 || X == 4 ? kInk : 0u) << X << "," << Y;
  // SkipLast on axis-parallel lines leaves out the end, whichever way they run.
  Bitmap32 C(6, 5);
  C.LineS(4, 1, 1, 1, kInk, true);
  C.LineS(0, 0, 0, 3, kInk, true);
  EXPECT_EQ(SetPixels(C, 0), (std::vector<TPoint>{{0, 0}, {0, 1}, {2, 1}, {3, 1}, {4, 1}, {0, 2}}));
}

TEST(BitmapLines, BlendedOntoOpaqueAndMergedOntoTransparent) {
  const TColor32 Ink = 0x80FF0000;
  // Over an opaque surface: source-over, every pixel touched once (steep, shallow and diagonal).
  for (const TRect& L : {TRect{1, 0, 4, 9}, TRect{0, 2, 9, 5}, TRect{0, 0, 8, 8}}) {
    Bitmap32 B(10, 10);
    B.Clear(0xFF0000FF);
    B.LineTS(L.Left, L.Top, L.Right, L.Bottom, Ink);
    for (const TPoint& P : SetPixels(B, 0xFF0000FF)) ASSERT_EQ(B.Pixel(P.X, P.Y), 0xFF80007Fu);
  }
  // Onto the transparent border of a sprite the colour keeps its strength; onto half-transparent
  // black the alphas combine.
  Bitmap32 Sprite(10, 3);
  Sprite.FillRectS({0, 2, 10, 3}, 0x80000000);
  Sprite.LineMS(0, 0, 9, 0, Ink);
  Sprite.LineMS(0, 2, 9, 2, Ink);
  EXPECT_EQ(Sprite.Pixel(4, 0), Ink);
  EXPECT_EQ(Sprite.Pixel(4, 1), 0u);
  EXPECT_EQ(Sprite.Pixel(4, 2), 0xC0AA0000u);
  EXPECT_EQ(Sprite.Pixel(4, 2), BlendPixel(Ink, 0x80000000));
  // A general (not axis-parallel) line merges the same way.
  Bitmap32 Clear(5, 5);
  Clear.LineMS(0, 0, 4, 2, Ink);
  for (const TPoint& P : SetPixels(Clear, 0)) EXPECT_EQ(Clear.Pixel(P.X, P.Y), Ink);
  EXPECT_EQ(SetPixels(Clear, 0).size(), 5u);
}
