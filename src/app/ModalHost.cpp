/*
 * Sends modal dialogs and file dialogs either to a test handler or to Qt, and keeps a running
 * total of the wall time spent in the ones actually shown. ExecModal and AskFileName first check a
 * handler held in a function-local static, and open the real dialog only when it is empty. A
 * scoped clock adds each shown dialog's time to the file-level total that ModalWaitMilliseconds
 * reads. With stats on, the first dialog painted in the run prints its time since process start,
 * once.
 */
#include "app/ModalHost.h"

#include <chrono>

#include <cstdio>

#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QStringList>

#include "app/QtPlatform.h"

namespace tessellon::app {

namespace {
// Created on the first call and empty until a Set call stores a handler.
TModalHandler& ModalHandler() {
  static TModalHandler handler;
  return handler;
}
TFileDialogHandler& FileHandler() {
  static TFileDialogHandler handler;
  return handler;
}
double gModalWaitMs = 0.0;

// Adds the lifetime of the object to the modal wait.
struct TWaitClock {
  std::chrono::steady_clock::time_point Started = std::chrono::steady_clock::now();
  // Runs when the clock leaves scope, so the time is counted however the dialog ends.
  ~TWaitClock() {
    gModalWaitMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Started).count();
  }
};
// With TESSELLON_STATS=1: "first-dialog <ms>" (from the start of the process) when the first
// dialog of the run paints, the time a player waits for the picture chooser.
class TFirstDialogClock : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && !gFirstDialogShown) {
      gFirstDialogShown = true;
      std::fprintf(stderr, "first-dialog %.2f\n", MillisecondsSinceProcessStart());
      std::fflush(stderr);
      // Removed after the first paint, so each dialog reports at most once.
      Watched->removeEventFilter(this);
    }
    // Returning false lets the paint go on to the dialog.
    return false;
  }
  static inline bool gFirstDialogShown = false;
};
}  // namespace

double ModalWaitMilliseconds() { return gModalWaitMs; }

int ExecModal(QDialog& Dialog) {
  if (ModalHandler()) return ModalHandler()(Dialog);
  TWaitClock clock;
  TFirstDialogClock firstDialog;
  // firstDialog lives until exec returns, so the filter stays valid for as long as the dialog
  // runs.
  if (StatsEnabled() && !TFirstDialogClock::gFirstDialogShown) Dialog.installEventFilter(&firstDialog);
  return Dialog.exec();
}

TModalHandler SetModalHandler(TModalHandler Handler) {
  // The previous handler is handed back, so a test can put it back when it is done.
  TModalHandler old = std::move(ModalHandler());
  ModalHandler() = std::move(Handler);
  return old;
}

TFileDialogHandler SetFileDialogHandler(TFileDialogHandler Handler) {
  TFileDialogHandler old = std::move(FileHandler());
  FileHandler() = std::move(Handler);
  return old;
}

QString QtFilterFromGameFilter(const QString& Filter) {
  const QStringList parts = Filter.split('|');
  QStringList entries;
  // Items are read two at a time, and a trailing name with no pattern is dropped. For example,
  // "Pictures|*.bmp;*.jpg|All|*.*" gives "Pictures (*.bmp *.jpg);;All (*.*)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    const QString pattern = parts[i + 1];
    if (name.isEmpty() && pattern.isEmpty()) continue;
    // "Jigsaw Saved Data (*.jsw)" already names its pattern; Qt reads the part in brackets.
    if (!name.contains('(')) name += " (" + QString(pattern).replace(';', ' ') + ")";
    entries << name;
  }
  return entries.join(";;");
}

std::optional<TFileDialogAnswer> AskFileName(const TFileDialogRequest& Request) {
  if (FileHandler()) return FileHandler()(Request);
  TWaitClock clock;
  QFileDialog dialog(nullptr, Request.Title);
  dialog.setAcceptMode(Request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(Request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = QtFilterFromGameFilter(Request.Filter).split(";;", Qt::SkipEmptyParts);
  dialog.setNameFilters(filters);
  if (!Request.DefaultSuffix.isEmpty()) dialog.setDefaultSuffix(Request.DefaultSuffix);
  if (!Request.Directory.isEmpty()) dialog.setDirectory(Request.Directory);
  if (!Request.InitialName.isEmpty()) dialog.selectFile(Request.InitialName);
  // A cancelled dialog and an accepted one with no file both give nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  TFileDialogAnswer answer;
  answer.FileName = dialog.selectedFiles().front();
  const int index = filters.indexOf(dialog.selectedNameFilter());
  // The index counts from 1, and a selected filter missing from the list falls back to 1.
  answer.FilterIndex = index < 0 ? 1 : index + 1;
  return answer;
}

}  // namespace tessellon::app
