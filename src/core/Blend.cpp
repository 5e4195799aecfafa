/*
 * Lays source pixels over destination pixels a row at a time, using BlendPixel from the header as
 * the reference that every path must match bit for bit. BlendLine is the entry point: it returns
 * at once for master alpha 0, then picks the AVX2 loop when the processor reports AVX2 at run
 * time, else the SSE2 loop, else the scalar loop. The vector loops skip groups whose source is
 * wholly transparent and copy wholly opaque groups when master is 255. They use the
 * opaque-background arithmetic only when every destination pixel in the group is opaque, and send
 * all other groups to BlendPixel. BlendSpan and CombineLine fill temporary rows of at most 256
 * pixels and pass them through BlendLine, while HasTransparency and FlattenOnto work on whole
 * bitmaps.
 */
#include "core/Blend.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tessellon {

void BlendLineScalar(const TColor32* Src, TColor32* Dst, std::size_t Count, std::uint8_t Master) {
  // The reference loop; with Count 0 nothing is touched.
  for (std::size_t i = 0; i < Count; ++i) Dst[i] = BlendPixel(Src[i], Dst[i], Master);
}

#ifdef __SSE2__
namespace {

// Div255 on eight 16-bit lanes (inputs at most 255 * 255). (t * 257) >> 16 equals
// (t + (t >> 8)) >> 8 for every 16-bit t, so this is the same rounding as Div255.
inline __m128i Div255x8(__m128i X) {
  // Adding 128 first and keeping the high half of the product by 257 rounds to nearest. For
  // example, X = 65025 becomes 65153, then 65153 * 257 >> 16 = 255. The sum still fits an unsigned
  // 16-bit lane.
  return _mm_mulhi_epu16(_mm_add_epi16(X, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Four pixels over four opaque destination pixels. Red and blue are worked in the 16-bit lanes of
// P & 0x00FF00FF, green and alpha in those of P >> 8, each as Div255(Fc * Fa + Bc * (255 - Fa));
// the result's alpha is then set to 255.
template <bool kMaster>
inline __m128i Over4(__m128i S, __m128i D, __m128i M16) {
  const __m128i Low = _mm_set1_epi16(0x00FF);
  const __m128i SGA = _mm_srli_epi16(S, 8);
  // In each pixel, SGA holds G in its low 16-bit lane and A in its high lane. Picking lanes
  // 1,1,3,3 copies each pixel's alpha into both of its lanes.
  __m128i A = _mm_shufflehi_epi16(_mm_shufflelo_epi16(SGA, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
  // A product of at most 255 * 255 fits 16 bits, so the low half of mullo is exact and this equals
  // ScaleAlpha.
  if constexpr (kMaster) A = Div255x8(_mm_mullo_epi16(A, M16));
  // Since A is at most 255, XOR with 0x00FF gives 255 - A.
  const __m128i Inv = _mm_xor_si128(A, Low);
  // Each sum is at most 255 * 255. For example, Fc 200, Fa 128 and Bc 0 give 25600, which Div255
  // turns into 100.
  const __m128i RB = Div255x8(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(S, Low), A),
                                            _mm_mullo_epi16(_mm_and_si128(D, Low), Inv)));
  const __m128i GA = Div255x8(_mm_add_epi16(_mm_mullo_epi16(SGA, A), _mm_mullo_epi16(_mm_srli_epi16(D, 8), Inv)));
  // Whatever lands in the alpha byte is overwritten by the OR with 0xFF, giving Ra = 255 as the
  // reference does for an opaque B.
  return _mm_or_si128(_mm_or_si128(RB, _mm_slli_epi16(GA, 8)), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
}

// Unaligned loads and stores, so Src and Dst need no particular alignment.
inline __m128i Load(const TColor32* P) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(P)); }
inline void Store(TColor32* P, __m128i V) { _mm_storeu_si128(reinterpret_cast<__m128i*>(P), V); }

// kMaster: Master < 255 (then no source pixel can be laid over unchanged).
template <bool kMaster>
void BlendLoopSSE2(const TColor32* Src, TColor32* Dst, std::size_t Count, std::uint8_t Master) {
  const __m128i Zero = _mm_setzero_si128();
  const __m128i AlphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i M16 = _mm_set1_epi16(Master);
  // True only if all four 32-bit lanes match, that is, all 16 byte bits of the mask are set.
  auto AllEqual = [](__m128i X, __m128i Y) { return _mm_movemask_epi8(_mm_cmpeq_epi32(X, Y)) == 0xFFFF; };
  std::size_t i = 0;
  // Sixteen pixels per step: wholly transparent or wholly opaque groups (most of a sprite) skip the
  // arithmetic; a group with any destination alpha below 255 goes through the scalar reference,
  // which handles the general case.
  for (; i + 16 <= Count; i += 16) {
    const __m128i S0 = Load(Src + i), S1 = Load(Src + i + 4), S2 = Load(Src + i + 8), S3 = Load(Src + i + 12);
    // If the OR of sixteen alphas is zero, every Fa is 0, and BlendPixel would leave each
    // destination pixel as it is.
    if (AllEqual(_mm_and_si128(_mm_or_si128(_mm_or_si128(S0, S1), _mm_or_si128(S2, S3)), AlphaMask), Zero))
      continue;
    // If the AND of the alphas is 255, every Fa is 255 at master 255, so the result is the source
    // itself.
    if (!kMaster &&
        AllEqual(_mm_and_si128(_mm_and_si128(_mm_and_si128(S0, S1), _mm_and_si128(S2, S3)), AlphaMask), AlphaMask)) {
      Store(Dst + i, S0);
      Store(Dst + i + 4, S1);
      Store(Dst + i + 8, S2);
      Store(Dst + i + 12, S3);
      continue;
    }
    const __m128i D0 = Load(Dst + i), D1 = Load(Dst + i + 4), D2 = Load(Dst + i + 8), D3 = Load(Dst + i + 12);
    // A single destination pixel below full alpha sends all sixteen to the general formula.
    if (!AllEqual(_mm_and_si128(_mm_and_si128(_mm_and_si128(D0, D1), _mm_and_si128(D2, D3)), AlphaMask), AlphaMask)) {
      for (std::size_t k = i; k < i + 16; ++k) Dst[k] = BlendPixel(Src[k], Dst[k], Master);
      continue;
    }
    Store(Dst + i, Over4<kMaster>(S0, D0, M16));
    Store(Dst + i + 4, Over4<kMaster>(S1, D1, M16));
    Store(Dst + i + 8, Over4<kMaster>(S2, D2, M16));
    Store(Dst + i + 12, Over4<kMaster>(S3, D3, M16));
  }
  // The 4-pixel tail has no transparent or opaque shortcut. Over4 is still exact there: Fa = 0
  // gives Div255(Bc * 255) = Bc, and Fa = 255 gives Fc.
  for (; i + 4 <= Count; i += 4) {
    const __m128i S = Load(Src + i), D = Load(Dst + i);
    if (AllEqual(_mm_and_si128(D, AlphaMask), AlphaMask))
      Store(Dst + i, Over4<kMaster>(S, D, M16));
    else
      for (std::size_t k = i; k < i + 4; ++k) Dst[k] = BlendPixel(Src[k], Dst[k], Master);
  }
  // The last zero to three pixels.
  for (; i < Count; ++i) Dst[i] = BlendPixel(Src[i], Dst[i], Master);
}

}  // namespace

void BlendLineSSE2(const TColor32* Src, TColor32* Dst, std::size_t Count, std::uint8_t Master) {
  // The choice is made once per call, so the inner loops carry no test on Master.
  if (Master == 255)
    BlendLoopSSE2<false>(Src, Dst, Count, Master);
  else
    BlendLoopSSE2<true>(Src, Dst, Count, Master);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// This lets BlendLine compile its AVX2 branch only where this block exists.
#define TESSELLON_HAVE_AVX2_PATH 1
#include <immintrin.h>
namespace {

// These functions may use AVX2 instructions while the rest of the build does not. Callers must
// therefore check HasAVX2 before reaching them.
#define VN_AVX2 __attribute__((target("avx2")))

// The SSE2 arithmetic on eight pixels at a time; same lanes, same rounding.
VN_AVX2 inline __m256i Div255x16(__m256i X) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(X, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

template <bool kMaster>
VN_AVX2 inline __m256i Over8(__m256i S, __m256i D, __m256i M16) {
  const __m256i Low = _mm256_set1_epi16(0x00FF);
  const __m256i SGA = _mm256_srli_epi16(S, 8);
  // 256-bit shuffles act on each 128-bit half separately, exactly like two SSE2 registers.
  __m256i A = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(SGA, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
  if constexpr (kMaster) A = Div255x16(_mm256_mullo_epi16(A, M16));
  const __m256i Inv = _mm256_xor_si256(A, Low);
  const __m256i RB = Div255x16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(S, Low), A),
                                                _mm256_mullo_epi16(_mm256_and_si256(D, Low), Inv)));
  const __m256i GA =
      Div255x16(_mm256_add_epi16(_mm256_mullo_epi16(SGA, A), _mm256_mullo_epi16(_mm256_srli_epi16(D, 8), Inv)));
  return _mm256_or_si256(_mm256_or_si256(RB, _mm256_slli_epi16(GA, 8)),
                         _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

VN_AVX2 inline __m256i Load8(const TColor32* P) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P)); }
VN_AVX2 inline void Store8(TColor32* P, __m256i V) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(P), V); }
VN_AVX2 inline bool AllEqual8(__m256i X, __m256i Y) {
  // movemask returns an int, and all 32 bits set reads as -1.
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(X, Y)) == -1;
}

template <bool kMaster>
VN_AVX2 void BlendLoopAVX2(const TColor32* Src, TColor32* Dst, std::size_t Count, std::uint8_t Master) {
  const __m256i Zero = _mm256_setzero_si256();
  const __m256i AlphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i M16 = _mm256_set1_epi16(Master);
  std::size_t i = 0;
  // As the SSE2 loop: transparent or opaque groups skip the arithmetic, a destination that is not
  // wholly opaque goes through the reference.
  for (; i + 16 <= Count; i += 16) {
    const __m256i S0 = Load8(Src + i), S1 = Load8(Src + i + 8);
    // Sixteen pixels per step, held in two registers.
    if (AllEqual8(_mm256_and_si256(_mm256_or_si256(S0, S1), AlphaMask), Zero)) continue;
    if (!kMaster && AllEqual8(_mm256_and_si256(_mm256_and_si256(S0, S1), AlphaMask), AlphaMask)) {
      Store8(Dst + i, S0);
      Store8(Dst + i + 8, S1);
      continue;
    }
    const __m256i D0 = Load8(Dst + i), D1 = Load8(Dst + i + 8);
    if (!AllEqual8(_mm256_and_si256(_mm256_and_si256(D0, D1), AlphaMask), AlphaMask)) {
      for (std::size_t k = i; k < i + 16; ++k) Dst[k] = BlendPixel(Src[k], Dst[k], Master);
      continue;
    }
    Store8(Dst + i, Over8<kMaster>(S0, D0, M16));
    Store8(Dst + i + 8, Over8<kMaster>(S1, D1, M16));
  }
  // This is the 8-pixel tail; the same exactness argument as the SSE2 4-pixel tail applies.
  for (; i + 8 <= Count; i += 8) {
    const __m256i S = Load8(Src + i), D = Load8(Dst + i);
    if (AllEqual8(_mm256_and_si256(D, AlphaMask), AlphaMask))
      Store8(Dst + i, Over8<kMaster>(S, D, M16));
    else
      for (std::size_t k = i; k < i + 8; ++k) Dst[k] = BlendPixel(Src[k], Dst[k], Master);
  }
  for (; i < Count; ++i) Dst[i] = BlendPixel(Src[i], Dst[i], Master);
}

}  // namespace

bool HasAVX2() {
  // The CPU is queried only on the first call, and the function-local static is initialized once.
  static const bool Has = __builtin_cpu_supports("avx2");
  return Has;
}

void BlendLineAVX2(const TColor32* Src, TColor32* Dst, std::size_t Count, std::uint8_t Master) {
  if (Master == 255)
    BlendLoopAVX2<false>(Src, Dst, Count, Master);
  else
    BlendLoopAVX2<true>(Src, Dst, Count, Master);
}
#else
// On other processors BlendLineAVX2 does not exist, and this always answers false.
bool HasAVX2() { return false; }
#endif

void BlendLine(const TColor32* Src, TColor32* Dst, std::size_t Count, std::uint8_t Master) {
  // Master 0 makes every Fa 0, so Dst would be unchanged anyway.
  if (Master == 0) return;
#ifdef TESSELLON_HAVE_AVX2_PATH
  // Chosen at run time: the program is built for plain x86-64.
  if (HasAVX2()) {
    BlendLineAVX2(Src, Dst, Count, Master);
    return;
  }
#endif
#ifdef __SSE2__
  BlendLineSSE2(Src, Dst, Count, Master);
#else
  BlendLineScalar(Src, Dst, Count, Master);
#endif
}

void BlendSpan(TColor32 C, TColor32* Dst, std::size_t Count, std::uint8_t Master) {
  // The colour is the same for every pixel, so the scaled alpha is worked out once.
  const std::uint32_t Fa = ScaleAlpha(C >> 24, Master);
  if (Fa == 0) return;
  if (Fa == 255) {
    // Fa 255 means BlendPixel would return C for every pixel.
    std::fill(Dst, Dst + Count, C);
    return;
  }
  // Fa folded into the colour keeps the result identical to BlendPixel(C, Dst[i], Master).
  const TColor32 F = (C & 0x00FFFFFFu) | (Fa << 24);
  // One buffer is reused for every chunk and blended at master 255, because the alpha is already
  // scaled. For example, Count 600 runs as chunks of 256, 256 and 88.
  TColor32 Row[256];
  std::fill(Row, Row + 256, F);
  while (Count > 0) {
    const std::size_t N = std::min<std::size_t>(Count, 256);
    BlendLine(Row, Dst, N, 255);
    Dst += N;
    Count -= N;
  }
}

void CombineLine(const TColor32* Src, TColor32* Dst, std::size_t Count, TDrawMode Mode,
                 std::uint8_t Master) {
  if (Count == 0 || Master == 0) return;
  if (Mode == TDrawMode::dmBlend) {
    BlendLine(Src, Dst, Count, Master);
    return;
  }
  // Opaque mode at full master alpha is a plain copy that ignores source alpha.
  if (Master == 255) {
    std::memmove(Dst, Src, Count * sizeof(TColor32));
    return;
  }
  TColor32 Row[256];
  while (Count > 0) {
    const std::size_t N = std::min<std::size_t>(Count, 256);
    // Forcing source alpha to 255 makes Fa = Div255(255 * M) = M, the header's rule for dmOpaque
    // below 255.
    for (std::size_t k = 0; k < N; ++k) Row[k] = Src[k] | 0xFF000000u;
    BlendLine(Row, Dst, N, Master);
    Src += N;
    Dst += N;
    Count -= N;
  }
}

bool HasTransparency(const Bitmap32& Bitmap) {
  const TColor32* p = Bitmap.Bits();
  // Multiplying in size_t avoids int overflow for large pictures.
  const std::size_t n = static_cast<std::size_t>(Bitmap.Width()) * static_cast<std::size_t>(Bitmap.Height());
  for (std::size_t i = 0; i < n; ++i)
    if ((p[i] >> 24) != 0xFF) return true;
  return false;
}

Bitmap32 FlattenOnto(const Bitmap32& Bitmap, TColor32 Background) {
  Bitmap32 out(Bitmap.Width(), Bitmap.Height());
  const TColor32* s = Bitmap.Bits();
  TColor32* d = out.Bits();
  const std::size_t n = static_cast<std::size_t>(Bitmap.Width()) * static_cast<std::size_t>(Bitmap.Height());
  // Because the background is forced opaque, BlendPixel returns either F with alpha 255, the
  // opaque background, or the opaque formula. A fully transparent pixel takes the background
  // colour even if it carries colour bits.
  for (std::size_t i = 0; i < n; ++i) d[i] = BlendPixel(s[i], Background | 0xFF000000u) | 0xFF000000u;
  return out;
}

}  // namespace tessellon
