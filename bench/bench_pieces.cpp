// The whole piece set-up of a new game on a 1024 x 768 picture with the shipped template library:
// fit, build (template choice, cutting every piece), four packed quarter turns per piece and the
// shadow of the current turn, as the game does it. The argument is the band 0-5.
// Targets: band 5 within 150 ms (release build); all sprites and shadows within 40 MB
// (counter sprite_bytes).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

#include "core/Arena.h"
#include "core/Bitmap32.h"
#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnJigsawSprites.h"
#include "services/uVnConfig.h"

#include "BenchPictures.h"

using namespace tessellon;

namespace {

using bench::Picture;

const std::vector<std::uint8_t>& Library() {
  static const std::vector<std::uint8_t> block = TemplateLibraryBlock(kDefaultTemplateSeed);
  return block;
}

void BM_BuildPieces(benchmark::State& State) {
  StandardFunc().Seed(1);
  TJigsawSpriteCreator creator(Picture(1024, 768));
  creator.LoadLibrary(Library());
  creator.Difficulty = static_cast<int>(State.range(0));
  creator.NoRotation = false;
  creator.BlendOntoCleared = true;
  creator.ShadowEdgeShade = 0;
  for (auto _ : State) {
    creator.Execute();
    benchmark::DoNotOptimize(creator.Pieces().data());
  }
  std::int64_t sprites = 0, shadows = 0, pieces = 0;
  for (const auto& row : creator.Pieces()) {
    for (const auto& p : row) {
      ++pieces;
      for (int k = 0; k < 4; ++k) {
        sprites += static_cast<std::int64_t>(p->Sprites[k].capacity());
        shadows += static_cast<std::int64_t>(p->Shadows[k].capacity()) * 4;
      }
    }
  }
  State.counters["pieces"] = static_cast<double>(pieces);
  State.counters["packed_bytes"] = static_cast<double>(sprites);
  State.counters["shadow_bytes"] = static_cast<double>(shadows);
  State.counters["sprite_bytes"] = static_cast<double>(sprites + shadows);
}
BENCHMARK(BM_BuildPieces)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The same set-up as a player meets it, in memory the process has not touched yet: before each
// build the last game is freed and its memory handed back to the system (malloc_trim and the
// arena's kept blocks), so every page is faulted in again. Target: band 5 within 80 ms.
void BM_BuildPiecesCold(benchmark::State& State) {
  const Bitmap32 picture = Picture(1024, 768);
  for (auto _ : State) {
    State.PauseTiming();
    StandardFunc().Seed(1);
    auto creator = std::make_unique<TJigsawSpriteCreator>(picture);
    creator->LoadLibrary(Library());
    creator->Difficulty = static_cast<int>(State.range(0));
    creator->BlendOntoCleared = true;
    Arena::ReleaseIdle();
    malloc_trim(0);
    State.ResumeTiming();
    creator->Execute();
    benchmark::DoNotOptimize(creator->Pieces().data());
    State.PauseTiming();
    creator.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_BuildPiecesCold)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
