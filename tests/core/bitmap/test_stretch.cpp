// Drawing a source rectangle into a destination rectangle of another size (nearest, bilinear, Lanczos).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>

#include "core/Bitmap32.h"
#include "core/Blend.h"
#include "core/Transform.h"

using namespace tessellon;

namespace {

// Each resampler in turn, for tests whose expectations must hold whichever one the source uses.
const TResampler AllResamplers[] = {TResampler::rsNearest, TResampler::rsBilinear, TResampler::rsLanczos};

// Fills every pixel with the next Mersenne Twister output, so equal seeds give equal bitmaps.
// Opaque ORs in alpha 255; otherwise alpha is random too and may be 0 or anything between.
Bitmap32 Noise(int W, int H, std::uint32_t Seed, bool Opaque) {
  Bitmap32 B(W, H);
  std::mt19937 Rng(Seed);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) B.SetPixel(X, Y, Opaque ? (Rng() | 0xFF000000u) : Rng());
  return B;
}

Bitmap32 Solid(int W, int H, TColor32 C) {
  Bitmap32 B(W, H);
  B.Clear(C);
  return B;
}

// Largest absolute difference over the four 8-bit channels, alpha included: 0xFF123456 against
// 0xFE123458 gives max(1, 0, 0, 2) = 2. Tests accept 1 where Lanczos may round differently.
int ChannelDistance(TColor32 A, TColor32 B) {
  int D = 0;
  for (int S : {24, 16, 8, 0}) D = std::max(D, std::abs(int((A >> S) & 255) - int((B >> S) & 255)));
  return D;
}

}  // namespace

// The destination rectangle is the same size as the 3 x 3 source rectangle {1, 0, 4, 3}, so every
// resampler must give the bits of the unscaled Draw at (2, 1).
TEST(BitmapStretch, SameSizeIsACopyWhateverTheResampler) {
  const Bitmap32 Src0 = Noise(5, 4, 1, false);
  for (TResampler R : AllResamplers) {
    Bitmap32 Src = Src0;
    Src.Resampler = R;
    Bitmap32 A = Noise(9, 7, 2, true), B = A;
    A.Draw(MakeRect(2, 1, 3, 3), {1, 0, 4, 3}, Src);
    B.Draw(2, 1, {1, 0, 4, 3}, Src);
    EXPECT_EQ(A, B) << int(R);
    // Noise gives translucent source alpha, yet the corner must hold the source pixel unchanged,
    // not a mix with the opaque background.
    EXPECT_EQ(A.Pixel(2, 1), Src.Pixel(1, 0));
  }
}

TEST(BitmapStretch, NearestMapsPixelCentres) {
  // No resampler is set, so these checks rely on the default one being nearest. Destination pixel
  // X samples source (X + 0.5) / 2: X = 3 gives 1.75, source pixel 1 = 3 / 2.
  Bitmap32 Src = Noise(3, 2, 3, false);
  Bitmap32 Up(6, 4);
  Up.Draw(Up.BoundsRect(), Src.BoundsRect(), Src);
  for (int Y = 0; Y < 4; ++Y)
    for (int X = 0; X < 6; ++X) ASSERT_EQ(Up.Pixel(X, Y), Src.Pixel(X / 2, Y / 2));

  Bitmap32 Triple(9, 2);
  Triple.Draw(Triple.BoundsRect(), Src.BoundsRect(), Src);
  // Three destination columns per source column: X = 5 samples 5.5 / 3 = 1.83, source column 1.
  for (int X = 0; X < 9; ++X) ASSERT_EQ(Triple.Pixel(X, 1), Src.Pixel(X / 3, 1));

  // Halving takes the pixel under each destination centre: source 2j + 1.
  Bitmap32 Big = Noise(8, 6, 4, true), Half(4, 3);
  Half.Draw(Half.BoundsRect(), Big.BoundsRect(), Big);
  for (int Y = 0; Y < 3; ++Y)
    for (int X = 0; X < 4; ++X) ASSERT_EQ(Half.Pixel(X, Y), Big.Pixel(2 * X + 1, 2 * Y + 1));
}

// Bilinear must reproduce a flat colour exactly, and Lanczos within 1 per channel. The translucent
// and nearly transparent colours check that alpha handling does not shift the colour channels. The
// sizes cover shrinking, enlarging and a 1 x 1 result.
TEST(BitmapStretch, ConstantImageStaysConstant) {
  const TColor32 Colours[] = {0xFF123456, 0x80A0B0C0, 0x01FFFFFF};
  const TPoint Sizes[] = {{19, 11}, {3, 2}, {5, 37}, {1, 1}, {70, 3}};
  for (TResampler R : {TResampler::rsBilinear, TResampler::rsLanczos})
    for (TColor32 C : Colours)
      for (const TPoint& S : Sizes) {
        Bitmap32 Src = Solid(7, 5, C);
        Src.Resampler = R;
        Bitmap32 Dst(S.X, S.Y);
        Dst.Draw(Dst.BoundsRect(), Src.BoundsRect(), Src);
        for (int Y = 0; Y < S.Y; ++Y)
          for (int X = 0; X < S.X; ++X) {
            if (R == TResampler::rsBilinear)
              ASSERT_EQ(Dst.Pixel(X, Y), C) << X << "," << Y;
            else
              ASSERT_LE(ChannelDistance(Dst.Pixel(X, Y), C), 1) << std::hex << Dst.Pixel(X, Y) << " " << C;
          }
      }
}

// Two source pixels over eight: destination j samples (j + 0.5) / 4 - 0.5, from -0.375 at j = 0 up
// to 1.375 at j = 7.
TEST(BitmapStretch, BilinearClampsAtTheEdges) {
  Bitmap32 Src(2, 1);
  Src.SetPixel(0, 0, 0xFF000000);
  Src.SetPixel(1, 0, 0xFFFFFFFF);
  Src.Resampler = TResampler::rsBilinear;
  Bitmap32 Dst(8, 1);
  Dst.Draw(Dst.BoundsRect(), Src.BoundsRect(), Src);
  // Centres of destination pixels 0 and 1 lie left of source pixel 0's centre: pure black.
  EXPECT_EQ(Dst.Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(Dst.Pixel(1, 0), 0xFF000000u);
  // Pixels 6 and 7 sample 1.125 and 1.375, past source pixel 1's centre, so they clamp to white.
  EXPECT_EQ(Dst.Pixel(6, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Dst.Pixel(7, 0), 0xFFFFFFFFu);
  // Pixel 2 samples 0.125, weight 32/256: 255 * 32 / 256 = 31.875 rounds to 0x20. Pixel 4 samples
  // 0.625, weight 160/256: 159.375 gives 0x9F.
  EXPECT_EQ(Dst.Pixel(2, 0), 0xFF202020u);  // 1/8 of the way
  EXPECT_EQ(Dst.Pixel(4, 0), 0xFF9F9F9Fu);  // 5/8 of the way
  // The blue channel never falls from left to right.
  for (int X = 1; X < 8; ++X) EXPECT_GE(Dst.Pixel(X, 0) & 255, Dst.Pixel(X - 1, 0) & 255);
}

// Two pixels over four: destination j samples (j + 0.5) / 2 - 0.5, so pixel 1 sits at 0.25 and
// pixel 2 at 0.75. Pixel 3 sits at 1.25 and clamps to the transparent pixel.
TEST(BitmapStretch, BilinearDoesNotDarkenTransparentEdges) {
  // A red pixel next to transparent black: the mix stays red, only its alpha fades.
  Bitmap32 Src(2, 1);
  Src.SetPixel(0, 0, 0xFFFF0000);
  Src.SetPixel(1, 0, 0x00000000);
  Src.Resampler = TResampler::rsBilinear;
  Bitmap32 Dst(4, 1);
  Dst.Draw(Dst.BoundsRect(), Src.BoundsRect(), Src);
  // Alpha is 0.75 * 255 = 191.25, so 0xBF. Red stays 0xFF because the transparent pixel's colour
  // carries no weight; a plain per-channel mix would give red 0xBF as well.
  EXPECT_EQ(Dst.Pixel(1, 0), 0xBFFF0000u);  // 3/4 red, 1/4 transparent
  EXPECT_EQ(Dst.Pixel(2, 0), 0x40FF0000u);
  EXPECT_EQ(Dst.Pixel(3, 0), 0u);
}

// A green atlas with a red 4 x 4 square at (2, 2). Drawing only that square, enlarged or shrunk,
// must never pull green from outside it. Every tap therefore stays inside the source rectangle,
// not merely inside the bitmap.
TEST(BitmapStretch, SubRectangleDoesNotBleed) {
  Bitmap32 Atlas = Solid(8, 8, 0xFF00FF00);
  Atlas.FillRectS({2, 2, 6, 6}, 0xFFFF0000);
  for (TResampler R : AllResamplers) {
    Atlas.Resampler = R;
    for (const TPoint& S : {TPoint{13, 9}, TPoint{3, 2}}) {
      Bitmap32 Dst(S.X, S.Y);
      Dst.Draw(Dst.BoundsRect(), {2, 2, 6, 6}, Atlas);
      for (int Y = 0; Y < S.Y; ++Y)
        for (int X = 0; X < S.X; ++X) ASSERT_LE(ChannelDistance(Dst.Pixel(X, Y), 0xFFFF0000), 1) << int(R);
    }
  }
}

// Part is a 10 x 8 copy of the background seen through window W, and the same destination
// rectangle is drawn shifted by -W. A pixel must match the whole draw, so sample positions come
// from the unclipped rectangle rather than from the part left after clipping.
TEST(BitmapStretch, ClippedDestinationSamplesTheSamePositions) {
  // Drawn whole onto a large canvas, and through windows of a small one that cut the destination
  // rectangle at each edge: the pixels that are shown must be the same.
  const TRect DstRect = MakeRect(5, 4, 23, 17);
  const TPoint Windows[] = {{0, 0}, {20, 0}, {0, 14}, {20, 14}, {10, 8}, {-3, -3}, {25, 18}};
  for (TResampler R : AllResamplers)
    for (TDrawMode Mode : {TDrawMode::dmOpaque, TDrawMode::dmBlend}) {
      Bitmap32 Src = Noise(9, 7, 5, false);
      Src.Resampler = R;
      Src.DrawMode = Mode;
      Src.MasterAlpha = 200;
      const Bitmap32 Background = Noise(40, 30, 6, true);
      Bitmap32 Whole = Background;
      Whole.Draw(DstRect, {0, 0, 9, 7}, Src);
      for (const TPoint& W : Windows) {
        Bitmap32 Part(10, 8);
        for (int Y = 0; Y < 8; ++Y)
          for (int X = 0; X < 10; ++X) Part.SetPixel(X, Y, Background.PixelS(X + W.X, Y + W.Y));
        Part.Draw(DstRect.Offset(-W.X, -W.Y), {0, 0, 9, 7}, Src);
        for (int Y = 0; Y < 8; ++Y)
          for (int X = 0; X < 10; ++X)
            if (Whole.InBounds(X + W.X, Y + W.Y)) {
              ASSERT_EQ(Part.Pixel(X, Y), Whole.Pixel(X + W.X, Y + W.Y))
                  << "resampler " << int(R) << " window " << W.X << "," << W.Y << " at " << X << "," << Y;
            }
      }
    }
}

// The 8-wide source rectangle maps onto 16 columns, so destination x sees source x / 2 - 4. The
// left 8 columns, over source x < 0, must keep the blue background; the right 8 are red.
TEST(BitmapStretch, SourceRectanglePartlyOutsideDrawsOnlyWhatExists) {
  for (TResampler R : AllResamplers) {
    Bitmap32 Src = Solid(4, 4, 0xFFFF0000);
    Src.Resampler = R;
    Bitmap32 Dst = Solid(16, 8, 0xFF0000FF);
    Dst.Draw(Dst.BoundsRect(), {-4, 0, 4, 4}, Src);  // left half of the source rectangle is missing
    for (int Y = 0; Y < 8; ++Y)
      for (int X = 0; X < 16; ++X)
        ASSERT_LE(ChannelDistance(Dst.Pixel(X, Y), X < 8 ? 0xFF0000FF : 0xFFFF0000), 1) << X << " " << int(R);
  }
}

// A 3 x 2 source onto 6 x 4 with the default resampler, so destination (X, Y) holds source (X / 2,
// Y / 2). Blend mode mixes by source alpha and master alpha. Opaque mode copies at master alpha
// 255 and otherwise treats the source as opaque, forcing alpha to 255, before mixing by master
// alpha.
TEST(BitmapStretch, ModesAndMasterAlphaApplyToStretchedPixels) {
  const Bitmap32 Background = Noise(6, 4, 8, true);
  for (TDrawMode Mode : {TDrawMode::dmOpaque, TDrawMode::dmBlend})
    for (std::uint8_t M : {std::uint8_t(255), std::uint8_t(100)}) {
      Bitmap32 Src = Noise(3, 2, 7, false);
      Src.DrawMode = Mode;
      Src.MasterAlpha = M;
      Bitmap32 Dst = Background;
      Dst.Draw(Dst.BoundsRect(), Src.BoundsRect(), Src);
      for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 6; ++X) {
          const TColor32 S = Src.Pixel(X / 2, Y / 2), D = Background.Pixel(X, Y);
          const TColor32 Want = Mode == TDrawMode::dmBlend ? BlendPixel(S, D, M)
                                : M == 255                 ? S
                                                           : BlendPixel(S | 0xFF000000u, D, M);
          ASSERT_EQ(Dst.Pixel(X, Y), Want);
        }
    }
}

// The destination spans 2e9 pixels for 3 source pixels, so the ten visible ones, near the centre,
// all sample about 1.5, inside source pixel 1.
TEST(BitmapStretch, HugeRectanglesStayExactAndCheap) {
  Bitmap32 Src = Noise(3, 3, 9, true);
  for (TResampler R : AllResamplers) {
    Src.Resampler = R;
    // A 2e9-pixel square centred on the bitmap: every visible pixel lies in source pixel (1, 1).
    Bitmap32 Dst(10, 10);
    Dst.Draw({-1000000000, -1000000000, 1000000000, 1000000000}, Src.BoundsRect(), Src);
    for (int Y = 0; Y < 10; ++Y)
      for (int X = 0; X < 10; ++X) ASSERT_LE(ChannelDistance(Dst.Pixel(X, Y), Src.Pixel(1, 1)), 1) << int(R);
    // The source rectangle almost all outside the source: only a sliver could show, here none.
    Bitmap32 Other = Solid(10, 10, 0xFF0000FF);
    // The source rectangle is 2^32 - 1 wide and high, beyond int. The real 3 x 3 pixels would
    // cover a tiny fraction of one destination pixel, and the background must stay untouched.
    Other.Draw(Other.BoundsRect(), {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Src);
    EXPECT_EQ(Other, Solid(10, 10, 0xFF0000FF));
    // Equal huge rectangles are a 1:1 copy that puts source (0, 0) on (0, 0).
    Other.Draw({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Src);
    EXPECT_EQ(Other.Pixel(2, 2), Src.Pixel(2, 2));
    EXPECT_EQ(Other.Pixel(3, 3), 0xFF0000FFu);
    // 3 columns spread over 2^32 - 1: every visible column shows the middle one.
    Other.Draw({INT_MIN, 0, INT_MAX, 10}, {0, 0, 3, 3}, Src);
    // Other resamplers only run the draw; exact rows are checked for nearest alone.
    if (R != TResampler::rsNearest) continue;
    for (int Y = 0; Y < 10; ++Y)
      for (int X = 0; X < 10; ++X) ASSERT_EQ(Other.Pixel(X, Y), Src.Pixel(1, (2 * Y + 1) * 3 / 20));
  }
}

// A step from 0x40 to 0xC0 in the middle of six pixels, enlarged to 24. Lo and Hi collect the blue
// channel's range for bilinear (k = 0) and Lanczos (k = 1).
TEST(BitmapStretch, LanczosRingsAtAStepWhereBilinearDoesNot) {
  Bitmap32 Src(6, 1);
  for (int X = 0; X < 6; ++X) Src.SetPixel(X, 0, X < 3 ? 0xFF404040 : 0xFFC0C0C0);
  int Lo[2], Hi[2];
  for (int k = 0; k < 2; ++k) {
    Src.Resampler = k == 0 ? TResampler::rsBilinear : TResampler::rsLanczos;
    Bitmap32 Dst(24, 1);
    Dst.Draw(Dst.BoundsRect(), Src.BoundsRect(), Src);
    // Start at the opposite extremes so the first pixel sets both.
    Lo[k] = 255;
    Hi[k] = 0;
    for (int X = 0; X < 24; ++X) {
      Lo[k] = std::min(Lo[k], int(Dst.Pixel(X, 0) & 255));
      Hi[k] = std::max(Hi[k], int(Dst.Pixel(X, 0) & 255));
    }
    // Far from the step, both resamplers settle on the plateau values within 1.
    EXPECT_LE(std::abs(int(Dst.Pixel(0, 0) & 255) - 0x40), 1);
    EXPECT_LE(std::abs(int(Dst.Pixel(23, 0) & 255) - 0xC0), 1);
  }
  EXPECT_EQ(Lo[0], 0x40);
  EXPECT_EQ(Hi[0], 0xC0);
  EXPECT_LT(Lo[1], 0x40 - 3);  // the negative lobes of the kernel
  EXPECT_GT(Hi[1], 0xC0 + 3);
}

// Rebuilds each bilinear pixel from the formula and compares bit for bit. Kind 0 is opaque, kind 1
// has random alpha, and kind 2 has every alpha set to 0x80. The third case starts at (2, 1),
// exercising the clamp to a sub-rectangle.
TEST(BitmapStretch, BilinearMatchesTheDocumentedMixPerPixel) {
  // Destination pixel j of a DN run over a SN run samples source index (j + 0.5) * SN / DN - 0.5,
  // in 1/256 steps rounded down; the neighbours are clamped to the source rectangle. Opaque and
  // uniformly translucent pictures take a faster route that must give the same bits.
  struct Case {
    TRect SrcRect;
    int DW, DH;
  };
  const Case Cases[] = {{{0, 0, 7, 5}, 19, 11}, {{0, 0, 7, 5}, 3, 4}, {{2, 1, 9, 6}, 13, 13}, {{0, 0, 11, 9}, 22, 9}};
  for (int Kind = 0; Kind < 3; ++Kind)
    for (const Case& C : Cases) {
      Bitmap32 Src = Noise(11, 9, 40 + Kind, Kind == 0);
      if (Kind == 2)
        for (int Y = 0; Y < 9; ++Y)
          for (int X = 0; X < 11; ++X) Src.SetPixel(X, Y, (Src.Pixel(X, Y) & 0xFFFFFF) | 0x80000000u);
      Src.Resampler = TResampler::rsBilinear;
      Bitmap32 Dst(C.DW, C.DH);
      Dst.Draw(Dst.BoundsRect(), C.SrcRect, Src);
      auto Tap = [](int J, int S0, int SN, int DN, int& I0, int& I1, std::uint32_t& W) {
        const long long P = (long long)S0 * 256 + ((2LL * J + 1) * SN * 256) / (2LL * DN) - 128;
        const long long I = P >= 0 ? P / 256 : -((-P + 255) / 256);
        W = std::uint32_t(P - I * 256);
        I0 = int(std::clamp<long long>(I, S0, S0 + SN - 1));
        I1 = int(std::clamp<long long>(I + 1, S0, S0 + SN - 1));
      };
      for (int Y = 0; Y < C.DH; ++Y)
        for (int X = 0; X < C.DW; ++X) {
          int X0, X1, Y0, Y1;
          std::uint32_t WX, WY;
          Tap(X, C.SrcRect.Left, C.SrcRect.Width(), C.DW, X0, X1, WX);
          Tap(Y, C.SrcRect.Top, C.SrcRect.Height(), C.DH, Y0, Y1, WY);
          // The four neighbours are passed top-left, top-right, bottom-left, bottom-right, with
          // the horizontal weight then the vertical one.
          const TColor32 Want = BilinearMix(Src.Pixel(X0, Y0), Src.Pixel(X1, Y0), Src.Pixel(X0, Y1), Src.Pixel(X1, Y1), WX, WY);
          ASSERT_EQ(Dst.Pixel(X, Y), Want) << "kind " << Kind << " at " << X << "," << Y;
        }
    }
}

// The AVX2 Lanczos path gives the bits of the plain one: enlarging and shrinking, opaque and
// translucent sources (fully transparent pixels included), whole and partial rectangles.
TEST(BitmapStretch, LanczosPathsGiveTheSameBits) {
  // The comparison needs both paths, so it is skipped where AVX2 is missing.
  if (!HasAVX2()) GTEST_SKIP() << "no AVX2 on this processor";
  struct TCase {
    int SW, SH, DW, DH;
    bool Opaque;
  };
  const TCase Cases[] = {{64, 48, 100, 62, true}, {64, 48, 100, 62, false}, {97, 31, 23, 40, false},
                         {5, 3, 200, 7, false},   {300, 200, 41, 29, true}, {1, 9, 13, 2, false}};
  std::uint32_t Seed = 7;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.SW << "x" << C.SH << " -> " << C.DW << "x" << C.DH);
    Bitmap32 Src = Noise(C.SW, C.SH, ++Seed, C.Opaque);
    if (!C.Opaque)
      for (int X = 0; X < C.SW; X += 3) Src.SetPixel(X, C.SH / 2, Src.Pixel(X, C.SH / 2) & 0x00FFFFFFu);
    Src.Resampler = TResampler::rsLanczos;
    // The whole destination, then a rectangle cut off on the left and overhanging the bottom, so
    // the clipped start and end are checked.
    for (const TRect& R : {TRect{0, 0, C.DW, C.DH}, TRect{-3, 2, C.DW - 5, C.DH + 4}}) {
      Bitmap32 Fast = Noise(C.DW, C.DH, Seed + 100, true), Plain = Fast;
      Fast.Draw(R, Src.BoundsRect(), Src);
      // SetLanczosAVX2 returns the previous setting. It is restored before the comparison, so a
      // failing ASSERT leaves the switch as it was for later tests.
      const bool Was = SetLanczosAVX2(false);
      Plain.Draw(R, Src.BoundsRect(), Src);
      SetLanczosAVX2(Was);
      for (int Y = 0; Y < C.DH; ++Y)
        for (int X = 0; X < C.DW; ++X) ASSERT_EQ(Fast.Pixel(X, Y), Plain.Pixel(X, Y)) << X << "," << Y;
    }
  }
}
