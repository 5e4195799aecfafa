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

// A game application on the engine's paint box (the game's client area, as in the running
// program) of 1920 x 1080, with our template library; the band-5 picture is 1024 x 768.
struct TGameSetup {
  explicit TGameSetup(unsigned Seed) {
    previousLoop = SetMainThread(&loop);
    StandardFunc().Seed(Seed);
    previousEngine = SetGraphicEngine(&engine);
    engine.CreateControl(nullptr);
    engine.SetSize(1920, 1080);
    const std::vector<std::uint8_t> block = TemplateLibraryBlock();
    project.TemplateLibrary.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
  }
  ~TGameSetup() {
    app.reset();
    SetGraphicEngine(previousEngine);
    SetMainThread(previousLoop);
  }
  TVnJigsawApplication& MakeApp(int Band) {
    app = TVnCustomApplicationClient::Create<TVnJigsawApplication>();
    app->SetClientArea(engine.ClientControl());
    app->SetProject(&project);
    app->DifficultyIndex = static_cast<std::uint8_t>(Band);
    app->BoardRect = TRect{0, 0, 1920, 1080};
    return *app;
  }

  TSimpleMainLoop loop;
  IMainThread* previousLoop = nullptr;
  TVnBufferGraphicEngine engine;
  TVnCustomGraphicEngine* previousEngine = nullptr;
  TJigsawProject2 project;
  std::unique_ptr<TVnJigsawApplication> app;
};

// Band 5 with rotation on.
void BM_NewGame(benchmark::State& state) {
  TGameSetup setup(77);
  TVnJigsawApplication& app = setup.MakeApp(static_cast<int>(state.range(0)));
  const Bitmap32 picture = bench::Picture(1024, 768);
  for (auto _ : state) {
    app.Picture = picture;
    app.NewGame();
    benchmark::DoNotOptimize(app.Board());
  }
  state.counters["pieces"] = static_cast<double>(app.PieceCollection().Columns() * app.PieceCollection().Rows());
}
BENCHMARK(BM_NewGame)->Arg(5)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A big game as the player starts one, everything the game builds: about 5,000 pieces of a
// 3840 x 2400 photograph (the fit, pieces, guide, board) on a table larger than the screen.
void BM_NewBigGame(benchmark::State& state) {
  TGameSetup setup(77);
  TVnJigsawApplication& app = setup.MakeApp(3);
  const Bitmap32 picture = bench::Picture(3840, 2400);
  for (auto _ : state) {
    state.PauseTiming();
    app.CloseGame();
    app.BoardRect = TRect{0, 0, 1920, 1080};
    app.TargetPieces = static_cast<std::int32_t>(state.range(0));
    app.Picture = picture;
    state.ResumeTiming();
    app.NewGame();
    benchmark::DoNotOptimize(app.Board());
  }
  state.counters["pieces"] = static_cast<double>(app.PieceCollection().Columns() * app.PieceCollection().Rows());
  std::int64_t bytes = 0;
  for (const auto& row : app.Board()->Pieces)
    for (const auto& p : row) bytes += p->BufferBytes();
  state.counters["sprite_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_NewBigGame)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A full repaint of the workspace of a started band-5 game: background, board with every piece
// scattered over 1920 x 1080, and the preview window.
void BM_BoardRepaint(benchmark::State& state) {
  TGameSetup setup(78);
  setup.project.Options.Include(TProjectOption::PreviewVisible);
  TVnJigsawApplication& app = setup.MakeApp(5);
  app.Picture = bench::Picture(1024, 768);
  app.NewGame();
  app.Start();
  for (auto _ : state) {
    app.Workspace()->RepaintAll();
    benchmark::DoNotOptimize(setup.engine.ClientControl()->Buffer().Bits());
  }
  app.Stop();
}
BENCHMARK(BM_BoardRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
