// Even-odd polygon filling: shapes against a point-in-polygon reference, holes, self-intersection,
// shared edges, patterns with negative offsets, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/Bitmap32.h"
#include "core/Blend.h"
#include "core/Polygon.h"

using namespace tessellon;

namespace {

constexpr TColor32 kBack = 0xFF000000, kInk = 0xFFFFFFFF;

// Even-odd by casting a ray to the right from the point, over every polygon (the classic test).
bool InsideEvenOdd(const TPolyPolygon& Polys, double PX, double PY) {
  bool In = false;
  for (const TPolygon& P : Polys)
    for (std::size_t i = 0, j = P.size() - 1; i < P.size(); j = i++)
      if ((P[i].Y > PY) != (P[j].Y > PY) &&
          PX < (P[j].X - P[i].X) * (PY - P[i].Y) / (P[j].Y - P[i].Y) + P[i].X)
        In = !In;
  return In;
}

void ExpectMatchesReference(const TPolyPolygon& Polys, int W, int H, const char* What) {
  Bitmap32 B(W, H);
  B.Clear(kBack);
  FillPolyPolygon(B, Polys, kInk);
  int Filled = 0;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const bool In = InsideEvenOdd(Polys, X + 0.5, Y + 0.5);
      ASSERT_EQ(B.Pixel(X, Y), In ? kInk : kBack) << What << " at " << X << "," << Y;
      Filled += In;
    }
  EXPECT_GT(Filled, 0) << What;
}

TPolygon Box(double L, double T, double R, double B) { return {{L, T}, {R, T}, {R, B}, {L, B}}; }

Bitmap32 Numbered(int W, int H) {
  Bitmap32 B(W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) B.SetPixel(X, Y, Color32(std::uint8_t(40 * X + 1), std::uint8_t(90 * Y + 7), 200, std::uint8_t(100 + 50 * X)));
  return B;
}

}  // namespace

TEST(BitmapPolygon, RectangleFillsThePixelsWhoseCentresItHolds) {
  struct Case {
    TPolygon P;
    TRect Pixels;
  };
  const Case Cases[] = {{Box(1.5, 1.5, 4.5, 3.5), {1, 1, 4, 3}},  // centres on the edges: left/top in
                        {Box(2, 1, 5, 4), {2, 1, 5, 4}},
                        {Box(1.6, 1.4, 4.4, 3.6), {2, 1, 4, 4}},
                        {Box(-5, -5, 50, 50), {0, 0, 8, 6}},
                        {Box(6.5, 4.5, 20, 20), {6, 4, 8, 6}},
                        {Box(2.1, 1, 2.4, 5), {0, 0, 0, 0}}};  // thin: no centre inside
  for (const Case& C : Cases) {
    for (bool Reversed : {false, true}) {
      TPolygon P = C.P;
      if (Reversed) std::reverse(P.begin(), P.end());
      Bitmap32 Got(8, 6), Want(8, 6);
      Got.Clear(kBack);
      Want.Clear(kBack);
      FillPolygon(Got, P, kInk);
      Want.FillRectS(C.Pixels, kInk);
      EXPECT_EQ(Got, Want) << C.P[0].X << "," << C.P[0].Y;
    }
  }
}

TEST(BitmapPolygon, ShapesMatchTheEvenOddReference) {
  ExpectMatchesReference({{{2.3, 1.2}, {17.8, 6.1}, {6.4, 13.7}}}, 20, 15, "triangle");
  ExpectMatchesReference({Box(1, 1, 9, 9), Box(3, 3, 7, 7)}, 10, 10, "square with hole");
  TPolygon Hole = Box(3, 3, 7, 7);
  std::reverse(Hole.begin(), Hole.end());
  ExpectMatchesReference({Box(1, 1, 9, 9), Hole}, 10, 10, "hole wound the other way");
  TPolygon Star;
  for (int k = 0; k < 5; ++k) {
    const double A = -M_PI / 2 + k * 4 * M_PI / 5;  // every second point of a pentagon
    Star.push_back({15.1 + 13 * std::cos(A), 14.9 + 13 * std::sin(A)});
  }
  ExpectMatchesReference({Star}, 30, 30, "star");
  std::mt19937 Rng(21);
  std::uniform_real_distribution<double> Coord(-6, 26);
  for (int Round = 0; Round < 40; ++Round) {
    TPolyPolygon Polys(1 + Rng() % 3);
    for (TPolygon& P : Polys) {
      P.resize(3 + Rng() % 9);
      for (TFloatPoint& Q : P) Q = {Coord(Rng), Coord(Rng)};
    }
    ExpectMatchesReference(Polys, 20, 20, "random");
  }
}

TEST(BitmapPolygon, HoleAndStarCentreStayUntouched) {
  Bitmap32 B(10, 10);
  B.Clear(kBack);
  FillPolyPolygon(B, {Box(1, 1, 9, 9), Box(3, 3, 7, 7)}, kInk);
  EXPECT_EQ(B.Pixel(5, 5), kBack);
  EXPECT_EQ(B.Pixel(3, 3), kBack);
  EXPECT_EQ(B.Pixel(2, 2), kInk);
  EXPECT_EQ(B.Pixel(0, 0), kBack);

  TPolygon Star;
  for (int k = 0; k < 5; ++k) {
    const double A = -M_PI / 2 + k * 4 * M_PI / 5;
    Star.push_back({15 + 14 * std::cos(A), 15 + 14 * std::sin(A)});
  }
  Bitmap32 S(30, 30);
  S.Clear(kBack);
  FillPolygon(S, Star, kInk);
  EXPECT_EQ(S.Pixel(15, 15), kBack);  // the middle pentagon is crossed twice
  EXPECT_EQ(S.Pixel(14, 3), kInk);    // top arm
}

TEST(BitmapPolygon, NeighboursSharingAnEdgeFillEachPixelOnce) {
  // A square cut along its diagonal and across: half-transparent ink shows any double fill.
  const TColor32 Ink = 0x80FFFFFF;
  Bitmap32 B(12, 12);
  B.Clear(kBack);
  FillPolygon(B, {{1, 1}, {11, 1}, {11, 11}}, Ink);
  FillPolygon(B, {{1, 1}, {11, 11}, {1, 11}}, Ink);
  FillPolygon(B, {{1, 11}, {11, 11}, {11, 12}, {1, 12}}, Ink);
  Bitmap32 Want(12, 12);
  Want.Clear(kBack);
  Want.FillRectTS({1, 1, 11, 12}, Ink);
  EXPECT_EQ(B, Want);
}

TEST(BitmapPolygon, SolidFillBlendsWithMasterAlpha) {
  Bitmap32 B(6, 6);
  B.Clear(0xFF0000FF);
  FillPolygon(B, Box(0, 0, 3, 6), 0xFFFF0000, 128);
  FillPolygon(B, Box(3, 0, 6, 6), 0x80FF0000);
  EXPECT_EQ(B.Pixel(1, 1), BlendPixel(0xFFFF0000, 0xFF0000FF, 128));
  EXPECT_EQ(B.Pixel(4, 1), BlendPixel(0x80FF0000, 0xFF0000FF));
  FillPolygon(B, Box(0, 0, 6, 6), 0xFFFFFFFF, 0);
  EXPECT_EQ(B.Pixel(4, 1), BlendPixel(0x80FF0000, 0xFF0000FF));
}

TEST(BitmapPolygon, PatternRepeatsFromItsOriginAlsoForNegativeOffsets) {
  const Bitmap32 Pattern0 = Numbered(3, 2);
  const TPoint Origins[] = {{0, 0}, {-1, -5}, {4, 7}, {-100000, 3}, {INT32_MIN, INT32_MAX}};
  for (const TPoint& O : Origins)
    for (TDrawMode Mode : {TDrawMode::dmOpaque, TDrawMode::dmBlend}) {
      Bitmap32 Pattern = Pattern0;
      Pattern.DrawMode = Mode;
      Pattern.MasterAlpha = Mode == TDrawMode::dmBlend ? 200 : 255;
      Bitmap32 B(7, 5);
      B.Clear(0xFF204060);
      // The polygon reaches far into negative coordinates; only the bitmap's pixels are drawn.
      FillPolygonPattern(B, Box(-10, -10, 20, 20), Pattern, O);
      for (int Y = 0; Y < 5; ++Y)
        for (int X = 0; X < 7; ++X) {
          const long long PX = ((((long long)X - O.X) % 3) + 3) % 3, PY = ((((long long)Y - O.Y) % 2) + 2) % 2;
          const TColor32 P = Pattern.Pixel(int(PX), int(PY));
          ASSERT_EQ(B.Pixel(X, Y), Mode == TDrawMode::dmOpaque ? P : BlendPixel(P, 0xFF204060, 200))
              << X << "," << Y << " origin " << O.X << "," << O.Y;
        }
    }
  // Only the inside of the polygon takes the pattern.
  Bitmap32 B(7, 5);
  FillPolygonPattern(B, Box(2, 1, 4, 3), Pattern0, {-1, -5});
  EXPECT_EQ(B.Pixel(2, 1), Pattern0.Pixel(0, 0));
  EXPECT_EQ(B.Pixel(3, 2), Pattern0.Pixel(1, 1));
  EXPECT_EQ(B.Pixel(1, 1), 0u);
  EXPECT_EQ(B.Pixel(4, 2), 0u);
  FillPolygonPattern(B, Box(0, 0, 7, 5), Bitmap32());  // an empty pattern draws nothing
  EXPECT_EQ(B.Pixel(0, 0), 0u);
}

TEST(BitmapPolygon, DegenerateAndBadInputIsHarmless) {
  const double NaN = std::numeric_limits<double>::quiet_NaN(), Inf = std::numeric_limits<double>::infinity();
  const double Big = std::numeric_limits<double>::max();
  const TPolyPolygon Nothing[] = {
      {},
      {{}},
      {{{2, 2}}},
      {{{1, 1}, {8, 5}}},
      {{{1, 1}, {4, 4}, {7, 7}}},                 // collinear
      {{{3, 3}, {3, 3}, {3, 3}, {3, 3}}},         // one point
      {{{1, 1}, {9, 1}, {9, 1}, {1, 1}}},         // zero height
      {{{NaN, 1}, {9, 1}, {9, 9}}},
      {{{1, 1}, {9, Inf}, {9, 9}}},
      {{{1, 1}, {-Inf, 1}, {9, 9}}},
      {{{-Big, -Big}, {Big, -Big}, {Big, -Big / 2}}},  // far above
      {{{0, 1e300}, {1e300, 1e300}, {5, 2e300}}},       // far below
  };
  for (const TPolyPolygon& P : Nothing) {
    Bitmap32 B(10, 10);
    FillPolyPolygon(B, P, kInk);
    FillPolyPolygonPattern(B, P, Numbered(2, 2), {-3, -3});
    EXPECT_EQ(B, Bitmap32(10, 10));
  }
  // A broken polygon is left out; the rest of the set still fills.
  Bitmap32 A(10, 10), B(10, 10);
  FillPolyPolygon(A, {Box(2, 2, 6, 6)}, kInk);
  FillPolyPolygon(B, {Box(2, 2, 6, 6), {{NaN, NaN}, {1, 1}, {5, 9}}}, kInk);
  EXPECT_EQ(A, B);
  // Huge but finite coordinates: edges spanning nearly the whole double range stay exact enough.
  Bitmap32 All(10, 10);
  FillPolygon(All, {{-1e300, -1}, {1e300, -1}, {0, 1e300}}, kInk);
  Bitmap32 Full(10, 10);
  Full.Clear(kInk);
  EXPECT_EQ(All, Full);
  Bitmap32 Wide(10, 10);
  FillPolygon(Wide, {{-Big, -Big}, {Big, -Big}, {Big, Big}, {-Big, Big}}, kInk);
  FillPolygon(Wide, {{-Big, -Big}, {Big, Big}, {0, Big}}, 0x80FFFFFF);
  // No pixel may be left in between: every pixel is ink (or ink with the diagonal blended in).
  for (int Y = 0; Y < 10; ++Y)
    for (int X = 0; X < 10; ++X) ASSERT_EQ(AlphaComponent(Wide.Pixel(X, Y)), 255);
}

TEST(BitmapPolygon, SpansComeRowByRowInsideTheBitmap) {
  int LastY = -1, Count = 0;
  ForEachPolygonSpan(8, 6, {Box(-3, -2, 5, 4), Box(6.5, 2.5, 100, 100)}, [&](int Y, int X1, int X2) {
    EXPECT_GE(Y, LastY);
    EXPECT_TRUE(Y >= 0 && Y < 6 && X1 >= 0 && X1 < X2 && X2 <= 8) << Y << " " << X1 << " " << X2;
    LastY = Y;
    ++Count;
  });
  EXPECT_EQ(Count, 4 + 4);  // rows 0..3 of the first box, rows 2..5 of the second
  ForEachPolygonSpan(0, 5, {Box(0, 0, 5, 5)}, [&](int, int, int) { ADD_FAILURE(); });
}
