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

void CountBytes(benchmark::State& State, const TJigsawSpriteCreator& Creator) {
  std::int64_t sprites = 0, shadows = 0, pieces = 0;
  for (const auto& row : Creator.Pieces())
    for (const auto& p : row) {
      ++pieces;
      for (int k = 0; k < 4; ++k) {
        sprites += static_cast<std::int64_t>(p->Sprites[k].capacity());
        shadows += static_cast<std::int64_t>(p->Shadows[k].capacity()) * 4;
      }
    }
  State.counters["pieces"] = static_cast<double>(pieces);
  State.counters["sprite_bytes"] = static_cast<double>(sprites + shadows);
  State.counters["shadow_bytes"] = static_cast<double>(shadows);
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
  CountBytes(State, creator);
  State.counters["packed_bytes"] = State.counters["sprite_bytes"] - State.counters["shadow_bytes"];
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

// Big games: about 5,000 pieces of a 3840 x 2400 photograph and about 10,000 of a 6000 x 4000 one,
// cut at the picture's own size as the game does for the big choices. The argument is the piece
// count. Targets (release build): 5,000 within 1.5 s and 250 MB of sprites and shadows, 10,000
// within 3 s and 500 MB, both as the player meets them (the cold form below, and a fresh process:
// bench/big_pieces.sh).
namespace {

const Bitmap32& BigPicture(int Pieces) {
  static const Bitmap32 medium = Picture(3840, 2400);
  static const Bitmap32 large = Picture(6000, 4000);
  return Pieces > 5000 ? large : medium;
}


void BM_BuildBigPieces(benchmark::State& State) {
  const int target = static_cast<int>(State.range(0));
  StandardFunc().Seed(1);
  TJigsawSpriteCreator creator(BigPicture(target));
  creator.LoadLibrary(Library());
  creator.TargetPieces = target;
  creator.BlendOntoCleared = true;
  for (auto _ : State) {
    creator.Execute();
    benchmark::DoNotOptimize(creator.Pieces().data());
  }
  CountBytes(State, creator);
}
BENCHMARK(BM_BuildBigPieces)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// As BM_BuildPiecesCold: every page of the last game handed back before each build.
void BM_BuildBigPiecesCold(benchmark::State& State) {
  const int target = static_cast<int>(State.range(0));
  const Bitmap32& picture = BigPicture(target);
  std::int64_t pieces = 0;
  for (auto _ : State) {
    State.PauseTiming();
    StandardFunc().Seed(1);
    auto creator = std::make_unique<TJigsawSpriteCreator>(picture);
    creator->LoadLibrary(Library());
    creator->TargetPieces = target;
    creator->BlendOntoCleared = true;
    Arena::ReleaseIdle();
    malloc_trim(0);
    State.ResumeTiming();
    creator->Execute();
    benchmark::DoNotOptimize(creator->Pieces().data());
    State.PauseTiming();
    CountBytes(State, *creator);
    pieces = static_cast<std::int64_t>(creator->Columns()) * creator->Rows();
    creator.reset();
    State.ResumeTiming();
  }
  State.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_BuildBigPiecesCold)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
