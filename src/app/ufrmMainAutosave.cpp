// The game in progress kept in the background and offered again at the next start of its game.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include "app/ModalHost.h"
#include "app/QtPlatform.h"
#include "app/ufrmDialogs.h"
#include "app/ufrmMain.h"
#include "core/Dialogs.h"
#include "data/uAutosave.h"
#include "services/uVnConfig.h"

namespace tessellon::app {

namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::unique_ptr<TVnCustomConfig> CopySettings(TVnCustomConfig& Source) {
  auto copy = std::make_unique<TVnConfig>();
  copy->SetStore(Source.Store());
  copy->SetAppName(Source.AppName());
  for (int i = 0; i < Source.ItemCount(); ++i) *copy->AddItem() = Source.Items(i);
  return copy;
}

}  // namespace

void TfrmMain::HashProject(const TMemoryStream& Bytes) {
  FProjectHash = Fnv1a64(Bytes.Memory(), static_cast<std::size_t>(Bytes.Size()), FProjectHash);
}

bool TfrmMain::AutosaveAllowed() const {
  if (!FGameInProgress || FAutosavePath.empty() || !FProject || !FApplication) return false;
  // Not while the start and its script run (the player has not come to the game yet), nor once
  // the window is cleaned up.
  if (Creating() || InStartScript() || Destroyed()) return false;
  const TVnJigsawBoard* board = FApplication->Board();
  return board && !board->Won && board->Columns > 0 && board->Rows > 0;
}

void TfrmMain::AutosaveNow() {
  if (!AutosaveAllowed()) return;
  if (FAutosaveTimer) FAutosaveTimer->stop();
  FAutosaveThrottle.Saved(NowMs());
  try {
    TJigsawFile file;
    DescribeGame(file);
    FAutosaveWriter->Write(FAutosavePath, SavedGameBytes(file));
    // The view goes to our settings: the saved game keeps its format.
    AppConfig().WriteString(AutosaveViewKey(FProjectHash), FApplication->Board()->View().ToText());
    // The settings reach the disk with the autosave, not only at a normal exit: a copy, saved by the
    // writer after the game (writing the file costs a sync, the copy microseconds).
    FAutosaveWriter->SaveSettings(CopySettings(AppConfig()));
  } catch (const std::exception& e) {
    std::cerr << "tessellon: the game could not be saved in the background: " << e.what() << "\n";
  }
}

void TfrmMain::GameJoined() {
  if (!AutosaveAllowed()) return;
  const std::int64_t now = NowMs();
  const TAutosaveThrottle::TDecision decision = FAutosaveThrottle.Joined(now);
  if (decision.SaveNow) {
    AutosaveNow();
  } else if (decision.Schedule && FAutosaveTimer) {
    FAutosaveTimer->start(static_cast<int>(std::clamp<std::int64_t>(decision.DueAt - now, 0, 24LL * 3600 * 1000)));
  }
}

bool TfrmMain::AutosaveScheduled() const { return FAutosaveTimer && FAutosaveTimer->isActive(); }

void TfrmMain::DeleteAutosave() {
  if (FAutosaveTimer) FAutosaveTimer->stop();
  FAutosaveThrottle.Reset();
  if (!FAutosavePath.empty() && FAutosaveWriter) FAutosaveWriter->Remove(FAutosavePath);
  if (!FAutosavePath.empty() && AppConfig().Find(AutosaveViewKey(FProjectHash)))
    AppConfig().WriteString(AutosaveViewKey(FProjectHash), "");
}

void TfrmMain::FlushAutosave() {
  if (FAutosaveWriter) FAutosaveWriter->Wait();
}

void TfrmMain::EndBySignal() {
  AutosaveNow();
  FlushAutosave();
  TerminateProgram();
  // A dialog open at the start (the chooser, the continue question) runs its own loop before the
  // program's, where quitting is not heard: it is answered with "no" so the start can unwind.
  // Topmost first, so that a dialog's own question closes before the dialog.
  for (int guard = 0; guard < 16; ++guard) {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) break;
    dialog->reject();
  }
}

bool TfrmMain::OfferAutosave() {
  if (FAutosavePath.empty() || !FProject || FProject->Pictures.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FAutosavePath, ec)) return false;
  TAutosaveSummary summary;
  try {
    summary = ReadAutosaveSummary(FAutosavePath, *FProject);
  } catch (const EJigsawFileError& e) {
    // Nothing the player can do about it: said, removed, and the start goes on as without it.
    std::cerr << "tessellon: " << e.what() << " (" << FAutosavePath << ")\n";
    DeleteAutosave();
    MessageDlg(std::string(e.what()) + " A new game starts.", TMsgDlgType::mtInformation, TMsgDlgButtons::mbOK);
    return false;
  }
  TfrmContinuePuzzle dialog(this);
  dialog.SetPuzzle(FromCp1252(summary.PictureName), summary.Pieces, FormatTime(summary.GameTime));
  const int answer = ExecModal(dialog);
  if (Ending()) return false;
  if (answer == TfrmContinuePuzzle::kNewGame) {
    DeleteAutosave();
    return false;
  }
  if (answer != QDialog::Accepted) return false;
  FSetupFailed = false;
  bool resumed = false;
  try {
    resumed = LoadSavedGame(FAutosavePath) && !FSetupFailed && FApplication->Board();
  } catch (const std::exception& e) {
    ShowError(e);
  }
  // What did not play (LoadSavedGame has said why) would be offered again at every start; a big
  // game whose build the player cancelled is still there to go on with another time.
  if (!resumed && !Ending() && !FBuildCancelled) DeleteAutosave();
  if (resumed) {
    // The view the player left, when our settings still have it.
    TBoardView view;
    if (view.Parse(AppConfig().ReadString(AutosaveViewKey(FProjectHash), ""))) FApplication->Board()->SetView(view);
  }
  return resumed;
}

void TfrmMain::changeEvent(QEvent* Event) {
  QMainWindow::changeEvent(Event);
  // The player went to another window (or the desktop is going away): keep the game as it is.
  if (Event->type() == QEvent::ActivationChange && !isActiveWindow()) AutosaveNow();
}

}  // namespace tessellon::app
