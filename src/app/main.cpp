// The process entry: the Qt application, the platform pieces, the main window and its loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "app/ModalHost.h"
#include "app/QtPlatform.h"
#include "app/uQuitSignals.h"
#include "app/uStatsEngine.h"
#include "app/ufrmMain.h"
#include "data/uProduct.h"
#include "gst/uVnGstMediaDevice.h"
#include "gui/uVnGraphicEngine.h"
#include "gui/uVnSkinEngine.h"
#include "jigsaw/uVnPieceServices.h"
#include "services/uVnConfig.h"

#ifndef TESSELLON_VERSION
#define TESSELLON_VERSION "0"
#endif

namespace {

// Answered before Qt starts, so they work without a display.
bool AnswerInformationRequest(int argc, char** argv) {
  if (argc != 2) return false;
  const char* slash = std::strrchr(argv[0], '/');
  const std::string name = slash ? slash + 1 : argv[0];
  const std::string request = argv[1];
  if (request == "--version") {
    std::cout << name << ' ' << TESSELLON_VERSION << '\n';
    return true;
  }
  if (request != "--help" && request != "-h") return false;
  std::cout << "Usage: " << name << " [FILE [OPTION [PAGEFILE]]]\n"
            << "A jigsaw-puzzle game.\n\n"
            << "  FILE      a project (.prj) to play, or a saved game (.jsw) to go on with. A program\n"
            << "            with a game appended to it plays that game, and of files only its saved\n"
            << "            games; a saved game given to the program without one brings the game it\n"
            << "            was saved from (the program it names, or one of that name beside it).\n"
            << "  OPTION    -T deletes the project file once it is loaded; a saved game after a\n"
            << "            project goes on in that project\n"
            << "  PAGEFILE  the game's HTML pages are looked up beside this file\n"
            << "  --help    shows this text\n"
            << "  --version shows the version\n\n"
            << "Without FILE, a program with a game appended plays it; one without ends.\n"
            << "Environment: TESSELLON_AUDIO_SINK (a GStreamer sink description for the sound),\n"
            << "TESSELLON_STATS=1 (timings of the start and of every repaint on standard error),\n"
            << "TESSELLON_AUTOSAVE_INTERVAL_MS (the shortest time between two saves of the game in\n"
            << "progress after joins, default 10000).\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessellon;
  if (AnswerInformationRequest(argc, argv)) return 0;
  // The game appended to the program is read and inflated while the window system starts.
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  auto appendedGame = std::make_shared<TAppendedGameReader>(ec ? std::string("/proc/self/exe") : exe.string());
  // So are the default theme's pictures (plain pixel work).
  std::unique_ptr<TVnGamesSkin> skin;
  std::thread skinThread([&skin] {
    try {
      skin = std::make_unique<TVnGamesSkin>();
    } catch (...) {
      // Made on first use instead.
    }
  });
  // The web engine's shared GL context is made when the page module loads (app/uPageView.cpp).
  // The menu bar is the game's own, themed and skinned: it stays in the window. A desktop's
  // global menu would take it out, and merely asking the session bus whether there is one cost
  // the start a bus connection (or, without a session bus, a dbus-launch attempt).
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  app::TGameApplication application(argc, argv);
  QApplication::setApplicationName(kProductName);
  QApplication::setApplicationDisplayName(kProductName);

  // The settings are read once at start and written back at the end (FinalizeAppConfig).
  AppConfig();
  // A logout or `kill` ends the program through its normal end, which keeps the game in progress.
  // From here on: the window's start may already wait in a dialog.
  app::TQuitSignals quitSignals([](int) {
    if (app::TfrmMain* window = app::TfrmMain::Instance()) window->EndBySignal();
    else QCoreApplication::quit();
  });

  skinThread.join();
  if (skin) {
    // One made meanwhile (nothing should have asked yet) stays.
    if (std::unique_ptr<TVnGamesSkin> earlier = SetGamesSkin(std::move(skin))) SetGamesSkin(std::move(earlier));
  }
  app::TStartOptions options;
  options.ExePath = ec ? std::string() : exe.string();
  options.AppendedGame = std::move(appendedGame);
  for (int i = 1; i < argc; ++i) options.Args.emplace_back(argv[i]);

  // Sound starts once the player sees the game: GStreamer, its plugins and a pipeline per sound
  // would otherwise share the start's cores (a sound played earlier starts its own at once).
  TVnGstMediaDevice::DeferOpening();
  // TESSELLON_TRIAL=1 (the mutation sweep): every dialog is answered with its default and printed
  // on stderr, and the program ends soon after its first frame, through its normal end.
  const char* trial = std::getenv("TESSELLON_TRIAL");
  const bool trialRun = trial && std::string(trial) == "1";
  if (trialRun) {
    app::SetModalHandler([](QDialog& Dialog) {
      std::fprintf(stderr, "trial-dialog %s %s\n", Dialog.metaObject()->className(),
                   Dialog.windowTitle().toUtf8().constData());
      return int(QDialog::Accepted);
    });
    app::SetFileDialogHandler([](const app::TFileDialogRequest&) { return std::optional<app::TFileDialogAnswer>(); });
  }
  app::TQtPaintBox::SetOnFirstFrame([trialRun] {
    TVnGstMediaDevice::StartDeferredDevices();
    if (!trialRun) return;
    std::fprintf(stderr, "trial-first-frame\n");
    QTimer::singleShot(500, [] {
      if (app::TfrmMain* window = app::TfrmMain::Instance()) window->TerminateProgram();
    });
  });
  InstallGstMediaDevice();
  // Beside the program, else where it is installed.
  InstallPieceServices();

  app::TQtPlatform platform;
  app::TStatsGraphicEngine engine;
  SetGraphicEngine(&engine);
  int result = 0;
  // Whatever escapes the window (its set-up runs before the event loop) is shown, not a crash.
  try {
    app::TfrmMain window(options);
    if (!window.Terminated()) {
      window.show();
      result = QApplication::exec();
    }
    if (window.ExitStatus() != 0) result = window.ExitStatus();
  } catch (const std::exception& e) {
    app::ShowUnhandledError(e.what());
    result = 1;
  }
  TVnGstMediaDevice::FinishStarting();
  SetGraphicEngine(nullptr);
  FinalizeAppConfig();
  return result;
}
