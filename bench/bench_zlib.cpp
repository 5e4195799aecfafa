// Whole-buffer compression and inflation as the project body uses them.
#include <benchmark/benchmark.h>

#include <random>

#include "data/uVnStreamFunc.h"

using namespace tessellon;

namespace {
// 4 MB of moderately compressible data: runs of text-like bytes with noise.
TMemoryStream Sample() {
  std::mt19937 rng(42);
  // 4 << 20 is 4,194,304 bytes.
  std::vector<std::uint8_t> bytes(4 << 20);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = (rng() % 4 == 0) ? static_cast<std::uint8_t>(rng()) : static_cast<std::uint8_t>('a' + (i / 7) % 26);
  return TMemoryStream(std::move(bytes));
}

void BM_ZlibCompress(benchmark::State& state) {
  const TMemoryStream src = Sample();
  TMemoryStream dst;
  for (auto _ : state) {
    StreamFunc().CompressStream(src, dst);
    benchmark::DoNotOptimize(dst.Memory());
  }
  state.SetBytesProcessed(state.iterations() * src.Size());
}
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
  const TMemoryStream src = Sample();
  TMemoryStream packed;
  // Compressed once before the loop, so only inflation is timed.
  StreamFunc().CompressStream(src, packed);
  TMemoryStream dst;
  for (auto _ : state) {
    StreamFunc().DecompressStream(packed, dst);
    benchmark::DoNotOptimize(dst.Memory());
  }
  // Counted on the uncompressed size, as in BM_ZlibCompress, so the two rates compare.
  state.SetBytesProcessed(state.iterations() * src.Size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);
}  // namespace
