// Quarter turns, and drawing a bitmap turned by any angle (exact at multiples of 90 degrees).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/Bitmap32.h"
#include "core/Blend.h"
#include "core/Transform.h"

using namespace tessellon;

namespace {

// Distinct pixels; alpha never 0, so a draw onto transparent pixels reproduces them exactly.
Bitmap32 Numbered(int W, int H) {
  Bitmap32 B(W, H);
  std::mt19937 Rng(W * 1000 + H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) B.SetPixel(X, Y, ((1 + Rng() % 255) << 24) | (Rng() & 0xFFFFFF));
  return B;
}

}  // namespace

TEST(BitmapQuarterTurns, TurnClockwiseAndComposeToIdentity) {
  // Sizes across the copy tile (32) so partial tiles are covered.
  for (const TPoint& S : {TPoint{5, 3}, TPoint{1, 7}, TPoint{70, 33}, TPoint{32, 64}, TPoint{1, 1}}) {
    const Bitmap32 B = Numbered(S.X, S.Y);
    const Bitmap32 R90 = B.Rotated90(), R180 = B.Rotated180(), R270 = B.Rotated270();
    ASSERT_EQ(R90.Width(), S.Y);
    ASSERT_EQ(R90.Height(), S.X);
    for (int Y = 0; Y < S.Y; ++Y)
      for (int X = 0; X < S.X; ++X) {
        // Clockwise: the top-left corner goes to the top-right.
        ASSERT_EQ(R90.Pixel(S.Y - 1 - Y, X), B.Pixel(X, Y));
        ASSERT_EQ(R180.Pixel(S.X - 1 - X, S.Y - 1 - Y), B.Pixel(X, Y));
        ASSERT_EQ(R270.Pixel(Y, S.X - 1 - X), B.Pixel(X, Y));
      }
    Bitmap32 C = B;
    for (int k = 0; k < 4; ++k) C.Rotate90();
    EXPECT_EQ(C, B);
    C.Rotate90();
    C.Rotate270();
    EXPECT_EQ(C, B);
    C.Rotate180();
    EXPECT_EQ(C, R180);
    C.Rotate180();
    EXPECT_EQ(C, B);
    EXPECT_EQ(R90.Rotated90(), R180);
  }
}

TEST(BitmapQuarterTurns, KeepDrawingProperties) {
  Bitmap32 B = Numbered(3, 2);
  B.DrawMode = TDrawMode::dmBlend;
  B.MasterAlpha = 99;
  B.Resampler = TResampler::rsLanczos;
  B.Rotate90();
  const Bitmap32 R = B.Rotated270();
  for (const Bitmap32* P : {static_cast<const Bitmap32*>(&B), &R}) {
    EXPECT_EQ(P->DrawMode, TDrawMode::dmBlend);
    EXPECT_EQ(P->MasterAlpha, 99);
    EXPECT_EQ(P->Resampler, TResampler::rsLanczos);
  }
  Bitmap32 Empty;
  Empty.Rotate90();
  EXPECT_TRUE(Empty.Empty());
}

TEST(BitmapRotatedDraw, MultiplesOf90DegreesAreExact) {
  struct Case {
    double Angle;
    int Turns;  // clockwise quarter turns
  };
  const Case Cases[] = {{0, 0}, {90, 1}, {180, 2}, {270, 3}, {-90, 3}, {450, 1}, {-180, 2}, {720, 0}};
  for (const TPoint& S : {TPoint{5, 3}, TPoint{6, 4}, TPoint{7, 7}}) {
    const Bitmap32 Src = Numbered(S.X, S.Y);
    for (const Case& C : Cases) {
      Bitmap32 Want = Src;
      for (int k = 0; k < C.Turns; ++k) Want.Rotate90();
      Bitmap32 Got(Want.Width(), Want.Height());
      DrawRotated(Got, Src, C.Angle, {S.X / 2.0, S.Y / 2.0}, {Want.Width() / 2.0, Want.Height() / 2.0});
      EXPECT_EQ(Got, Want) << "angle " << C.Angle << " size " << S.X << "x" << S.Y;
    }
  }
}

TEST(BitmapRotatedDraw, QuarterTurnAboutAPointLandsWhereExpected) {
  // Turning a 4 x 2 strip by 90 degrees about its top-left corner, placed at (6, 1), puts it in
  // columns 4..5 and rows 1..4 (the top edge becomes the right edge).
  const Bitmap32 Src = Numbered(4, 2);
  Bitmap32 Dst(8, 6);
  Dst.Clear(0xFF000000);
  DrawRotated(Dst, Src, 90, {0, 0}, {6, 1});
  for (int Y = 0; Y < 6; ++Y)
    for (int X = 0; X < 8; ++X) {
      const bool Inside = X >= 4 && X < 6 && Y >= 1 && Y < 5;
      const TColor32 Want = Inside ? BlendPixel(Src.Pixel(Y - 1, 5 - X), 0xFF000000) : 0xFF000000;
      ASSERT_EQ(Dst.Pixel(X, Y), Want) << X << "," << Y;
    }
}

TEST(BitmapRotatedDraw, AnyAngleBlendsWithMasterAlphaAndClips) {
  Bitmap32 Src(9, 9);
  Src.Clear(0xFFFF0000);
  Src.MasterAlpha = 128;
  Src.DrawMode = TDrawMode::dmOpaque;  // turned draws always blend: the corners around stay
  Bitmap32 Dst(20, 20);
  Dst.Clear(0xFF0000FF);
  DrawRotated(Dst, Src, 45, {4.5, 4.5}, {10, 10});
  EXPECT_EQ(Dst.Pixel(10, 10), BlendPixel(0xFFFF0000, 0xFF0000FF, 128));
  EXPECT_EQ(Dst.Pixel(10, 5), BlendPixel(0xFFFF0000, 0xFF0000FF, 128));  // near the top tip of the diamond
  EXPECT_EQ(Dst.Pixel(5, 5), 0xFF0000FFu);  // a corner that the turned square leaves out
  EXPECT_EQ(Dst.Pixel(10, 1), 0xFF0000FFu);
  // Partly outside the destination: no crash, the visible part drawn.
  Bitmap32 Small(6, 6);
  DrawRotated(Small, Src, 30, {4.5, 4.5}, {0, 0});
  EXPECT_EQ(AlphaComponent(Small.Pixel(0, 0)), 128);
  EXPECT_EQ(Small.Pixel(5, 5), 0u);
}

TEST(BitmapRotatedDraw, NonFiniteInputDrawsNothing) {
  const Bitmap32 Src = Numbered(4, 4);
  const double NaN = std::numeric_limits<double>::quiet_NaN(), Inf = std::numeric_limits<double>::infinity();
  Bitmap32 Dst(8, 8);
  DrawRotated(Dst, Src, NaN, {2, 2}, {4, 4});
  DrawRotated(Dst, Src, Inf, {2, 2}, {4, 4});
  DrawRotated(Dst, Src, 30, {NaN, 2}, {4, 4});
  DrawRotated(Dst, Src, 30, {2, 2}, {4, Inf});
  DrawRotated(Dst, Src, 30, {2, 2}, {1e300, -1e300});
  TAffineTransform Flat;
  Flat.Scale(0, 1);
  DrawTransformed(Dst, Src, Flat);
  EXPECT_EQ(Dst, Bitmap32(8, 8));
}

TEST(BitmapTransform, InverseUndoesTheTransform) {
  TAffineTransform T;
  T.Translate(-3, 5);
  T.Rotate(33);
  T.Scale(2, 0.5);
  T.Translate(7, -1);
  TAffineTransform I;
  ASSERT_TRUE(T.Invert(I));
  for (const TFloatPoint& P : {TFloatPoint{0, 0}, TFloatPoint{10.5, -3.25}, TFloatPoint{-100, 42}}) {
    const TFloatPoint Q = I.Transform(T.Transform(P));
    EXPECT_NEAR(Q.X, P.X, 1e-9);
    EXPECT_NEAR(Q.Y, P.Y, 1e-9);
  }
  // A positive angle turns clockwise on the screen: the x axis goes down.
  TAffineTransform R;
  R.Rotate(90);
  EXPECT_EQ(R.Transform({1, 0}), (TFloatPoint{0, 1}));
}
