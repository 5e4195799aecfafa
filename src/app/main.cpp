// The process entry: the Qt application, the platform pieces, the main window and its loop.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "app/ModalHost.h"
#include "app/QtPlatform.h"
#include "app/uStatsEngine.h"
#include "app/ufrmMain.h"
#include "data/uProduct.h"
#include "gst/uVnGstMediaDevice.h"
#include "gui/uVnGraphicEngine.h"
#include "jigsaw/uVnPieceServices.h"
#include "services/uVnConfig.h"

int main(int argc, char** argv) {
  using namespace tessellon;
  // The web engine's shared GL context is made when the page module loads (app/uPageView.cpp).
  app::TGameApplication application(argc, argv);
  QApplication::setApplicationName(kProductName);
  QApplication::setApplicationDisplayName(kProductName);

  // The settings are read once at start and written back at the end (FinalizeAppConfig).
  AppConfig();

  app::TStartOptions options;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  options.ExePath = ec ? std::string() : exe.string();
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
  const std::filesystem::path folder = ec ? std::filesystem::current_path() : exe.parent_path();
  InstallPieceServices((folder / "all.vnpz").string());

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
  SetGraphicEngine(nullptr);
  FinalizeAppConfig();
  return result;
}
