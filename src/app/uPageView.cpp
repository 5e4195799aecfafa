#include "app/uPageView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QStringList>
#include <QSurfaceFormat>

#ifndef TESSELLON_PAGES_INSTALL_DIR
#define TESSELLON_PAGES_INSTALL_DIR ""
#endif
#ifndef TESSELLON_PAGES_RELATIVE_DIR
#define TESSELLON_PAGES_RELATIVE_DIR "../lib/tessellon"
#endif

// Qt's setter of the context every later context shares with (exported by QtGui, declared in its
// private headers).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* Context);

namespace tessellon::app {

namespace {

// The web engine shares its GL textures through Qt's global share context. Qt::AA_ShareOpenGLContexts
// set before the application would make that context at every start, loading the GL driver (tens of
// megabytes and threads) into a game that may never show a page; it is made here, as Qt makes it,
// before the module's first load.
void EnsureGlobalShareContext() {
  if (QOpenGLContext::globalShareContext()) return;
  // The engine asks for the attribute too; Qt's complaint that it comes after the application is
  // answered by the context made here.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qInstallMessageHandler(previous);
  auto* context = new QOpenGLContext;  // lives as long as the process, as Qt's own would
  context->setFormat(QSurfaceFormat::defaultFormat());
  context->create();
  qt_gl_set_global_share_context(context);
}

QString gModulePath;
TCreatePageViewFn gCreate = nullptr;
QString gLoadError;

// Beside the program (the build and a game written anywhere with its module), in the lib folder
// of an installed tree, and where the install puts it.
QStringList Candidates() {
  if (!gModulePath.isEmpty()) return {gModulePath};
  const QString dir = QCoreApplication::applicationDirPath();
  QStringList out{dir + "/" + kPageModuleName,
                  dir + "/" + QStringLiteral(TESSELLON_PAGES_RELATIVE_DIR) + "/" + kPageModuleName};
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
    EnsureGlobalShareContext();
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
