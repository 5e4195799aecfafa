// The GUI tests run on the GUI thread with a QApplication alive (offscreen unless told otherwise).
#include <QApplication>
#include <QByteArray>

#include <gtest/gtest.h>

#include "app/uPageView.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  // The page module's web engine: no GPU and no sandbox in the test environment (often root).
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray("--no-sandbox --disable-gpu"));
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication App(argc, argv);
  tessellon::app::SetPageModulePath(TESSELLON_BINARY_DIR "/libtessellon-pages.so");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
