// Rectangles and 1:1 bitmap drawing: clipping at every edge, draw modes and master alpha.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "core/Bitmap32.h"
#include "core/Blend.h"

using namespace tessellon;

namespace {

// Every pixel different, with a spread of alphas (0, 255 and in between).
Bitmap32 Distinct(int W, int H, std::uint32_t Seed) {
  Bitmap32 B(W, H);
  std::mt19937 Rng(Seed);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      // The alphas include 0, 1, 254 and 255, the edge cases of blending. A fixed seed makes equal
      // seeds build equal bitmaps.
      static const std::uint32_t Alphas[] = {0, 255, 128, 1, 254, 77};
      B.SetPixel(X, Y, (Alphas[Rng() % 6] << 24) | (Rng() & 0xFFFFFF));
    }
  return B;
}

// What one source pixel does to one destination pixel when Src is drawn.
TColor32 Expect(TColor32 S, TColor32 D, TDrawMode Mode, std::uint8_t M) {
  // Blend mode is source-over with master alpha.
  if (Mode == TDrawMode::dmBlend) return BlendPixel(S, D, M);
  // At full master, opaque mode copies the pixel unchanged, alpha included. Below full master, the
  // pixel is treated as fully opaque and faded in by the master alpha alone.
  return M == 255 ? S : BlendPixel(S | 0xFF000000u, D, M);
}

}  // namespace

TEST(BitmapRects, FillClipsAtEveryEdge) {
  // The rectangles stick out over each edge, cover everything, lie wholly outside, are empty
  // (2,2,2,4), are inverted (3,1,1,4) or reach the int limits, which must clip without overflow.
  const TRect Rects[] = {
      {-3, 1, 2, 3},   {1, -3, 3, 2},     {4, 1, 9, 3},       {1, 3, 3, 9},       {-5, -5, 20, 20},
      {-9, -9, -1, 2}, {6, 0, 10, 5},     {0, 5, 6, 8},       {2, 2, 2, 4},       {3, 1, 1, 4},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MIN, 2, 1, 3}, {5, 4, INT_MAX, INT_MAX}};
  for (const TRect& R : Rects) {
    for (TDrawMode Mode : {TDrawMode::dmOpaque, TDrawMode::dmBlend}) {
      Bitmap32 B(6, 5);
      B.Clear(0xFF102030);
      const TColor32 C = 0x80F0E0D0;
      B.FillRect(R, C, Mode);
      for (int Y = 0; Y < 5; ++Y)
        for (int X = 0; X < 6; ++X) {
          // Pixels outside keep the background. Opaque mode stores C as is, its 0x80 alpha
          // included. Blend mode applies C once at full master.
          const TColor32 Want = !R.Contains(X, Y) ? 0xFF102030 : Mode == TDrawMode::dmOpaque ? C : BlendPixel(C, 0xFF102030);
          ASSERT_EQ(B.Pixel(X, Y), Want) << X << "," << Y << " rect " << R.Left << " " << R.Top << " " << R.Right
                                         << " " << R.Bottom << " mode " << int(Mode);
        }
    }
  }
}

TEST(BitmapRects, FrameIsTheOutlineBlendedOnce) {
  struct Case {
    TRect R;
    int Pixels;  // outline pixels inside the 8 x 6 bitmap
  };
  // The count is the outline inside the bitmap. For {1,1,5,4} it is 4 + 4 along top and bottom
  // plus 1 + 1 on the sides, giving 10. {-1,-1,9,7} gives 0 because its whole outline lies outside
  // the 8 x 6 bitmap.
  const Case Cases[] = {{{1, 1, 5, 4}, 10}, {{2, 2, 3, 3}, 1}, {{0, 2, 8, 3}, 8}, {{3, 0, 4, 6}, 6},
                        {{-2, -2, 3, 3}, 5}, {{6, 4, 12, 12}, 3}, {{-1, -1, 9, 7}, 0}, {{2, 2, 2, 5}, 0}};
  for (const Case& C : Cases) {
    Bitmap32 B(8, 6);
    B.Clear(0xFF000000);
    B.FrameRectTS(C.R, 0x80FFFFFF);
    // With half-transparent white, a corner drawn by both a horizontal and a vertical edge would
    // come out brighter than a single blend.
    const TColor32 Once = BlendPixel(0x80FFFFFF, 0xFF000000);
    int Count = 0;
    for (int Y = 0; Y < 6; ++Y)
      for (int X = 0; X < 8; ++X) {
        const bool OnOutline = C.R.Contains(X, Y) && (X == C.R.Left || X == C.R.Right - 1 || Y == C.R.Top ||
                                                      Y == C.R.Bottom - 1);
        ASSERT_EQ(B.Pixel(X, Y), OnOutline ? Once : 0xFF000000u) << X << "," << Y;
        Count += OnOutline;
      }
    EXPECT_EQ(Count, C.Pixels);
  }
}

TEST(BitmapRects, SetPixelTSBlendsAndIgnoresOutside) {
  Bitmap32 B(2, 2);
  B.Clear(0xFF0000FF);
  // Half red over opaque blue gives 0xFF80007F. The two calls that follow lie outside and must
  // change nothing.
  B.SetPixelTS(1, 0, 0x80FF0000);
  B.SetPixelTS(-1, 0, 0xFFFFFFFF);
  B.SetPixelTS(2, 1, 0xFFFFFFFF);
  EXPECT_EQ(B.Pixel(1, 0), 0xFF80007Fu);
  EXPECT_EQ(B.Pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(B.Pixel(1, 1), 0xFF0000FFu);
}

TEST(BitmapDraw, ClippedOnBothSidesInEveryMode) {
  const Bitmap32 SrcPixels = Distinct(5, 4, 1);
  const Bitmap32 DstPixels = Distinct(7, 6, 2);
  // The int limits check that the offset arithmetic cannot overflow.
  const TPoint Positions[] = {{1, 1}, {-2, 0}, {0, -3}, {4, 1}, {1, 4}, {-4, -3}, {5, 4},
                              {-5, 0}, {7, 0}, {0, 6}, {0, -4}, {INT_MIN, 0}, {INT_MAX, INT_MAX}};
  // The source rectangles may start before the source, run past it, miss it entirely or have zero
  // width.
  const TRect SrcRects[] = {SrcPixels.BoundsRect(), {1, 1, 4, 3}, {-2, -1, 3, 2}, {3, 2, 9, 9}, {-9, -9, -1, -1},
                            {2, 2, 2, 3}};
  const TDrawMode Modes[] = {TDrawMode::dmOpaque, TDrawMode::dmBlend};
  const std::uint8_t Masters[] = {255, 128, 1, 0};
  for (TDrawMode Mode : Modes)
    for (std::uint8_t M : Masters)
      for (const TRect& SR : SrcRects)
        for (const TPoint& P : Positions) {
          Bitmap32 Src = SrcPixels;
          Src.DrawMode = Mode;
          Src.MasterAlpha = M;
          Bitmap32 Dst = DstPixels;
          Dst.Draw(P.X, P.Y, SR, Src);
          for (int Y = 0; Y < Dst.Height(); ++Y)
            for (int X = 0; X < Dst.Width(); ++X) {
              // Source pixel landing here, if there is one.
              const long long SX = (long long)X - P.X + SR.Left, SY = (long long)Y - P.Y + SR.Top;
              // A pixel counts only where the source rectangle and the real source pixels overlap.
              // Parts of SR outside the source draw nothing but do not move the rest.
              const bool Covered = SX >= SR.Left && SX < SR.Right && SY >= SR.Top && SY < SR.Bottom &&
                                   SX >= 0 && SY >= 0 && SX < Src.Width() && SY < Src.Height();
              const TColor32 Want = Covered ? Expect(Src.Pixel(int(SX), int(SY)), DstPixels.Pixel(X, Y), Mode, M)
                                            : DstPixels.Pixel(X, Y);
              ASSERT_EQ(Dst.Pixel(X, Y), Want) << "at " << X << "," << Y << " pos " << P.X << "," << P.Y
                                              << " mode " << int(Mode) << " master " << int(M);
            }
        }
}

TEST(BitmapDraw, WholeBitmapAtAPointAndEqualRectangles) {
  Bitmap32 Src = Distinct(3, 2, 5);
  Src.DrawMode = TDrawMode::dmBlend;
  Bitmap32 A = Distinct(6, 6, 6), B = A;
  A.Draw(2, 3, Src);
  // The destination rectangle at (2,3) has exactly Src's 3 x 2 size, so this must match drawing at
  // a point.
  B.Draw(MakeRect(2, 3, 3, 2), Src.BoundsRect(), Src);
  EXPECT_EQ(A, B);
  // This shows the draw really changed pixels, so the equality above is not two untouched copies.
  EXPECT_NE(A, Distinct(6, 6, 6));
}

TEST(BitmapDraw, OntoItselfReadsTheOriginal) {
  Bitmap32 B = Distinct(6, 5, 9);
  const Bitmap32 Original = B;
  // Drawing a bitmap onto itself shifted by one pixel must read the pixels as they were before the
  // draw, not ones already overwritten.
  B.Draw(1, 1, B);
  Bitmap32 Expected = Original;
  Expected.Draw(1, 1, Original);
  EXPECT_EQ(B, Expected);
  // The plain copy of Original(0,0) shows that a fresh bitmap's default mode copies at full
  // master.
  EXPECT_EQ(B.Pixel(1, 1), Original.Pixel(0, 0));
  EXPECT_EQ(B.Pixel(5, 4), Original.Pixel(4, 3));
}

TEST(BitmapDraw, EmptyBitmapsAndRectanglesDrawNothing) {
  Bitmap32 Empty, Dst = Distinct(3, 3, 4);
  const Bitmap32 Before = Dst;
  Dst.Draw(0, 0, Empty);
  // An empty source rectangle, and below it an empty destination rectangle, leave Dst untouched.
  Dst.Draw(MakeRect(0, 0, 3, 3), {0, 0, 0, 0}, Distinct(2, 2, 1));
  Dst.Draw(MakeRect(0, 0, 0, 3), {0, 0, 2, 2}, Distinct(2, 2, 1));
  EXPECT_EQ(Dst, Before);
  // An empty bitmap as destination ignores drawing, filling and lines alike and stays empty.
  Empty.Draw(0, 0, Dst);  // nothing to draw on
  Empty.FillRectS({0, 0, 5, 5}, 0xFFFFFFFF);
  Empty.LineS(0, 0, 5, 5, 0xFFFFFFFF);
  EXPECT_TRUE(Empty.Empty());
}
