/*
 * Routes pixel buffers by size and does exact quarter turns. Buffers under kHugeFrom come from the
 * arena while a scope is active on the thread, or the heap otherwise; larger ones are rounded up
 * to whole 2 MB huge pages and aligned to them. Release must get the same byte count that Allocate
 * got, because that count alone picks the path. TurnPixels and the Rotated forms share
 * TurnQuarter, which turns the pixels in tiles of 4 x 4 blocks.
 */
#include "core/Bitmap32.h"

#include <sys/mman.h>

#include <cstring>

#include "core/Arena.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tessellon {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Rounds up to a whole number of huge pages, e.g. 3 MB becomes 4 MB; aligned_alloc needs the size
// to be a multiple of the alignment.
std::size_t HugeRounded(std::size_t Bytes) { return (Bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

void* TPixelStorage::Allocate(std::size_t Bytes) {
  if (Bytes < kHugeFrom) {
    if (void* p = Arena::Allocate(Bytes)) return p;
    return ::operator new(Bytes);
  }
  const std::size_t size = HugeRounded(Bytes);
  void* p = std::aligned_alloc(kHugePage, size);
  if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(p, size, MADV_HUGEPAGE);  // a hint; without huge pages nothing changes
#endif
  return p;
}

void TPixelStorage::Release(void* P, std::size_t Bytes) {
  // A small buffer may be arena memory or heap memory, so the arena is asked first and the heap
  // frees whatever it declines.
  if (Bytes < kHugeFrom) {
    if (!Arena::Release(P)) ::operator delete(P);
    return;
  }
  std::free(P);
}

void Bitmap32::SetSize(int Width, int Height) {
  if (Width < 0 || Height < 0 || Width > kMaxBitmapSide || Height > kMaxBitmapSide)
    throw EImageError("Bitmap size " + std::to_string(Width) + " x " + std::to_string(Height) +
                      " is out of range");
  FWidth = Width;
  FHeight = Height;
  // Every pixel is reset to 0, old ones included, even when the size is unchanged.
  FBits.assign(static_cast<std::size_t>(Width) * Height, 0);
}

// Quarter turns copy in square tiles, so both the rows read and the rows written stay in cache;
// inside a tile, 4 x 4 blocks are turned in registers.
namespace {

constexpr int kTurnTile = 128;

// Src (W x H) into Dst (H x W): clockwise, source (x, y) goes to (H - 1 - y, x); otherwise to
// (y, W - 1 - x).
void TurnQuarter(const TColor32* Src, int W, int H, TColor32* Dst, bool Clockwise) {
  const auto At = [](int X, int Y, int Stride) { return static_cast<std::size_t>(Y) * Stride + X; };
  const auto Put = [&](int X, int Y, TColor32 C) {
    if (Clockwise)
      Dst[At(H - 1 - Y, X, H)] = C;
    else
      Dst[At(Y, W - 1 - X, H)] = C;
  };
  // Sides rounded down to multiples of 4, e.g. W = 10 gives W4 = 8; columns 8 and 9 are left to
  // the loops at the end.
  const int W4 = W & ~3, H4 = H & ~3;
  for (int Y0 = 0; Y0 < H4; Y0 += kTurnTile) {
    const int Y1 = std::min(Y0 + kTurnTile, H4);
    for (int X0 = 0; X0 < W4; X0 += kTurnTile) {
      const int X1 = std::min(X0 + kTurnTile, W4);
      for (int X = X0; X < X1; X += 4)
        for (int Y = Y0; Y < Y1; Y += 4) {
#ifdef __SSE2__
          __m128i R[4];
          for (int k = 0; k < 4; ++k)  // clockwise reads the rows bottom-up, so the columns come out reversed
            R[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + At(X, Clockwise ? Y + 3 - k : Y + k, W)));
          // The unpacks transpose the 4 x 4 block, so T[j] holds source column X + j, which
          // becomes one destination row of four pixels.
          const __m128i A = _mm_unpacklo_epi32(R[0], R[1]), B = _mm_unpacklo_epi32(R[2], R[3]);
          const __m128i C = _mm_unpackhi_epi32(R[0], R[1]), D = _mm_unpackhi_epi32(R[2], R[3]);
          const __m128i T[4] = {_mm_unpacklo_epi64(A, B), _mm_unpackhi_epi64(A, B), _mm_unpacklo_epi64(C, D),
                                _mm_unpackhi_epi64(C, D)};
          for (int j = 0; j < 4; ++j) {
            TColor32* Out = Clockwise ? Dst + At(H - 4 - Y, X + j, H) : Dst + At(Y, W - 1 - X - j, H);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), T[j]);
          }
#else
          for (int y = Y; y < Y + 4; ++y)
            for (int x = X; x < X + 4; ++x) Put(x, y, Src[At(x, y, W)]);
#endif
        }
    }
  }
  // The last columns and rows that do not fill a block.
  for (int Y = 0; Y < H; ++Y)
    for (int X = W4; X < W; ++X) Put(X, Y, Src[At(X, Y, W)]);
  // This loop stops at W4 because the corner past both W4 and H4 was already written by the loop
  // above.
  for (int Y = H4; Y < H; ++Y)
    for (int X = 0; X < W4; ++X) Put(X, Y, Src[At(X, Y, W)]);
}

}  // namespace

void TurnPixels(const TColor32* Src, int W, int H, TColor32* Dst, int Quarters) {
  if (W <= 0 || H <= 0) return;
  const std::size_t n = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
  // Negative counts work too: -1 & 3 is 3, a counterclockwise turn.
  switch (Quarters & 3) {
    case 0: std::memcpy(Dst, Src, n * sizeof(TColor32)); break;
    case 1: TurnQuarter(Src, W, H, Dst, true); break;
    // With unpadded top-down rows, a half turn is the whole pixel array reversed.
    case 2: std::reverse_copy(Src, Src + n, Dst); break;
    default: TurnQuarter(Src, W, H, Dst, false); break;
  }
}

Bitmap32 Bitmap32::Rotated90() const {
  // The sides are swapped, and TurnQuarter overwrites every zeroed pixel.
  Bitmap32 R(FHeight, FWidth);
  R.CopyDrawSettings(*this);
  TurnQuarter(FBits.data(), FWidth, FHeight, R.FBits.data(), true);
  return R;
}

Bitmap32 Bitmap32::Rotated270() const {
  Bitmap32 R(FHeight, FWidth);
  R.CopyDrawSettings(*this);
  TurnQuarter(FBits.data(), FWidth, FHeight, R.FBits.data(), false);
  return R;
}

Bitmap32 Bitmap32::Rotated180() const {
  Bitmap32 R(*this);
  R.Rotate180();
  return R;
}

// A quarter turn cannot be done in the same buffer, so a new bitmap is built; Rotated90 copies the
// draw settings, so they stay.
void Bitmap32::Rotate90() { *this = Rotated90(); }
void Bitmap32::Rotate180() { std::reverse(FBits.begin(), FBits.end()); }
void Bitmap32::Rotate270() { *this = Rotated270(); }

}  // namespace tessellon
