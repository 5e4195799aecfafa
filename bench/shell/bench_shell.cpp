// The game window's repaints while the player drags a big group, measured as the game measures
// them: the painting of the workspace into the buffer (the engine's outermost update) and the
// widget showing the buffer. A band-5 game of the default picture on a 1920 x 1080 surface, a
// group of 50 joined pieces lifted and moved a few pixels per step. Target: every repaint (paint +
// show) under 16 ms, the 95th percentile (p95_ms) under 5 ms. The repaint goes through Qt as in the
// game (the update request the paint asked for, then the flush), so a drag step shows only the part
// it changed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "app/QtPlatform.h"
#include "app/uStatsEngine.h"
#include "core/ImageCodecs.h"
#include "core/Streams.h"
#include "data/uExecData.h"
#include "jigsaw/uVnJigsawApplication.h"
#include "jigsaw/uVnPieceServices.h"
#include "services/uVnConfig.h"

using namespace tessellon;
using namespace tessellon::app;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

void SendMouse(QWidget& W, QEvent::Type Type, int X, int Y, Qt::MouseButton Button, Qt::MouseButtons Held) {
  const QPointF local(X, Y);
  QMouseEvent event(Type, local, W.mapToGlobal(local), Button, Held, Qt::NoModifier);
  QApplication::sendEvent(&W, &event);
}

void BM_GroupDragRepaint(benchmark::State& State) {
  StandardFunc().Seed(5);
  TStatsGraphicEngine engine(true);
  TVnCustomGraphicEngine* previous = SetGraphicEngine(&engine);
  QWidget host;
  host.resize(kWidth, kHeight);
  engine.CreateControl(&host);
  engine.SetAlign(TAlign::alClient);
  engine.SetSize(kWidth, kHeight);
  host.show();
  QCoreApplication::processEvents();
  auto* box = dynamic_cast<TQtPaintBox*>(engine.ClientControl());

  TJigsawProject2 project;
  project.LoadFromFile(TESSELLON_BINARY_DIR "/games/default.prj");
  auto app = TVnCustomApplicationClient::Create<TVnJigsawApplication>();
  TComponent form;  // the sound engine's owner, as the main window is in the game
  app->SetMainForm(&form);
  app->SetClientArea(engine.ClientControl());
  app->SetProject(&project);
  app->DifficultyIndex = 5;
  for (const auto& picture : project.Pictures)
    if (IsPuzzlePictureID(picture->ID)) {
      picture->Data.Seek(0, TSeekOrigin::soBeginning);
      app->Picture = LoadImageAuto(picture->Data);
      break;
    }
  app->NewGame();
  app->Start();

  // Join the top-left 10 x 5 block at (200, 150) as one group, in grid order.
  TVnJigsawBoard& board = *app->Board();
  const int cols = std::min(10, board.Columns), rows = std::min(5, board.Rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      TPiece& p = *board.Pieces[r][c];
      p.Rotation = 0;
      p.Joined = 1;
      p.X = 200 + c * board.CellWidth - (p.LeftSide != 0 ? p.LeftKnob / 2 : 0);
      p.Y = 150 + r * board.CellHeight - (p.TopSide != 0 ? p.TopKnob / 2 : 0);
    }
  app->Workspace()->RepaintAll();
  box->repaint();

  TPiece& grip = *board.Pieces[rows / 2][cols / 2];
  int x = grip.X + grip.Width / 2, y = grip.Y + grip.Height / 2;
  SendMouse(*box, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
  int moving = 0;
  for (auto& row : board.Pieces)
    for (auto& p : row) moving += p->Moving ? 1 : 0;

  std::vector<double> all;
  double worst = 0, sumPaint = 0, sumShow = 0;
  int step = 0, samples = 0;
  for (auto _ : State) {
    // Back and forth over 400 pixels, 3 pixels a step.
    const int dx = (step / 130) % 2 == 0 ? 3 : -3;
    ++step;
    x += dx;
    y += dx / 3;
    const double paintBefore = engine.TotalPaintMilliseconds();
    SendMouse(*box, QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton);
    const auto showStart = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();
    const double show = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - showStart).count();
    const double paint = engine.TotalPaintMilliseconds() - paintBefore;
    State.SetIterationTime((paint + show) / 1000.0);
    worst = std::max(worst, paint + show);
    all.push_back(paint + show);
    sumPaint += paint;
    sumShow += show;
    ++samples;
  }
  SendMouse(*box, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
  State.counters["group"] = moving;
  State.counters["repaints"] = box->RepaintCount();
  State.counters["pieces"] = board.Columns * board.Rows;
  State.counters["worst_ms"] = worst;
  if (!all.empty()) {
    std::sort(all.begin(), all.end());
    State.counters["p95_ms"] = all[std::min(all.size() - 1, all.size() * 95 / 100)];
  }
  State.counters["paint_ms"] = samples ? sumPaint / samples : 0;
  State.counters["show_ms"] = samples ? sumShow / samples : 0;
  app->Stop();
  app.reset();
  engine.FreeControl();
  SetGraphicEngine(previous);
}
BENCHMARK(BM_GroupDragRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  TQtPlatform platform;
  InstallPieceServices(TESSELLON_BINARY_DIR "/all.vnpz");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
