// The page command as the player meets it: from the command to a page that is shown and prepared
// (loaded, fitted, placeholders filled). The first page of a process also loads the page module and
// starts the web engine; later pages reuse both. The showcase's menu page in the main window of the
// default game.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>

#include "app/ModalHost.h"
#include "app/QtPlatform.h"
#include "app/uPageView.h"
#include "app/uStatsEngine.h"
#include "app/ufrmHTML.h"
#include "app/ufrmMain.h"
#include "data/uScriptAction.h"
#include "data/uScriptCommands.h"
#include "jigsaw/uVnPieceServices.h"

using namespace tessellon;
using namespace tessellon::app;

namespace {

const std::string kPage = TESSELLON_BINARY_DIR "/games/showcase-pages/menu.html,720,560";
TfrmMain* gWindow = nullptr;
double gFirstMs = 0;

double ShowPageMs() {
  TScriptParameter p;
  p.AddText(kPage);
  const auto start = std::chrono::steady_clock::now();
  gWindow->ExecuteCommand(nullptr, cmd::kShowPage, &p);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!gWindow->PageWindow() || !gWindow->PageWindow()->Prepared() || !gWindow->PageWindow()->isVisible()) {
    std::fprintf(stderr, "bench_pages: the page was not shown\n");
    std::exit(1);
  }
  return ms;
}

void BM_ShowPageAgain(benchmark::State& State) {
  for (auto _ : State) State.SetIterationTime(ShowPageMs() / 1000.0);
  State.counters["first_ms"] = gFirstMs;
}
BENCHMARK(BM_ShowPageAgain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  SetPageModulePath(TESSELLON_BINARY_DIR "/libtessellon-pages.so");
  TQtPlatform platform;
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  InstallPieceServices(TESSELLON_BINARY_DIR "/all.vnpz");
  TStatsGraphicEngine engine;
  SetGraphicEngine(&engine);
  // The picture chooser of the default game is answered at once.
  SetModalHandler([](QDialog&) { return int(QDialog::Accepted); });
  {
    TStartOptions options;
    options.Args = {TESSELLON_BINARY_DIR "/games/default.prj"};
    TfrmMain window(options);
    window.show();
    gWindow = &window;
    gFirstMs = ShowPageMs();
    std::printf("first page: %.1f ms (module loaded: %s)\n", gFirstMs, PageModuleLoaded() ? "yes" : "no");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gWindow = nullptr;
  }
  SetGraphicEngine(nullptr);
  return 0;
}
