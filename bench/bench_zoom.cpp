// The board's view on a big table: 10,000 small synthetic pieces (100 x 100, sprites of 48 x 48)
// scattered over a 6000 x 4000 table in a 1920 x 1080 window.
// BM_ZoomDragRepaint: one mouse move of a lifted piece and the whole-window repaint it asks for,
// at the fit-all zoom (every piece drawn from its halved copies) and at zoom 1 (only the pieces in
// view drawn). BM_ZoomStepRepaint: one wheel notch and the frame it shows, alternately in and
// out about the middle. Targets (release build): p95_ms within 8 ms for the drag repaints, 16 ms
// for a zoom step. first_ms is the first repaint of the run (the reduced copies are made then).
// BM_ZoomStepRepaintGuide: the same with the guide shown under the board, a 4000 x 2500 picture
// stretched over the picture's home in the middle of the table wherever the view takes it;
// shown_ms is the repaint that first shows it at that zoom (its reduced copy made then).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "gui/uVnBufferGraphicEngine.h"
#include "gui/uVnGUIAnimatedImage.h"
#include "gui/uVnGUIWorkspace.h"
#include "jigsaw/uVnJigsawBoard.h"
#include "jigsaw/uVnJigsawSprites.h"

using namespace tessellon;

namespace {

constexpr int kWindowW = 1920, kWindowH = 1080;
constexpr int kTableW = 6000, kTableH = 4000;
constexpr int kSide = 100, kSprite = 48;
constexpr int kGuideW = 4000, kGuideH = 2500;

struct TBigTable {
  TVnBufferGraphicEngine Engine;
  // The game's layers: the guide (hidden unless a case shows it) under the board.
  TVnGUIPtr<TVnGUIWorkspace> Workspace;
  TVnJigsawBoard* Board = nullptr;
  TVnGUIAnimatedImage* Guide = nullptr;

  TBigTable() {
    SetGraphicEngine(&Engine);
    Engine.CreateControl(nullptr);
    Engine.SetSize(kWindowW, kWindowH);
    // A few rounded shapes in different colours stand in for cut pieces.
    std::vector<Bitmap32> shapes;
    for (int k = 0; k < 8; ++k) {
      Bitmap32 b(kSprite, kSprite);
      for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x) {
          const double dx = x - kSprite / 2.0 + 0.5, dy = y - kSprite / 2.0 + 0.5;
          const bool inside = std::abs(dx) < 18 || std::abs(dy) < 18 ? std::hypot(dx, dy) < 23 : false;
          b.SetPixel(x, y, inside ? 0xFF000000u | (static_cast<unsigned>(x * 5 + k * 30) << 16) |
                                        (static_cast<unsigned>(y * 5) << 8) | static_cast<unsigned>(k * 31)
                                  : 0u);
        }
      shapes.push_back(std::move(b));
    }
    TPieces pieces(kSide);
    std::mt19937 rng(3);
    TSpriteOptions options;
    for (int r = 0; r < kSide; ++r) {
      pieces[r].resize(kSide);
      for (int c = 0; c < kSide; ++c) {
        auto p = std::make_unique<TPiece>();
        MakePieceSprites(*p, shapes[(r * kSide + c) % shapes.size()], {}, options);
        p->X = static_cast<int>(rng() % (kTableW - kSprite));
        p->Y = static_cast<int>(rng() % (kTableH - kSprite));
        p->HomeX = c * 40;
        p->HomeY = r * 40;
        pieces[r][c] = std::move(p);
      }
    }
    Workspace = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
    Workspace->SetSize(kWindowW, kWindowH);
    // A guide as the game makes it: picture-sized, stretched to the home area's place on screen.
    Guide = TVnGUIObject::Create<TVnGUIAnimatedImage>(*Workspace);
    Guide->SetOwnPictureSize(true);
    Guide->SetVisible(false);
    Bitmap32& g = Guide->Picture();
    g.SetSize(kGuideW, kGuideH);
    for (int y = 0; y < kGuideH; ++y)
      for (int x = 0; x < kGuideW; ++x)
        g.ScanLine(y)[x] = (x % 40 == 0 || y % 40 == 0) ? 0xFF202020u
                                                        : 0xFF000000u | ((x * 255 / kGuideW) << 16) | ((y * 255 / kGuideH) << 8) | 0x60u;
    Board = TVnGUIObject::Create<TVnJigsawBoard>(*Workspace);
    Guide->SendToBack();
    Board->OnViewChanged = [this](TObject*) { PlaceGuide(); };
    Board->SetSize(kWindowW, kWindowH);
    Board->SetTableSize(kTableW, kTableH);
    Board->SetPieces(pieces, kSide, kSide);
    Board->CellWidth = 40;
    Board->CellHeight = 40;
    Board->InitLayer();
    Board->StartLayer();
    PlaceGuide();
  }
  ~TBigTable() {
    Workspace.reset();
    SetGraphicEngine(nullptr);
  }
  void PlaceGuide() {
    const int x = (kTableW - kGuideW) / 2, y = (kTableH - kGuideH) / 2;
    const TRect r = Board->View().ScreenRect({x, y, x + kGuideW, y + kGuideH});
    Guide->SetSize(r.Width(), r.Height());
    Guide->MoveTo(r.Left, r.Top);
  }
};

TBigTable& Table() {
  static TBigTable table;
  return table;
}

double Ms(std::chrono::steady_clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

void Report(benchmark::State& State, std::vector<double>& Times) {
  if (Times.empty()) return;
  State.counters["first_ms"] = Times.front();
  std::sort(Times.begin(), Times.end());
  State.counters["p95_ms"] = Times[std::min(Times.size() - 1, Times.size() * 95 / 100)];
  State.counters["median_ms"] = Times[Times.size() / 2];
}

// The topmost piece in view, lifted by its middle; its screen point.
TPoint LiftInView(TVnJigsawBoard& B) {
  for (const TZPos& z : B.ZOrder) {
    const TPiece& p = *B.Pieces[z.Row][z.Column];
    const TFloatPoint s = B.View().ToScreen(p.X + kSprite / 2, p.Y + kSprite / 2);
    const TPoint at{static_cast<int>(s.X), static_cast<int>(s.Y)};
    if (at.X < 100 || at.Y < 100 || at.X > kWindowW - 100 || at.Y > kWindowH - 100) continue;
    B.MouseAction(at, vnmouse::kDown, vnmouse::kButtonLeft, 0);
    if (B.CountWhere(&TPiece::Moving) > 0) return at;
  }
  return {kWindowW / 2, kWindowH / 2};
}

void BM_ZoomDragRepaint(benchmark::State& State) {
  TBigTable& t = Table();
  TVnJigsawBoard& b = *t.Board;
  if (State.range(0) == 0) {
    b.ZoomToFit();
  } else {
    TBoardView one;
    one.OffsetX = -(kTableW - kWindowW) / 2;
    one.OffsetY = -(kTableH - kWindowH) / 2;
    b.SetView(one);
  }
  TPoint at = LiftInView(b);
  std::vector<double> times;
  int dir = 1;
  for (auto _ : State) {
    at.X += dir;
    dir = -dir;
    const auto started = std::chrono::steady_clock::now();
    t.Engine.GetBuffer(nullptr)->Clear(0xFF204030u);
    b.MouseAction(at, vnmouse::kMove, vnmouse::kButtonLeft, 0);
    times.push_back(Ms(std::chrono::steady_clock::now() - started));
  }
  b.MouseAction(at, vnmouse::kUp, vnmouse::kButtonLeft, 0);
  Report(State, times);
  State.counters["scale"] = b.View().Scale;
}
BENCHMARK(BM_ZoomDragRepaint)->Arg(0)->Arg(1)->ArgName("zoom1")->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ZoomStepRepaint(benchmark::State& State) {
  TBigTable& t = Table();
  TVnJigsawBoard& b = *t.Board;
  if (State.range(0) == 0)
    b.ZoomToFit();
  else
    b.SetView({});
  const TPoint middle{kWindowW / 2, kWindowH / 2};
  std::vector<double> times;
  int dir = 1;
  for (auto _ : State) {
    const auto started = std::chrono::steady_clock::now();
    t.Engine.GetBuffer(nullptr)->Clear(0xFF204030u);
    b.WheelAction(middle, dir, 0);
    times.push_back(Ms(std::chrono::steady_clock::now() - started));
    dir = -dir;
  }
  Report(State, times);
}
BENCHMARK(BM_ZoomStepRepaint)->Arg(0)->Arg(1)->ArgName("from_zoom1")->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ZoomStepRepaintGuide(benchmark::State& State) {
  TBigTable& t = Table();
  if (State.range(0) == 0)
    t.Board->ZoomToFit();
  else
    t.Board->SetView({});
  // Shown for the first time at this zoom: the whole repaint, with the guide's reduction made.
  t.Guide->PictureChanged();
  const auto started = std::chrono::steady_clock::now();
  t.Guide->SetVisible(true);
  const double shown = Ms(std::chrono::steady_clock::now() - started);
  BM_ZoomStepRepaint(State);
  State.counters["shown_ms"] = shown;
  t.Guide->SetVisible(false);
  State.counters["guide_w"] = t.Guide->Width();
}
BENCHMARK(BM_ZoomStepRepaintGuide)->Arg(0)->Arg(1)->ArgName("from_zoom1")->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
