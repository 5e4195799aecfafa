#include "app/uPageView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#ifndef TESSELLON_PAGES_INSTALL_DIR
#define TESSELLON_PAGES_INSTALL_DIR ""
#endif

namespace tessellon::app {

namespace {

QString gModulePath;
TCreatePageViewFn gCreate = nullptr;
QString gLoadError;

// Beside the program (the build and a game written anywhere with its module), in the lib folder
// of an installed tree, and where the install puts it.
QStringList Candidates() {
  if (!gModulePath.isEmpty()) return {gModulePath};
  const QString dir = QCoreApplication::applicationDirPath();
  QStringList out{dir + "/" + kPageModuleName, dir + "/../lib/tessellon/" + kPageModuleName};
  const QString installed = QStringLiteral(TESSELLON_PAGES_INSTALL_DIR);
  if (!installed.isEmpty()) out << installed + "/" + kPageModuleName;
  return out;
}

bool Load() {
  if (gCreate) return true;
  QStringList tried;
  for (const QString& path : Candidates()) {
    if (!QFileInfo(path).isFile()) {
      tried << path;
      continue;
    }
    // Kept loaded until the process ends: the engine cannot be unloaded safely.
    auto* library = new QLibrary(path);
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load()) {
      gLoadError = library->errorString();
      delete library;
      return false;
    }
    gCreate = reinterpret_cast<TCreatePageViewFn>(library->resolve(kCreatePageViewSymbol));
    if (!gCreate) {
      gLoadError = path + " is not a page module.";
      return false;
    }
    return true;
  }
  gLoadError = "The page module " + QString(kPageModuleName) + " was not found (looked for " +
               tried.join(", ") + ").";
  return false;
}

}  // namespace

std::unique_ptr<TPageView> CreatePageView(QWidget* Parent, QString* Error) {
  if (!Load()) {
    if (Error) *Error = gLoadError;
    return nullptr;
  }
  return std::unique_ptr<TPageView>(gCreate(Parent));
}

bool PageModuleLoaded() { return gCreate != nullptr; }

void SetPageModulePath(const QString& Path) { gModulePath = Path; }

}  // namespace tessellon::app
