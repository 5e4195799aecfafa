// Bitmap32 drawing: rectangles, lines, bitmap onto bitmap (with stretching) and quarter turns.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/Bitmap32.h"
#include "core/Blend.h"
#include "core/Transform.h"

namespace tessellon {
namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
__extension__ typedef __int128 i128;

void FillSpan(TColor32* P, std::size_t N, TColor32 C, TDrawMode Mode) {
  if (Mode == TDrawMode::dmOpaque)
    std::fill(P, P + N, C);
  else
    BlendSpan(C, P, N, 255);
}

inline void Plot(TColor32& P, TColor32 C, TDrawMode Mode) {
  P = Mode == TDrawMode::dmOpaque ? C : BlendPixel(C, P, 255);
}

// A source rectangle drawn 1:1 with its top-left corner at (X, Y) of Dst, clipped on both sides.
void DrawUnscaled(Bitmap32& Dst, i64 X, i64 Y, const TRect& SrcRect, const Bitmap32& Src) {
  i64 SL = std::max<i64>(SrcRect.Left, 0), ST = std::max<i64>(SrcRect.Top, 0);
  i64 SR = std::min<i64>(SrcRect.Right, Src.Width()), SB = std::min<i64>(SrcRect.Bottom, Src.Height());
  if (SL >= SR || ST >= SB) return;
  i64 DL = X + (SL - SrcRect.Left), DT = Y + (ST - SrcRect.Top);
  i64 DR = DL + (SR - SL), DB = DT + (SB - ST);
  if (DL < 0) { SL -= DL; DL = 0; }
  if (DT < 0) { ST -= DT; DT = 0; }
  if (DR > Dst.Width()) DR = Dst.Width();
  if (DB > Dst.Height()) DB = Dst.Height();
  if (DL >= DR || DT >= DB) return;
  const std::size_t N = static_cast<std::size_t>(DR - DL);
  for (i64 Row = 0; Row < DB - DT; ++Row)
    CombineLine(Src.ScanLine(static_cast<int>(ST + Row)) + SL, Dst.ScanLine(static_cast<int>(DT + Row)) + DL,
                N, Src.DrawMode, Src.MasterAlpha);
}

// floor((2J + 1) * SN * 2^Bits / (2 DN)): the centre of destination pixel J of a DN-pixel run, in
// source units of a SN-pixel run, with Bits fraction bits. Exact for any int rectangles.
i64 MapCentre(i64 J, i64 SN, i64 DN, int Bits) {
  const i128 Num = (static_cast<i128>(2 * J + 1) * SN) << Bits;
  return static_cast<i64>(Num / (2 * static_cast<i128>(DN)));
}

// One axis of a stretch. Destination pixels [D0, D0 + DN) show source pixels [S0, S0 + SN), of which
// [V0, V1) exist. Drawn are the pixels inside [0, DSize) whose centre falls on an existing source pixel.
struct TAxis {
  i64 D0, DN, S0, SN, V0, V1;
  i64 Begin = 0, End = 0;
  i64 Nearest(i64 X) const { return S0 + MapCentre(X - D0, SN, DN, 0); }
  // Centre in source index space (pixel i spans [i, i+1), so its centre sample is at index i).
  double Centre(i64 X) const {
    return static_cast<double>(S0) + (static_cast<double>(X - D0) + 0.5) * static_cast<double>(SN) /
                                         static_cast<double>(DN) - 0.5;
  }
};

bool SetupAxis(TAxis& A, i64 DSize) {
  i64 Lo = std::max<i64>(A.D0, 0), Hi = std::min<i64>(A.D0 + A.DN, DSize);
  if (Lo >= Hi || A.V0 >= A.V1) return false;
  // Nearest() grows with X, so the drawn pixels are one run; find its ends by bisection.
  i64 L = Lo, R = Hi;
  while (L < R) {
    const i64 M = L + (R - L) / 2;
    if (A.Nearest(M) >= A.V0) R = M; else L = M + 1;
  }
  A.Begin = L;
  L = A.Begin;
  R = Hi;
  while (L < R) {
    const i64 M = L + (R - L) / 2;
    if (A.Nearest(M) >= A.V1) R = M; else L = M + 1;
  }
  A.End = L;
  return A.Begin < A.End;
}

// Bilinear taps of one axis: index of the two neighbours (clamped to the existing source) and the
// weight of the second one in 1/256.
struct TLinearTaps {
  std::vector<int> I0, I1;
  std::vector<std::uint32_t> W;
};

TLinearTaps LinearTaps(const TAxis& A) {
  TLinearTaps T;
  const std::size_t N = static_cast<std::size_t>(A.End - A.Begin);
  T.I0.resize(N);
  T.I1.resize(N);
  T.W.resize(N);
  for (std::size_t k = 0; k < N; ++k) {
    const i64 X = A.Begin + static_cast<i64>(k);
    const i64 P = A.S0 * 256 + MapCentre(X - A.D0, A.SN, A.DN, 8) - 128;
    const i64 I = P >> 8;
    T.I0[k] = static_cast<int>(std::clamp(I, A.V0, A.V1 - 1));
    T.I1[k] = static_cast<int>(std::clamp(I + 1, A.V0, A.V1 - 1));
    T.W[k] = static_cast<std::uint32_t>(P & 255);
  }
  return T;
}

std::vector<int> NearestTaps(const TAxis& A) {
  std::vector<int> T(static_cast<std::size_t>(A.End - A.Begin));
  for (std::size_t k = 0; k < T.size(); ++k) T[k] = static_cast<int>(A.Nearest(A.Begin + static_cast<i64>(k)));
  return T;
}

}  // namespace

// Bilinear mix of four pixels with weights WX, WY in 1/256 (of the right / lower neighbours). Colours
// are weighted by their alpha, so transparent neighbours do not darken the edge of a sprite. Shared
// with the transformed draws (Transform.cpp).
TColor32 BilinearMix(TColor32 P00, TColor32 P01, TColor32 P10, TColor32 P11, std::uint32_t WX,
                     std::uint32_t WY) {
  const std::uint32_t W00 = (256 - WX) * (256 - WY), W01 = WX * (256 - WY), W10 = (256 - WX) * WY,
                      W11 = WX * WY;
  const std::uint32_t A00 = P00 >> 24, A01 = P01 >> 24, A10 = P10 >> 24, A11 = P11 >> 24;
  if (A00 == A01 && A00 == A10 && A00 == A11) {
    // Equal alphas cancel out of the weighted mean: the same result as below, cheaper.
    if (A00 == 0) return 0;
    auto Ch = [&](int S) {
      return ((((P00 >> S) & 255) * W00 + ((P01 >> S) & 255) * W01 + ((P10 >> S) & 255) * W10 +
               ((P11 >> S) & 255) * W11 + 32768) >> 16) << S;
    };
    return (A00 << 24) | Ch(16) | Ch(8) | Ch(0);
  }
  const u64 V00 = u64(W00) * A00, V01 = u64(W01) * A01, V10 = u64(W10) * A10, V11 = u64(W11) * A11;
  const u64 A = V00 + V01 + V10 + V11;
  const u64 Ra = (A + 32768) >> 16;
  if (Ra == 0) return 0;
  auto Ch = [&](int S) {
    const u64 N = V00 * ((P00 >> S) & 255) + V01 * ((P01 >> S) & 255) + V10 * ((P10 >> S) & 255) +
                  V11 * ((P11 >> S) & 255);
    return static_cast<TColor32>((N + A / 2) / A) << S;
  };
  return static_cast<TColor32>(Ra << 24) | Ch(16) | Ch(8) | Ch(0);
}

namespace {

#ifdef __SSE2__
// Bilinear stretch of a source region whose pixels all have the same, non-zero alpha (pictures are
// opaque): BilinearMix then reduces to (sum of w * c + 32768) >> 16 with w = (256 - wx or wx) *
// (256 - wy or wy), which is computed here exactly, in two passes: the two source rows mixed along
// y into 16-bit channels (at most 255 * 256), then each destination pixel along x in 32 bits.
// Same bits as BilinearMix. Returns false (nothing drawn) when the alphas differ.
bool StretchBilinearUniformSSE2(Bitmap32& Dst, const Bitmap32& Src, const TAxis& AX, const TAxis& AY,
                                const TLinearTaps& TX, const TLinearTaps& TY) {
  const int CMin = *std::min_element(TX.I0.begin(), TX.I0.end());
  const int CMax = *std::max_element(TX.I1.begin(), TX.I1.end());
  const int RMin = *std::min_element(TY.I0.begin(), TY.I0.end());
  const int RMax = *std::max_element(TY.I1.begin(), TY.I1.end());
  const TColor32 Alpha = Src.Pixel(CMin, RMin) & 0xFF000000u;
  if (Alpha == 0) return false;
  for (int Y = RMin; Y <= RMax; ++Y) {
    const TColor32* S = Src.ScanLine(Y);
    for (int X = CMin; X <= CMax; ++X)
      if ((S[X] & 0xFF000000u) != Alpha) return false;
  }
  const std::size_t NC = static_cast<std::size_t>(CMax - CMin + 1);
  const std::size_t NX = TX.W.size();
  std::vector<std::uint16_t> Mid(NC * 4);  // four channels per source column
  std::vector<std::int16_t> WX(NX * 8);     // per destination pixel: 256 - wx four times, wx four times
  for (std::size_t k = 0; k < NX; ++k)
    for (std::size_t i = 0; i < 4; ++i) {
      WX[k * 8 + i] = static_cast<std::int16_t>(256 - TX.W[k]);
      WX[k * 8 + 4 + i] = static_cast<std::int16_t>(TX.W[k]);
    }
  std::vector<TColor32> Row(NX);
  const __m128i Zero = _mm_setzero_si128();
  const __m128i Half = _mm_set1_epi32(32768);
  for (std::size_t ky = 0; ky < TY.W.size(); ++ky) {
    const TColor32* S0 = Src.ScanLine(TY.I0[ky]) + CMin;
    const TColor32* S1 = Src.ScanLine(TY.I1[ky]) + CMin;
    const __m128i W1 = _mm_set1_epi16(static_cast<short>(TY.W[ky]));
    const __m128i W0 = _mm_set1_epi16(static_cast<short>(256 - TY.W[ky]));
    std::size_t c = 0;
    for (; c + 4 <= NC; c += 4) {
      const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S0 + c));
      const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S1 + c));
      const __m128i Lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(A, Zero), W0),
                                       _mm_mullo_epi16(_mm_unpacklo_epi8(B, Zero), W1));
      const __m128i Hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(A, Zero), W0),
                                       _mm_mullo_epi16(_mm_unpackhi_epi8(B, Zero), W1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Mid.data() + c * 4), Lo);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Mid.data() + c * 4 + 8), Hi);
    }
    for (; c < NC; ++c)
      for (int Ch = 0; Ch < 4; ++Ch)
        Mid[c * 4 + static_cast<std::size_t>(Ch)] = static_cast<std::uint16_t>(
            ((S0[c] >> (8 * Ch)) & 255) * (256 - TY.W[ky]) + ((S1[c] >> (8 * Ch)) & 255) * TY.W[ky]);
    for (std::size_t kx = 0; kx < NX; ++kx) {
      const __m128i V0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Mid.data() + std::size_t(TX.I0[kx] - CMin) * 4));
      const __m128i V1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Mid.data() + std::size_t(TX.I1[kx] - CMin) * 4));
      const __m128i V = _mm_unpacklo_epi64(V0, V1);
      const __m128i W = _mm_loadu_si128(reinterpret_cast<const __m128i*>(WX.data() + kx * 8));
      const __m128i PL = _mm_mullo_epi16(V, W), PH = _mm_mulhi_epu16(V, W);
      __m128i Sum = _mm_add_epi32(_mm_unpacklo_epi16(PL, PH), _mm_unpackhi_epi16(PL, PH));
      Sum = _mm_srli_epi32(_mm_add_epi32(Sum, Half), 16);
      const __m128i Packed = _mm_packs_epi32(Sum, Zero);
      Row[kx] = static_cast<TColor32>(_mm_cvtsi128_si32(_mm_packus_epi16(Packed, Zero)));
    }
    CombineLine(Row.data(), Dst.ScanLine(static_cast<int>(AY.Begin + i64(ky))) + AX.Begin, NX, Src.DrawMode,
                Src.MasterAlpha);
  }
  return true;
}
#endif

double LanczosKernel(double X) {
  X = std::fabs(X);
  if (X < 1e-12) return 1.0;
  if (X >= 3.0) return 0.0;
  const double Pi = 3.14159265358979323846;
  const double PX = Pi * X;
  return 3.0 * std::sin(PX) * std::sin(PX / 3.0) / (PX * PX);
}

// Lanczos taps of one axis: for each drawn pixel a run of source indices from First with weights
// summing to 1. Taps beyond the existing source are folded onto its edge pixel (clamp).
struct TLanczosTaps {
  std::vector<int> First, Count;
  std::vector<std::size_t> Offset;
  std::vector<double> W;
};

TLanczosTaps LanczosTaps(const TAxis& A) {
  TLanczosTaps T;
  // Shrinking widens the kernel so every source pixel counts; a kernel wider than the whole source
  // changes nothing more, so the width is capped there (this also bounds the work).
  const double Scale = std::clamp(static_cast<double>(A.SN) / static_cast<double>(A.DN), 1.0,
                                  std::max(1.0, static_cast<double>(A.V1 - A.V0)));
  const double Support = 3.0 * Scale;
  std::vector<double> Acc;
  for (i64 X = A.Begin; X < A.End; ++X) {
    const double U = A.Centre(X);
    const i64 First = static_cast<i64>(std::floor(U - Support)) + 1;
    const i64 Last = static_cast<i64>(std::ceil(U + Support)) - 1;
    const i64 Lo = std::clamp(First, A.V0, A.V1 - 1), Hi = std::clamp(Last, A.V0, A.V1 - 1);
    Acc.assign(static_cast<std::size_t>(Hi - Lo + 1), 0.0);
    double Sum = 0;
    for (i64 I = First; I <= Last; ++I) {
      const double W = LanczosKernel((static_cast<double>(I) - U) / Scale);
      Acc[static_cast<std::size_t>(std::clamp(I, Lo, Hi) - Lo)] += W;
      Sum += W;
    }
    if (std::fabs(Sum) < 1e-9) {  // cannot happen for this kernel; keeps a nearest sample if it did
      std::fill(Acc.begin(), Acc.end(), 0.0);
      Acc[static_cast<std::size_t>(std::clamp(A.Nearest(X), Lo, Hi) - Lo)] = 1.0;
      Sum = 1.0;
    }
    T.First.push_back(static_cast<int>(Lo));
    T.Count.push_back(static_cast<int>(Acc.size()));
    T.Offset.push_back(T.W.size());
    for (double W : Acc) T.W.push_back(W / Sum);
  }
  return T;
}

std::uint32_t ClampByte(double V) {
  if (!(V > 0)) return 0;
  if (V >= 255) return 255;
  return static_cast<std::uint32_t>(V + 0.5);
}

// Separable Lanczos in premultiplied doubles: per destination row, the source rows are mixed into one
// row, which is then mixed along x. Mid holds four doubles per source column: the weighted alpha and
// the alpha-weighted channels.
void MixRowScalar(double* Mid, const TColor32* S, int CMin, int CMax, double W) {
  double* M = Mid;
  for (int c = CMin; c <= CMax; ++c, M += 4) {
    const TColor32 P = S[c];
    const double WA = W * static_cast<double>(P >> 24);
    if (WA == 0) continue;
    M[0] += WA;
    M[1] += WA * static_cast<double>((P >> 16) & 255);
    M[2] += WA * static_cast<double>((P >> 8) & 255);
    M[3] += WA * static_cast<double>(P & 255);
  }
}

TColor32 Unpremultiply(double A, double R, double G, double B) {
  const std::uint32_t Ra = ClampByte(A);
  return Ra == 0 ? 0 : (Ra << 24) | (ClampByte(R / A) << 16) | (ClampByte(G / A) << 8) | ClampByte(B / A);
}

void MixColumnsScalar(const double* Mid, const TLanczosTaps& TX, int CMin, TColor32* Row) {
  for (std::size_t kx = 0; kx < TX.First.size(); ++kx) {
    double A = 0, R = 0, G = 0, B = 0;
    const double* M = Mid + static_cast<std::size_t>(TX.First[kx] - CMin) * 4;
    const double* W = TX.W.data() + TX.Offset[kx];
    for (int t = 0; t < TX.Count[kx]; ++t, M += 4) {
      A += W[t] * M[0];
      R += W[t] * M[1];
      G += W[t] * M[2];
      B += W[t] * M[3];
    }
    Row[kx] = Unpremultiply(A, R, G, B);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define TESSELLON_LANCZOS_AVX2 1
// The same arithmetic four lanes at a time, one pixel per vector (lanes B, G, R and the weight of
// alpha, so the order differs from the scalar Mid but each lane does the same multiplications and
// additions): the bits are those of the scalar path. No FMA, which would round differently.
__attribute__((target("avx2"))) void MixRowAVX2(double* Mid, const TColor32* S, int CMin, int CMax, double W) {
  // A pixel of alpha 0 adds zeros, which leave every sum as it is: no test needed.
  const __m256d One = _mm256_set1_pd(1.0), WW = _mm256_set1_pd(W);
  double* M = Mid;
  for (int c = CMin; c <= CMax; ++c, M += 4) {
    const __m256d V = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(S[c]))));
    const __m256d WA = _mm256_mul_pd(WW, _mm256_permute4x64_pd(V, 0xFF));
    _mm256_storeu_pd(M, _mm256_add_pd(_mm256_loadu_pd(M), _mm256_mul_pd(WA, _mm256_blend_pd(V, One, 8))));
  }
}

__attribute__((target("avx2"))) inline __m256d SumTapsAVX2(const double* Mid, const TLanczosTaps& TX, int CMin,
                                                            std::size_t kx) {
  __m256d Acc = _mm256_setzero_pd();
  const double* M = Mid + static_cast<std::size_t>(TX.First[kx] - CMin) * 4;
  const double* W = TX.W.data() + TX.Offset[kx];
  for (int t = 0; t < TX.Count[kx]; ++t, M += 4)
    Acc = _mm256_add_pd(Acc, _mm256_mul_pd(_mm256_set1_pd(W[t]), _mm256_loadu_pd(M)));
  return Acc;
}

// Unpremultiplies as the scalar path does: each lane divided by alpha (one rounding, as there),
// alpha kept, then clamped to 0..255 (a NaN to 0) and rounded half up.
__attribute__((target("avx2"))) inline TColor32 UnpremultiplyAVX2(__m256d Acc) {
  const __m256d A = _mm256_permute4x64_pd(Acc, 0xFF);
  __m256d V = _mm256_blend_pd(_mm256_div_pd(Acc, A), Acc, 8);
  V = _mm256_min_pd(_mm256_max_pd(V, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
  const __m128i I = _mm256_cvttpd_epi32(_mm256_add_pd(V, _mm256_set1_pd(0.5)));
  const TColor32 P = static_cast<TColor32>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(I, I), I)));
  return (P >> 24) == 0 ? 0 : P;
}

__attribute__((target("avx2"))) void MixColumnsAVX2(const double* Mid, const TLanczosTaps& TX, int CMin,
                                                    TColor32* Row) {
  const std::size_t N = TX.First.size();
  for (std::size_t kx = 0; kx < N; kx += 2) {
    if (kx + 1 < N && TX.Count[kx] == TX.Count[kx + 1]) {
      // Two pixels with as many taps are summed side by side: two independent chains, each in the
      // same order as alone.
      __m256d A0 = _mm256_setzero_pd(), A1 = _mm256_setzero_pd();
      const double* M0 = Mid + static_cast<std::size_t>(TX.First[kx] - CMin) * 4;
      const double* M1 = Mid + static_cast<std::size_t>(TX.First[kx + 1] - CMin) * 4;
      const double* W0 = TX.W.data() + TX.Offset[kx];
      const double* W1 = TX.W.data() + TX.Offset[kx + 1];
      for (int t = 0; t < TX.Count[kx]; ++t, M0 += 4, M1 += 4) {
        A0 = _mm256_add_pd(A0, _mm256_mul_pd(_mm256_set1_pd(W0[t]), _mm256_loadu_pd(M0)));
        A1 = _mm256_add_pd(A1, _mm256_mul_pd(_mm256_set1_pd(W1[t]), _mm256_loadu_pd(M1)));
      }
      Row[kx] = UnpremultiplyAVX2(A0);
      Row[kx + 1] = UnpremultiplyAVX2(A1);
    } else {
      Row[kx] = UnpremultiplyAVX2(SumTapsAVX2(Mid, TX, CMin, kx));
      if (kx + 1 < N) Row[kx + 1] = UnpremultiplyAVX2(SumTapsAVX2(Mid, TX, CMin, kx + 1));
    }
  }
}

std::atomic<bool> gLanczosAVX2{true};
#endif

void StretchLanczos(Bitmap32& Dst, const Bitmap32& Src, const TAxis& AX, const TAxis& AY) {
  const TLanczosTaps TX = LanczosTaps(AX), TY = LanczosTaps(AY);
  int CMin = TX.First.front(), CMax = CMin;
  for (std::size_t k = 0; k < TX.First.size(); ++k) {
    CMin = std::min(CMin, TX.First[k]);
    CMax = std::max(CMax, TX.First[k] + TX.Count[k] - 1);
  }
  const std::size_t NX = TX.First.size();
  std::vector<double> Mid(static_cast<std::size_t>(CMax - CMin + 1) * 4);
  std::vector<TColor32> Row(NX);
  auto MixRow = MixRowScalar;
  auto MixColumns = MixColumnsScalar;
#ifdef TESSELLON_LANCZOS_AVX2
  if (gLanczosAVX2 && HasAVX2()) {
    MixRow = MixRowAVX2;
    MixColumns = MixColumnsAVX2;
  }
#endif
  for (std::size_t ky = 0; ky < TY.First.size(); ++ky) {
    std::fill(Mid.begin(), Mid.end(), 0.0);
    for (int t = 0; t < TY.Count[ky]; ++t)
      MixRow(Mid.data(), Src.ScanLine(TY.First[ky] + t), CMin, CMax, TY.W[TY.Offset[ky] + static_cast<std::size_t>(t)]);
    MixColumns(Mid.data(), TX, CMin, Row.data());
    CombineLine(Row.data(), Dst.ScanLine(static_cast<int>(AY.Begin + static_cast<i64>(ky))) + AX.Begin, NX,
                Src.DrawMode, Src.MasterAlpha);
  }
}

}  // namespace

void Bitmap32::Clear(TColor32 C) { std::fill(FBits.begin(), FBits.end(), C); }

void Bitmap32::FillRect(const TRect& R, TColor32 C, TDrawMode Mode) {
  const TRect Clip = IntersectRect(R, BoundsRect());
  if (Clip.IsEmpty()) return;
  for (int Y = Clip.Top; Y < Clip.Bottom; ++Y)
    FillSpan(ScanLine(Y) + Clip.Left, static_cast<std::size_t>(Clip.Width()), C, Mode);
}

void Bitmap32::FrameRect(const TRect& R, TColor32 C, TDrawMode Mode) {
  if (R.IsEmpty()) return;
  const i64 W = i64(R.Right) - R.Left, H = i64(R.Bottom) - R.Top;
  HorzLine(R.Left, R.Top, R.Right - 1, C, Mode);
  if (H > 1) HorzLine(R.Left, R.Bottom - 1, R.Right - 1, C, Mode);
  if (H > 2) {
    VertLine(R.Left, R.Top + 1, R.Bottom - 2, C, Mode);
    if (W > 1) VertLine(R.Right - 1, R.Top + 1, R.Bottom - 2, C, Mode);
  }
}

void Bitmap32::SetPixelTS(int X, int Y, TColor32 C) {
  if (InBounds(X, Y)) Plot(ScanLine(Y)[X], C, TDrawMode::dmBlend);
}

void Bitmap32::HorzLine(int X1, int Y, int X2, TColor32 C, TDrawMode Mode) {
  if (Y < 0 || Y >= FHeight) return;
  const int L = std::max(std::min(X1, X2), 0), R = std::min(std::max(X1, X2), FWidth - 1);
  if (L > R) return;
  FillSpan(ScanLine(Y) + L, static_cast<std::size_t>(R - L + 1), C, Mode);
}

void Bitmap32::VertLine(int X, int Y1, int Y2, TColor32 C, TDrawMode Mode) {
  if (X < 0 || X >= FWidth) return;
  const int T = std::max(std::min(Y1, Y2), 0), B = std::min(std::max(Y1, Y2), FHeight - 1);
  for (int Y = T; Y <= B; ++Y) Plot(ScanLine(Y)[X], C, Mode);
}

void Bitmap32::Line(int X1, int Y1, int X2, int Y2, TColor32 C, TDrawMode Mode, bool SkipLast) {
  if (Empty()) return;
  if (X1 == X2 && Y1 == Y2) {
    if (!SkipLast && InBounds(X1, Y1)) Plot(ScanLine(Y1)[X1], C, Mode);
    return;
  }
  if (Y1 == Y2) {
    HorzLine(X1, Y1, SkipLast ? (X2 > X1 ? X2 - 1 : X2 + 1) : X2, C, Mode);
    return;
  }
  if (X1 == X2) {
    VertLine(X1, Y1, SkipLast ? (Y2 > Y1 ? Y2 - 1 : Y2 + 1) : Y2, C, Mode);
    return;
  }
  const i64 DX = i64(X2) - X1, DY = i64(Y2) - Y1;
  const bool XMajor = std::llabs(DX) >= std::llabs(DY);
  // Walk the major axis; the minor offset after I steps is K(I) = round-half-up(I * Dn / Dm).
  const i64 M1 = XMajor ? X1 : Y1, N1 = XMajor ? Y1 : X1;
  const i64 Dm = std::llabs(XMajor ? DX : DY), Dn = std::llabs(XMajor ? DY : DX);
  const i64 Sm = (XMajor ? DX : DY) > 0 ? 1 : -1, Sn = (XMajor ? DY : DX) > 0 ? 1 : -1;
  const i64 MSize = XMajor ? FWidth : FHeight, NSize = XMajor ? FHeight : FWidth;
  auto K = [&](i64 I) {
    const u64 Q = u64(I) * u64(Dn);  // < 2^64: both factors are below 2^32
    return i64(Q / u64(Dm)) + (2 * (Q % u64(Dm)) >= u64(Dm) ? 1 : 0);
  };
  // Steps whose major coordinate is inside the bitmap.
  i64 ILo = 0, IHi = SkipLast ? Dm - 1 : Dm;
  if (Sm > 0) {
    ILo = std::max(ILo, -M1);
    IHi = std::min(IHi, MSize - 1 - M1);
  } else {
    ILo = std::max(ILo, M1 - (MSize - 1));
    IHi = std::min(IHi, M1);
  }
  if (ILo > IHi) return;
  // K grows with I, so the steps whose minor coordinate is inside form one run as well.
  const i64 KLo = Sn > 0 ? -N1 : N1 - (NSize - 1), KHi = Sn > 0 ? NSize - 1 - N1 : N1;
  i64 L = ILo, R = IHi + 1;
  while (L < R) {
    const i64 M = L + (R - L) / 2;
    if (K(M) >= KLo) R = M; else L = M + 1;
  }
  const i64 IFirst = L;
  L = IFirst;
  R = IHi + 1;
  while (L < R) {
    const i64 M = L + (R - L) / 2;
    if (K(M) > KHi) R = M; else L = M + 1;
  }
  const i64 ILast = L - 1;
  if (IFirst > ILast) return;
  const u64 Q = u64(IFirst) * u64(Dn);
  u64 Whole = Q / u64(Dm), Rem = Q % u64(Dm);
  for (i64 I = IFirst; I <= ILast; ++I) {
    const i64 Kv = i64(Whole) + (2 * Rem >= u64(Dm) ? 1 : 0);
    const i64 M = M1 + Sm * I, N = N1 + Sn * Kv;
    const int PX = static_cast<int>(XMajor ? M : N), PY = static_cast<int>(XMajor ? N : M);
    Plot(ScanLine(PY)[PX], C, Mode);
    Rem += u64(Dn);
    if (Rem >= u64(Dm)) {
      Rem -= u64(Dm);
      ++Whole;
    }
  }
}

void Bitmap32::Draw(int DstX, int DstY, const Bitmap32& Src) { Draw(DstX, DstY, Src.BoundsRect(), Src); }

void Bitmap32::Draw(int DstX, int DstY, const TRect& SrcRect, const Bitmap32& Src) {
  if (Empty() || Src.Empty() || SrcRect.IsEmpty()) return;
  if (&Src == this) {
    const Bitmap32 Copy(*this);
    DrawUnscaled(*this, DstX, DstY, SrcRect, Copy);
    return;
  }
  DrawUnscaled(*this, DstX, DstY, SrcRect, Src);
}

void Bitmap32::Draw(const TRect& DstRect, const TRect& SrcRect, const Bitmap32& Src) {
  if (Empty() || Src.Empty() || DstRect.IsEmpty() || SrcRect.IsEmpty()) return;
  if (&Src == this) {
    const Bitmap32 Copy(*this);
    Draw(DstRect, SrcRect, Copy);
    return;
  }
  TAxis AX{DstRect.Left, i64(DstRect.Right) - DstRect.Left, SrcRect.Left, i64(SrcRect.Right) - SrcRect.Left,
           std::max<i64>(SrcRect.Left, 0), std::min<i64>(SrcRect.Right, Src.Width())};
  TAxis AY{DstRect.Top, i64(DstRect.Bottom) - DstRect.Top, SrcRect.Top, i64(SrcRect.Bottom) - SrcRect.Top,
           std::max<i64>(SrcRect.Top, 0), std::min<i64>(SrcRect.Bottom, Src.Height())};
  if (AX.DN == AX.SN && AY.DN == AY.SN) {
    DrawUnscaled(*this, DstRect.Left, DstRect.Top, SrcRect, Src);
    return;
  }
  if (!SetupAxis(AX, FWidth) || !SetupAxis(AY, FHeight)) return;
  const std::size_t NX = static_cast<std::size_t>(AX.End - AX.Begin);
  std::vector<TColor32> Row(NX);
  switch (Src.Resampler) {
    case TResampler::rsNearest: {
      const std::vector<int> TX = NearestTaps(AX), TY = NearestTaps(AY);
      for (std::size_t ky = 0; ky < TY.size(); ++ky) {
        const TColor32* S = Src.ScanLine(TY[ky]);
        for (std::size_t kx = 0; kx < NX; ++kx) Row[kx] = S[TX[kx]];
        CombineLine(Row.data(), ScanLine(static_cast<int>(AY.Begin + i64(ky))) + AX.Begin, NX, Src.DrawMode,
                    Src.MasterAlpha);
      }
      break;
    }
    case TResampler::rsBilinear: {
      const TLinearTaps TX = LinearTaps(AX), TY = LinearTaps(AY);
#ifdef __SSE2__
      if (StretchBilinearUniformSSE2(*this, Src, AX, AY, TX, TY)) break;
#endif
      for (std::size_t ky = 0; ky < TY.W.size(); ++ky) {
        const TColor32* S0 = Src.ScanLine(TY.I0[ky]);
        const TColor32* S1 = Src.ScanLine(TY.I1[ky]);
        const std::uint32_t WY = TY.W[ky];
        for (std::size_t kx = 0; kx < NX; ++kx) {
          const int I0 = TX.I0[kx], I1 = TX.I1[kx];
          Row[kx] = BilinearMix(S0[I0], S0[I1], S1[I0], S1[I1], TX.W[kx], WY);
        }
        CombineLine(Row.data(), ScanLine(static_cast<int>(AY.Begin + i64(ky))) + AX.Begin, NX, Src.DrawMode,
                    Src.MasterAlpha);
      }
      break;
    }
    case TResampler::rsLanczos:
      StretchLanczos(*this, Src, AX, AY);
      break;
  }
}

bool SetLanczosAVX2(bool Allowed) {
#ifdef TESSELLON_LANCZOS_AVX2
  return gLanczosAVX2.exchange(Allowed);
#else
  (void)Allowed;
  return false;
#endif
}

void StretchCopy(Bitmap32& Dst, Bitmap32& Src, TResampler Resampler) {
  StretchCopy(Dst, Src, Src.BoundsRect(), Resampler);
}

void StretchCopy(Bitmap32& Dst, Bitmap32& Src, const TRect& Part, TResampler Resampler) {
  if (Dst.Empty() || Src.Empty()) return;
  struct TKeep {
    Bitmap32& B;
    TDrawMode Mode = B.DrawMode;
    std::uint8_t Alpha = B.MasterAlpha;
    TResampler Sampler = B.Resampler;
    ~TKeep() {
      B.DrawMode = Mode;
      B.MasterAlpha = Alpha;
      B.Resampler = Sampler;
    }
  } keep{Src};
  Src.DrawMode = TDrawMode::dmOpaque;
  Src.MasterAlpha = 255;
  Src.Resampler = Resampler;
  Dst.Draw(Dst.BoundsRect(), Part, Src);
}

}  // namespace tessellon
