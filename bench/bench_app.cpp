// Setting up a whole game as the player starts one: pieces, background, guide and board.
#include <benchmark/benchmark.h>

#include "BenchPictures.h"
#include "core/MainThread.h"
#include "core/PaintBox.h"
#include "gui/uVnBufferGraphicEngine.h"
#include "gui/uVnGUIWorkspace.h"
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
  // The engine's paint box is the game's client area, as in the running program.
  TVnBufferGraphicEngine engine;
  TVnCustomGraphicEngine* previousEngine = SetGraphicEngine(&engine);
  engine.CreateControl(nullptr);
  engine.SetSize(1920, 1080);
  IPaintBox& paintBox = *engine.ClientControl();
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
  SetGraphicEngine(previousEngine);
  SetMainThread(previousLoop);
}
BENCHMARK(BM_NewGame)->Arg(5)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A full repaint of the workspace of a started band-5 game: background, board with every piece
// scattered over 1920 x 1080, and the preview window.
void BM_BoardRepaint(benchmark::State& state) {
  TSimpleMainLoop loop;
  IMainThread* previousLoop = SetMainThread(&loop);
  StandardFunc().Seed(78);
  // The engine's paint box is the game's client area, as in the running program.
  TVnBufferGraphicEngine engine;
  TVnCustomGraphicEngine* previousEngine = SetGraphicEngine(&engine);
  engine.CreateControl(nullptr);
  engine.SetSize(1920, 1080);
  IPaintBox& paintBox = *engine.ClientControl();
  TJigsawProject2 project;
  const std::vector<std::uint8_t> block = TemplateLibraryBlock();
  project.TemplateLibrary.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
  project.Options.Include(TProjectOption::PreviewVisible);
  {
    auto app = TVnCustomApplicationClient::Create<TVnJigsawApplication>();
    app->SetClientArea(&paintBox);
    app->SetProject(&project);
    app->DifficultyIndex = 5;
    app->BoardRect = TRect{0, 0, 1920, 1080};
    app->Picture = bench::Picture(1024, 768);
    app->NewGame();
    app->Start();
    for (auto _ : state) {
      app->Workspace()->RepaintAll();
      benchmark::DoNotOptimize(paintBox.Buffer().Bits());
    }
    app->Stop();
  }
  SetGraphicEngine(previousEngine);
  SetMainThread(previousLoop);
}
BENCHMARK(BM_BoardRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
