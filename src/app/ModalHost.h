#pragma once
// Every modal dialog, file dialog and print job of the shell goes through here, so the GUI tests
// can answer them without a person (and without a window system) while the real program shows
// them normally.
#include <functional>
#include <optional>

#include <QString>

class QDialog;

namespace tessellon::app {

// Runs Dialog modally and returns its result (QDialog::Accepted / Rejected or a custom code
// given to done()). Default: Dialog.exec().
int ExecModal(QDialog& Dialog);

// Tests: Handler gets every dialog instead of exec(); it may read and change the dialog's
// widgets and returns the result the dialog would have ended with. Empty restores exec().
using TModalHandler = std::function<int(QDialog& Dialog)>;
TModalHandler SetModalHandler(TModalHandler Handler);

// A file dialog: Filter is in the "Name|*.ext|Name|*.ext" form of the game's texts.
struct TFileDialogRequest {
  bool Save = false;
  QString Title;
  QString Filter;
  QString DefaultSuffix;  // without the dot; empty for none
  QString InitialName;
  QString Directory;  // where the dialog opens; empty: the dialog's own choice
};
struct TFileDialogAnswer {
  QString FileName;
  int FilterIndex = 1;  // 1-based, as the game counts its filters
};
// Shows an open or save dialog; nothing when it was cancelled.
std::optional<TFileDialogAnswer> AskFileName(const TFileDialogRequest& Request);

using TFileDialogHandler = std::function<std::optional<TFileDialogAnswer>(const TFileDialogRequest&)>;
TFileDialogHandler SetFileDialogHandler(TFileDialogHandler Handler);

// Wall time spent so far inside modal dialogs and file dialogs shown to the player (not those a
// handler answered): the start-up figures leave out the time the player took to choose.
double ModalWaitMilliseconds();

// "Name|*.ext|Name2|*.ext2" -> Qt's "Name (*.ext);;Name2 (*.ext2)" list, one entry per pair.
QString QtFilterFromGameFilter(const QString& Filter);

}  // namespace tessellon::app
