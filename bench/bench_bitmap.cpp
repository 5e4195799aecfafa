// Bitmap32 speed: sprite blending against plain memory copying, stretching and quarter turns.
// BM_Blend1080p should reach at least a third of BM_Memcpy1080p's bytes per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/Bitmap32.h"

using namespace tessellon;

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr std::int64_t kFrameBytes = std::int64_t(kW) * kH * 4;

void RandomFill(Bitmap32& B, std::uint32_t Seed, bool Opaque) {
  std::mt19937 Rng(Seed);
  TColor32* P = B.Bits();
  for (std::size_t i = 0, n = std::size_t(B.Width()) * B.Height(); i < n; ++i)
    P[i] = Opaque ? (Rng() | 0xFF000000u) : Rng();
}

// Sprite pixels with random alpha 0..255 laid over an opaque surface, through Draw in dmBlend.
void BM_Blend1080p(benchmark::State& State) {
  Bitmap32 Sprite(kW, kH), Surface(kW, kH);
  RandomFill(Sprite, 1, false);
  RandomFill(Surface, 2, true);
  Sprite.DrawMode = TDrawMode::dmBlend;
  for (auto _ : State) {
    Surface.Draw(0, 0, Sprite);
    benchmark::DoNotOptimize(Surface.Bits());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * kFrameBytes);
}
BENCHMARK(BM_Blend1080p);

void BM_Memcpy1080p(benchmark::State& State) {
  std::vector<TColor32> Src(std::size_t(kW) * kH, 0x80402010u), Dst(Src.size());
  for (auto _ : State) {
    std::memcpy(Dst.data(), Src.data(), std::size_t(kFrameBytes));
    benchmark::DoNotOptimize(Dst.data());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * kFrameBytes);
}
BENCHMARK(BM_Memcpy1080p);

void BM_StretchBilinear(benchmark::State& State) {
  Bitmap32 Picture(1024, 768), Surface(kW, kH);
  RandomFill(Picture, 3, true);
  Picture.Resampler = TResampler::rsBilinear;
  for (auto _ : State) {
    Surface.Draw(Surface.BoundsRect(), Picture.BoundsRect(), Picture);
    benchmark::DoNotOptimize(Surface.Bits());
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * kFrameBytes);
}
BENCHMARK(BM_StretchBilinear)->Unit(benchmark::kMillisecond);

// The table background: a 1024 x 768 picture stretched over a 1600 x 1000 window, as a new game
// composes it. Arg 1 is the AVX2 path, 0 the plain one (same bits).
void BM_StretchLanczosBackground(benchmark::State& State) {
  Bitmap32 Picture(1024, 768), Surface(1600, 1000);
  RandomFill(Picture, 3, true);
  Picture.Resampler = TResampler::rsLanczos;
  const bool Was = SetLanczosAVX2(State.range(0) != 0);
  for (auto _ : State) {
    Surface.Draw(Surface.BoundsRect(), Picture.BoundsRect(), Picture);
    benchmark::DoNotOptimize(Surface.Bits());
    benchmark::ClobberMemory();
  }
  SetLanczosAVX2(Was);
}
BENCHMARK(BM_StretchLanczosBackground)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Rotate90(benchmark::State& State) {
  Bitmap32 Picture(kW, kH);
  RandomFill(Picture, 4, false);
  for (auto _ : State) {
    Picture.Rotate90();
    benchmark::DoNotOptimize(Picture.Bits());
  }
  State.SetBytesProcessed(State.iterations() * kFrameBytes);
}
BENCHMARK(BM_Rotate90)->Unit(benchmark::kMillisecond);

}  // namespace
