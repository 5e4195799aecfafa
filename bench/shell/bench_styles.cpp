// The window styles in the shell:
// - BM_SkinRegion: the window region of a 1024 x 768 skin with a ragged outline (runs and the
//   region made from them). Target: at most 5 ms.
// - BM_ApplySkinnedStyle: the skinned style applied as a game set-up applies it (outline, picture,
//   four image buttons, two clock displays, two banner boxes). Target: at most 30 ms.
// - BM_DragRepaintSkinned / BM_DragRepaintDefault: repaints while a group of pieces is dragged, in
//   a skinned window and in the ordinary one; the skinned window should cost no more.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QMouseEvent>
#include <QRegion>
#include <QTemporaryDir>

#include "BenchSkins.h"
#include "app/QtPlatform.h"
#include "app/uStatsEngine.h"
#include "app/ufrmMain.h"
#include "core/ImageCodecs.h"
#include "core/Streams.h"
#include "data/TBanners.h"
#include "data/uExecData.h"
#include "data/uScriptAction.h"
#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnPieceServices.h"
#include "services/uVnConfig.h"

using namespace tessellon;
using namespace tessellon::app;

namespace {

// Fills a W x H bitmap with one colour. The skinned project uses it for the button images and the
// banner pictures.
Bitmap32 Solid(int W, int H, TColor32 C) {
  Bitmap32 b(W, H);
  b.Clear(C);
  return b;
}

// Flattens the pixels in storage order into four bytes each: blue, green, red, alpha. A 120 x 36
// button image gives 4320 pixels, so 17,280 bytes.
std::vector<std::uint8_t> Raw(const Bitmap32& B) {
  std::vector<std::uint8_t> raw;
  for (int i = 0; i < B.Width() * B.Height(); ++i) {
    const TColor32 p = B.Bits()[i];
    raw.insert(raw.end(), {BlueComponent(p), GreenComponent(p), RedComponent(p), AlphaComponent(p)});
  }
  return raw;
}

// Makes a patterned picture whose three colour arguments are the low 8 bits of x, y and x xor y.
// On a 640-wide picture the pattern repeats every 256 columns.
Bitmap32 Picture(int W, int H) {
  Bitmap32 b(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b.SetPixel(x, y, Color32(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y)));
  return b;
}

// A project of one 640 x 480 picture in 12 x 9 pieces, skinned or not.
std::string WriteProject(const QTemporaryDir& Dir, bool Skinned) {
  TJigsawProject2 p;
  // The template library is built once per process, because it is static, and both projects reuse
  // it.
  static const std::vector<std::uint8_t> library = TemplateLibraryBlock(kDefaultTemplateSeed);
  p.TemplateLibrary.WriteBuffer(library.data(), static_cast<std::int64_t>(library.size()));
  p.Options.Exclude(TProjectOption::PreviewVisible);
  p.NoRotation = 1;
  p.SoundEnabled = 0;
  TBMPData& picture = p.AddPicture(0);
  picture.Name = "Bench";
  TPieceRange& range = *p.FindPieceRange(picture.ID);
  // The 12 x 9 cut gives 108 pieces, which falls inside this 101 to 150 range.
  range.PiecesMin = 101;
  range.PiecesMax = 150;
  SaveJpeg(Picture(640, 480), picture.Data, 90);
  if (Skinned) {
    p.WindowStyle = 19;
    TSkin& skin = p.NewSkin();
    skin.Kind = 19;
    // The 800 x 600 play area sits centred in the 1024 x 768 skin: (1024 - 800) / 2 = 112 and (768
    // - 600) / 2 = 84.
    SaveBmp(benchskins::RaggedSkin(1024, 768, MakeRect(112, 84, 800, 600)), skin.Image, TBmpFormat::bf24);
    skin.AreaLeft = 112;
    skin.AreaTop = 84;
    skin.AreaWidth = 800;
    skin.AreaHeight = 600;
    // Each button's ID, i + 1, is what links the button, the skin's button list and the button's
    // action. The action's script gets the same command number as the button.
    const std::int32_t commands[] = {15, 24, 6, 3};
    for (int i = 0; i < 4; ++i) {
      TSkinButton b;
      b.ID = i + 1;
      // The buttons sit at x = 150, 330, 510 and 690, and the last one ends at 810. Their top of
      // 700 puts them below the play area, which ends at 84 + 600 = 684.
      b.Left = 150 + 180 * i;
      b.Top = 700;
      b.Width = 120;
      b.Height = 36;
      b.Command = commands[i];
      b.Image = Raw(Solid(120, 36, 0xFF408040u));
      b.UpImage = Raw(Solid(120, 36, 0xFF60A060u));
      b.ExtraImage = Raw(Solid(120, 36, 0xFF206020u));
      p.SkinButtons.push_back(std::move(b));
      skin.ButtonIDs.push_back(i + 1);
      TSkinButtonAction& action = p.NewSkinButtonAction();
      action.ButtonID = i + 1;
      action.Script->SetID(commands[i]);
    }
    for (int i = 0; i < 2; ++i) {
      // Two clock displays at x = 300 and 600. The first has UseBackground 0 and the second has 1,
      // so both settings are exercised.
      auto d = std::make_unique<TTimeDisplay>();
      d->SkinID = skin.ID;
      d->Left = 300 + 300 * i;
      d->Top = 20;
      d->Width = 160;
      d->Height = 40;
      d->UseBackground = static_cast<std::uint8_t>(i);
      d->Font.Height = -24;
      d->Font.Color = 0xFFFFFF;
      p.TimeDisplays.push_back(std::move(d));
    }
    // Two banner boxes at x = 20 and 720, each holding two banners. Each banner is decoded before
    // it is added to its box.
    for (int c = 0; c < 2; ++c) {
      TBannerContainer& container = *p.BannerContainers().Add();
      container.SetSkinID(static_cast<std::uint32_t>(skin.ID));
      container.SetLeft(20 + 700 * c);
      container.SetTop(10);
      for (int i = 0; i < 2; ++i) {
        TBanner& banner = *p.Banners().Add();
        SaveJpeg(Solid(300, 60, Color32(std::uint8_t(100 * c), std::uint8_t(120 * i), 200)), banner.Data(), 90);
        banner.SetInterval(600000);
        banner.Decode();
        container.AddBanner(&banner);
      }
    }
  }
  // The file name depends on Skinned, and the project is saved through a memory stream into the
  // caller's temporary folder.
  const std::string file = (Dir.path() + (Skinned ? "/skinned.prj" : "/plain.prj")).toStdString();
  TMemoryStream stream;
  p.SaveToStream(stream);
  stream.SaveToFile(file);
  return file;
}

// A main window on a project, with the timing engine; everything goes when it does.
struct TWindow {
  // The timing engine is installed before the window is built, so the window draws through it.
  // processEvents lets the show take effect before any measuring starts.
  explicit TWindow(const std::string& Project) : Engine(true) {
    Previous = SetGraphicEngine(&Engine);
    TfrmMain::SetDefaultTerminateHook([](TfrmMain& W) { W.hide(); });
    TStartOptions options;
    options.Args = {Project};
    Window = std::make_unique<TfrmMain>(options);
    Window->show();
    QCoreApplication::processEvents();
  }
  // The window is destroyed and its pending events are handled before the previous engine is
  // restored. This way the window never outlives the engine it was built on.
  ~TWindow() {
    Window.reset();
    QCoreApplication::processEvents();
    SetGraphicEngine(Previous);
  }
  TStatsGraphicEngine Engine;
  TVnCustomGraphicEngine* Previous = nullptr;
  std::unique_ptr<TfrmMain> Window;
};

// Builds the region again on every iteration. The rects counter reports the count from the last
// run.
void BM_SkinRegion(benchmark::State& State) {
  const Bitmap32 skin = benchskins::RaggedSkin(1024, 768);
  int rects = 0;
  for (auto _ : State) {
    const QRegion region = TfrmMain::RegionFromBitmap(skin);
    rects = region.rectCount();
    benchmark::DoNotOptimize(rects);
  }
  State.counters["rects"] = rects;
}
BENCHMARK(BM_SkinRegion)->Unit(benchmark::kMillisecond);

// Applies the style again and again to the same window. The counters read the window's final
// buttons, displays and boxes.
void BM_ApplySkinnedStyle(benchmark::State& State) {
  QTemporaryDir dir;
  TWindow w(WriteProject(dir, true));
  for (auto _ : State) {
    w.Window->ApplyWindowStyle();
    benchmark::DoNotOptimize(w.Window->ImageButtons().size());
  }
  State.counters["buttons"] = static_cast<double>(w.Window->ImageButtons().size());
  State.counters["displays"] = static_cast<double>(w.Window->TimeDisplays().size());
  State.counters["boxes"] = w.Window->BannerImages().Count();
}
BENCHMARK(BM_ApplySkinnedStyle)->Unit(benchmark::kMillisecond)->Iterations(50);

void SendMouse(QWidget& W, QEvent::Type Type, int X, int Y, Qt::MouseButton Button, Qt::MouseButtons Held) {
  const QPointF local(X, Y);
  QMouseEvent event(Type, local, W.mapToGlobal(local), Button, Held, Qt::NoModifier);
  QApplication::sendEvent(&W, &event);
}

// Builds a window on a fresh project and drags a joined group. When the paint box or the board is
// missing, the benchmark is skipped with an error.
void DragRepaint(benchmark::State& State, bool Skinned) {
  QTemporaryDir dir;
  TWindow w(WriteProject(dir, Skinned));
  TfrmMain& window = *w.Window;
  auto* box = dynamic_cast<TQtPaintBox*>(w.Engine.ClientControl());
  TVnJigsawBoard* board = window.Application()->Board();
  if (!box || !board) {
    State.SkipWithError("no game");
    return;
  }
  // Join the top-left 5 x 4 block at (150, 120) as one group.
  const int cols = std::min(5, board->Columns), rows = std::min(4, board->Rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      TPiece& p = *board->Pieces[r][c];
      p.Rotation = 0;
      p.Joined = 1;
      // A piece with a left knob is shifted left by half the knob, so its cell lines up on the
      // grid. With CellWidth 50 and no knob, column 2 starts at 150 + 100 = 250.
      p.X = 150 + c * board->CellWidth - (p.LeftSide != 0 ? p.LeftKnob / 2 : 0);
      p.Y = 120 + r * board->CellHeight - (p.TopSide != 0 ? p.TopKnob / 2 : 0);
    }
  window.Application()->Workspace()->RepaintAll();
  box->repaint();
  // Grips the middle piece, row 2, column 2 of a 4 x 5 block, and presses at its centre. This
  // starts the drag of the whole group.
  TPiece& grip = *board->Pieces[rows / 2][cols / 2];
  int x = grip.X + grip.Width / 2, y = grip.Y + grip.Height / 2;
  SendMouse(*box, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
  double worst = 0, sumPaint = 0, sumShow = 0;
  int step = 0, samples = 0;
  for (auto _ : State) {
    // The direction flips every 60 steps, so the drag moves 180 pixels right, then 180 back. y
    // moves 1 pixel per step with the same sign, because 3 / 3 = 1 and -3 / 3 = -1.
    const int dx = (step / 60) % 2 == 0 ? 3 : -3;
    ++step;
    x += dx;
    y += dx / 3;
    // Paint is the growth of the engine's paint total across the move and the repaint. Show is the
    // wall time of the synchronous repaint. Their sum is the iteration time.
    const double paintBefore = w.Engine.TotalPaintMilliseconds();
    SendMouse(*box, QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton);
    const auto showStart = std::chrono::steady_clock::now();
    box->repaint();
    const double show = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - showStart).count();
    const double paint = w.Engine.TotalPaintMilliseconds() - paintBefore;
    State.SetIterationTime((paint + show) / 1000.0);
    worst = std::max(worst, paint + show);
    sumPaint += paint;
    sumShow += show;
    ++samples;
  }
  // Releasing the button ends the drag before the counters are filled. The averages fall back to 0
  // when no iteration ran.
  SendMouse(*box, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
  State.counters["pieces"] = board->Columns * board->Rows;
  State.counters["surface_w"] = box->width();
  State.counters["surface_h"] = box->height();
  State.counters["worst_ms"] = worst;
  State.counters["paint_ms"] = samples ? sumPaint / samples : 0;
  State.counters["show_ms"] = samples ? sumShow / samples : 0;
}

void BM_DragRepaintSkinned(benchmark::State& State) { DragRepaint(State, true); }
void BM_DragRepaintDefault(benchmark::State& State) { DragRepaint(State, false); }
BENCHMARK(BM_DragRepaintSkinned)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_DragRepaintDefault)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
  // Uses the offscreen platform only when none was chosen in the environment.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  TQtPlatform platform;
  QTemporaryDir home;
  // Settings and scores of the runs go to a folder of their own.
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  // The library made from the default seed is written into the temporary home and installed from
  // there. No prebuilt library file is needed.
  const std::vector<std::uint8_t>& library = TemplateLibraryBlock(kDefaultTemplateSeed);
  const std::string libraryFile = (home.path() + "/all.vnpz").toStdString();
  TMemoryStream(library).SaveToFile(libraryFile);
  InstallPieceServices(libraryFile);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
