// The outline of a skinned window from its 1024 x 768 bitmap: the runs of skin pixels, one pass.
#include <benchmark/benchmark.h>

#include "BenchSkins.h"
#include "gui/uVnWindowSkin.h"

using namespace tessellon;

static void BM_SkinRegionRuns(benchmark::State& State) {
  const Bitmap32 skin = benchskins::RaggedSkin(1024, 768);
  std::size_t rects = 0;
  for (auto _ : State) {
    const std::vector<TRect> r = SkinRegionRects(skin);
    rects = r.size();
    benchmark::DoNotOptimize(r.data());
  }
  State.counters["rects"] = static_cast<double>(rects);
}
BENCHMARK(BM_SkinRegionRuns)->Unit(benchmark::kMillisecond);
