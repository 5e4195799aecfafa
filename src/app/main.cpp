// The process entry: the Qt application, the platform pieces, the main window and its loop.
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>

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
  app::TQtPaintBox::SetOnFirstFrame([] { TVnGstMediaDevice::StartDeferredDevices(); });
  InstallGstMediaDevice();
  const std::filesystem::path folder = ec ? std::filesystem::current_path() : exe.parent_path();
  InstallPieceServices((folder / "all.vnpz").string());

  app::TQtPlatform platform;
  app::TStatsGraphicEngine engine;
  SetGraphicEngine(&engine);
  int result = 0;
  {
    app::TfrmMain window(options);
    if (!window.Terminated()) {
      window.show();
      result = QApplication::exec();
    }
  }
  SetGraphicEngine(nullptr);
  FinalizeAppConfig();
  return result;
}
