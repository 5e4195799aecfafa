// Setting up a whole game as the player starts one: pieces, background, guide and board.
#include <benchmark/benchmark.h>

#include "BenchPictures.h"
#include "core/MainThread.h"
#include "core/PaintBox.h"
#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnJigsawApplication.h"
#include "services/uVnConfig.h"

using namespace tessellon;

namespace {

// Band 5 on a 1024 x 768 picture over a 1920 x 1080 client area, with rotation on.
void BM_NewGame(benchmark::State& state) {
  TSimpleMainLoop loop;
  IMainThread* previousLoop = SetMainThread(&loop);
  StandardFunc().Seed(77);
  THeadlessPaintBox paintBox;
  paintBox.SetWidth(1920);
  paintBox.SetHeight(1080);
  TJigsawProject2 project;
  const std::vector<std::uint8_t> block = TemplateLibraryBlock();
  project.TemplateLibrary.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
  {
    auto app = TVnCustomApplicationClient::Create<TVnJigsawApplication>();
    app->SetClientArea(&paintBox);
    app->SetProject(&project);
    app->DifficultyIndex = static_cast<int>(state.range(0));
    app->BoardRect = TRect{0, 0, 1920, 1080};
    const Bitmap32 picture = bench::Picture(1024, 768);
    for (auto _ : state) {
      app->Picture = picture;
      app->NewGame();
      benchmark::DoNotOptimize(app->Board());
    }
    state.counters["pieces"] = static_cast<double>(app->PieceCollection().Columns() * app->PieceCollection().Rows());
  }
  SetMainThread(previousLoop);
}
BENCHMARK(BM_NewGame)->Arg(5)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
