// The board in a band-5 game: a 1024 x 768 picture cut into about 540 pieces with four packed
// quarter turns each, scattered over a 1920 x 1080 board.
// BM_BoardPiecesPaint paints the board alone (every piece unpacked and blended); the whole
// workspace repaint with background and preview is BM_BoardRepaint in bench_app. Targets (release build):
// BM_DragStep within 10 ms (one mouse move of a lifted piece with its shadow, and the repaint it
// asks for), BM_HitTest within 0.1 ms (one press anywhere on the board). BM_DropOnAssembledBoard
// (press and release, repaints included) has no target of its own.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "gui/uVnBufferGraphicEngine.h"
#include "gui/uVnGUIControl.h"
#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnJigsawBoard.h"
#include "jigsaw/uVnJigsawSprites.h"
#include "services/uVnConfig.h"

#include "BenchPictures.h"

using namespace tessellon;

namespace {

constexpr int kBoardW = 1920, kBoardH = 1080;

struct TBoardGame {
  TVnBufferGraphicEngine Engine;
  TVnGUIPtr<TVnJigsawBoard> Board;
  int Pieces = 0;

  TBoardGame() {
    SetGraphicEngine(&Engine);
    Engine.CreateControl(nullptr);
    Engine.SetSize(kBoardW, kBoardH);
    StandardFunc().Seed(1);
    TJigsawSpriteCreator creator(bench::Picture(1024, 768));
    creator.LoadLibrary(TemplateLibraryBlock(kDefaultTemplateSeed));
    creator.Difficulty = 5;
    creator.BlendOntoCleared = true;
    creator.BoardWidth = kBoardW;
    creator.BoardHeight = kBoardH;
    creator.Execute();
    Board = TVnGUIObject::CreateRoot<TVnJigsawBoard>();
    Board->SetSize(kBoardW, kBoardH);
    Board->SetPieces(creator.Pieces(), creator.Columns(), creator.Rows());
    Board->CellWidth = creator.Collection().CellWidth();
    Board->CellHeight = creator.Collection().CellHeight();
    Board->InitLayer();
    Board->StartLayer();
    Pieces = creator.Columns() * creator.Rows();
  }
  ~TBoardGame() {
    Board.reset();
    SetGraphicEngine(nullptr);
  }
};

TBoardGame& Game() {
  static TBoardGame game;
  return game;
}

void BM_BoardPiecesPaint(benchmark::State& State) {
  TBoardGame& g = Game();
  for (auto _ : State) {
    g.Board->Paint({0, 0});
    benchmark::ClobberMemory();
  }
  State.counters["pieces"] = g.Pieces;
}
BENCHMARK(BM_BoardPiecesPaint)->Unit(benchmark::kMillisecond);

void BM_DragStep(benchmark::State& State) {
  TBoardGame& g = Game();
  TVnJigsawBoard& b = *g.Board;
  // Lift the topmost piece by its middle.
  const TZPos top = b.ZOrder[0];
  const TPiece& p = *b.Pieces[top.Row][top.Column];
  TPoint at{p.X + p.RotatedWidth(p.Rotation) / 2, p.Y + p.RotatedHeight(p.Rotation) / 2};
  b.MouseAction(at, vnmouse::kDown, vnmouse::kButtonLeft, 0);
  int dir = 1;
  for (auto _ : State) {
    at.X += dir;
    dir = -dir;
    b.MouseAction(at, vnmouse::kMove, vnmouse::kButtonLeft, 0);
  }
  b.MouseAction(at, vnmouse::kUp, vnmouse::kButtonLeft, 0);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& State) {
  TBoardGame& g = Game();
  std::mt19937 rng(5);
  std::vector<TPoint> points(256);
  for (TPoint& pt : points)
    pt = {static_cast<int>(rng() % kBoardW), static_cast<int>(rng() % kBoardH)};
  std::size_t i = 0;
  int hits = 0;
  for (auto _ : State) {
    const TPoint pt = points[i++ & 255];
    hits += g.Board->HitPiece(pt.X, pt.Y) != nullptr;
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

// Dropping a lone piece on a board where every other piece is joined at home: the snap walk,
// both relax walks over all groups and the completion test. Runs last: it rearranges the board.
void BM_DropOnAssembledBoard(benchmark::State& State) {
  TBoardGame& g = Game();
  TVnJigsawBoard& b = *g.Board;
  for (auto& row : b.Pieces)
    for (auto& p : row) {
      p->X = p->HomeX + 300;
      p->Y = p->HomeY + 100;
      p->Rotation = 0;
      p->Joined = 1;
    }
  TPiece& lone = *b.Pieces[0][0];
  lone.Joined = 0;
  lone.X = 1700;
  lone.Y = 900;
  b.BringToFront(0, 0);
  const TPoint at{lone.X + lone.Width / 2, lone.Y + lone.Height / 2};
  for (auto _ : State) {
    b.MouseAction(at, vnmouse::kDown, vnmouse::kButtonLeft, 0);
    b.MouseAction(at, vnmouse::kUp, vnmouse::kButtonLeft, 0);
  }
}
BENCHMARK(BM_DropOnAssembledBoard)->Unit(benchmark::kMillisecond);

}  // namespace
