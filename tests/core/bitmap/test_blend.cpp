// The blend arithmetic of core/Blend.h: exact rounding, the reference table, and every path (fast
// cases, SSE2, spans, draw modes) giving the same bits as the reference formula.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/Blend.h"

using namespace tessellon;

namespace {

// The general formula alone, written out without any fast case (apart from the documented Fa == 0).
TColor32 GeneralSourceOver(TColor32 F, TColor32 B, std::uint32_t M) {
  const std::uint32_t Fa = Div255((F >> 24) * M);
  if (Fa == 0) return B;
  const std::uint32_t Ba = B >> 24;
  const std::uint32_t Wb = Div255(Ba * (255 - Fa));
  const std::uint32_t Ra = Fa + Wb;
  if (Ra == 0) return 0;
  TColor32 R = Ra << 24;
  for (int S : {16, 8, 0}) {
    const std::uint32_t Fc = (F >> S) & 255, Bc = (B >> S) & 255;
    R |= ((Fc * Fa + Bc * Wb + Ra / 2) / Ra) << S;
  }
  return R;
}

std::uint32_t PickAlpha(std::mt19937& Rng) {
  static const std::uint32_t Special[] = {0, 1, 2, 127, 128, 254, 255};
  if (Rng() % 2) return Special[Rng() % 7];
  return Rng() & 255;
}

TColor32 RandomPixel(std::mt19937& Rng, std::uint32_t Alpha) { return (Alpha << 24) | (Rng() & 0xFFFFFF); }

}  // namespace

TEST(Blend, Div255IsExactRoundingOverTheWholeRange) {
  for (std::uint32_t X = 0; X <= 255 * 255; ++X)
    ASSERT_EQ(Div255(X), static_cast<std::uint32_t>(std::lround(X / 255.0))) << X;
}

TEST(Blend, ReferenceTable) {
  struct Case {
    TColor32 F, B;
    std::uint8_t M;
    TColor32 Expected;
  };
  const Case Cases[] = {
      {0x80FF0000, 0xFF0000FF, 255, 0xFF80007F},  // half red over opaque blue
      {0x00FFFFFF, 0x00123456, 255, 0x00123456},  // Fa = 0 keeps even a transparent background as is
      {0x00FFFFFF, 0xFF123456, 255, 0xFF123456},
      {0xFF123456, 0x80ABCDEF, 255, 0xFF123456},  // Fa = 255 is the source
      {0x80FF0000, 0x00000000, 255, 0x80FF0000},  // onto transparent: the source, not darkened
      {0x80FF0000, 0x00FFFFFF, 255, 0x80FF0000},  // colour of a transparent background does not leak
      {0x80FF0000, 0x800000FF, 255, 0xC0AA0055},  // merge of two half-transparent pixels
      {0xFF00FF00, 0xFF000000, 128, 0xFF008000},  // master alpha scales the source alpha
      {0xFF00FF00, 0xFF000000, 0, 0xFF000000},
      {0x01FFFFFF, 0xFF000000, 255, 0xFF010101},  // alpha 1 still counts
      {0xFEFFFFFF, 0xFF000000, 255, 0xFFFEFEFE},  // alpha 254 is not the source
      {0xFF808080, 0xFF000000, 254, 0xFF7F7F7F},  // Fa = 254: 128 * 254 / 255 = 127.498 -> 127
      {0x02FFFFFF, 0xFF000000, 128, 0xFF010101},  // Fa = round(2 * 128 / 255) = 1
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(BlendPixel(C.F, C.B, C.M), C.Expected)
        << std::hex << C.F << " over " << C.B << " master " << std::dec << int(C.M);
  }
}

TEST(Blend, FastCasesAreTheGeneralFormula) {
  // Every pair of alphas, with colours that reach both ends of the channel range.
  const std::uint32_t Colours[][2] = {{0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}, {0x123456, 0xFEDCBA}, {0x7F80FF, 0x01FE80}};
  for (std::uint32_t Fa = 0; Fa < 256; ++Fa)
    for (std::uint32_t Ba = 0; Ba < 256; ++Ba)
      for (const auto& C : Colours) {
        const TColor32 F = (Fa << 24) | C[0], B = (Ba << 24) | C[1];
        ASSERT_EQ(BlendPixel(F, B), GeneralSourceOver(F, B, 255)) << std::hex << F << " " << B;
      }
}

TEST(Blend, ReferenceIsCloseToTheRealValuedFormula) {
  std::mt19937 Rng(7);
  for (int i = 0; i < 200000; ++i) {
    const TColor32 F = RandomPixel(Rng, PickAlpha(Rng)), B = RandomPixel(Rng, PickAlpha(Rng));
    const std::uint8_t M = static_cast<std::uint8_t>(PickAlpha(Rng));
    const TColor32 R = BlendPixel(F, B, M);
    ASSERT_EQ(R, GeneralSourceOver(F, B, M));
    const double Fa = std::round((F >> 24) * M / 255.0) / 255.0, Ba = (B >> 24) / 255.0;
    if (Fa == 0) continue;
    const double Ra = Fa + Ba * (1 - Fa);
    ASSERT_NEAR(R >> 24, Ra * 255, 0.51);
    for (int S : {16, 8, 0}) {
      const double Fc = (F >> S) & 255, Bc = (B >> S) & 255;
      const double Expected = (Fc * Fa + Bc * Ba * (1 - Fa)) / Ra;
      // The background weight is rounded to whole 1/255 steps (at most half a step off), which moves
      // the result by at most half a step times |Fc - Bc| / Ra; then the result is rounded.
      const double Tolerance = 0.5 + 0.5 * std::fabs(Fc - Bc) / ((R >> 24) - 0.5) + 1e-9;
      ASSERT_NEAR((R >> S) & 255, Expected, Tolerance) << std::hex << F << " " << B << std::dec << " M " << int(M);
    }
  }
}

TEST(Blend, EveryLinePathMatchesThePixelFormula) {
  std::mt19937 Rng(11);
  const std::uint8_t Masters[] = {255, 254, 128, 1, 0, 77};
  for (int Round = 0; Round < 3000; ++Round) {
    const std::size_t N = Rng() % 70;
    const std::size_t Offset = Rng() % 4;  // unaligned starts
    // Runs of one kind (all transparent, all opaque, opaque background) reach the SIMD shortcuts.
    const int Kind = Round % 4;
    std::vector<TColor32> Src(N + Offset), Dst(N + Offset);
    for (std::size_t k = 0; k < Src.size(); ++k) {
      std::uint32_t Sa = PickAlpha(Rng), Da = Rng() % 8 == 0 ? PickAlpha(Rng) : 255;
      if (Kind == 1) Sa = 0;
      if (Kind == 2) Sa = 255;
      if (Kind == 3) Da = 255;
      Src[k] = RandomPixel(Rng, Sa);
      Dst[k] = RandomPixel(Rng, Da);
    }
    const std::uint8_t M = Masters[Round % 6];
    std::vector<TColor32> Expected(Dst);
    for (std::size_t k = Offset; k < Dst.size(); ++k) Expected[k] = BlendPixel(Src[k], Dst[k], M);

    std::vector<TColor32> D1(Dst);
    BlendLine(Src.data() + Offset, D1.data() + Offset, N, M);
    ASSERT_EQ(D1, Expected) << "BlendLine, round " << Round;
    std::vector<TColor32> D2(Dst);
    BlendLineScalar(Src.data() + Offset, D2.data() + Offset, N, M);
    ASSERT_EQ(D2, Expected) << "BlendLineScalar, round " << Round;
#ifdef __SSE2__
    std::vector<TColor32> D3(Dst);
    BlendLineSSE2(Src.data() + Offset, D3.data() + Offset, N, M);
    ASSERT_EQ(D3, Expected) << "BlendLineSSE2, round " << Round;
#endif
#if defined(__x86_64__) || defined(__i386__)
    if (HasAVX2()) {
      std::vector<TColor32> D6(Dst);
      BlendLineAVX2(Src.data() + Offset, D6.data() + Offset, N, M);
      ASSERT_EQ(D6, Expected) << "BlendLineAVX2, round " << Round;
    }
#endif
    // Blend mode of CombineLine is the same line; opaque mode at master alpha treats sources as opaque.
    std::vector<TColor32> D4(Dst);
    CombineLine(Src.data() + Offset, D4.data() + Offset, N, TDrawMode::dmBlend, M);
    ASSERT_EQ(D4, Expected);
    std::vector<TColor32> D5(Dst), Expected5(Dst);
    CombineLine(Src.data() + Offset, D5.data() + Offset, N, TDrawMode::dmOpaque, M);
    for (std::size_t k = Offset; k < Dst.size(); ++k)
      Expected5[k] = M == 255 ? Src[k] : BlendPixel(Src[k] | 0xFF000000u, Dst[k], M);
    ASSERT_EQ(D5, Expected5);
  }
}

TEST(Blend, SpanMatchesThePixelFormula) {
  std::mt19937 Rng(3);
  for (int Round = 0; Round < 500; ++Round) {
    const TColor32 C = RandomPixel(Rng, PickAlpha(Rng));
    const std::uint8_t M = static_cast<std::uint8_t>(PickAlpha(Rng));
    std::vector<TColor32> Dst(Rng() % 600);  // longer than the internal chunk
    for (TColor32& P : Dst) P = RandomPixel(Rng, Rng() % 4 ? 255 : PickAlpha(Rng));
    std::vector<TColor32> Expected(Dst);
    for (TColor32& P : Expected) P = BlendPixel(C, P, M);
    BlendSpan(C, Dst.data(), Dst.size(), M);
    ASSERT_EQ(Dst, Expected);
  }
}
