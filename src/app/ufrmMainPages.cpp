// The main window's pages: the page command and the high-score entry page.
#include <exception>
#include <string>

#include <QPointer>

#include "app/ModalHost.h"
#include "app/QtPlatform.h"
#include "app/ufrmHTML.h"
#include "app/ufrmMain.h"
#include "data/uScriptAction.h"
#include "present/uHTML.h"

namespace tessellon::app {

namespace {
// How long a page may take to load before its window is shown anyway (the first page also starts
// the web engine).
constexpr int kPageLoadWait = 5000;
}  // namespace

void TfrmMain::ShowPage(TScriptParameter* Parameter) {
  if (FPageWindow) FPageWindow->hide();
  if (!Parameter || Parameter->Count() != 1) return;
  FClosePageAfterCommand = true;
  const TScriptParam& param = Parameter->Items(0);
  if (param.Kind != kScriptParamText) return;
  html::TPageRequest request;
  try {
    request = html::ParsePageRequest(param.AsText());
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  if (!FPageWindow) {
    FPageWindow = new TfrmHTML(this);
    FPageWindow->Dispatch = [this](TScriptItem& Script) {
      ExecuteCommand(nullptr, Script.ID(), &Script.Parameter());
    };
  }
  QPointer<TfrmHTML> page = FPageWindow;
  if (request.Width && request.Height) page->resize(*request.Width, *request.Height);
  page->HighScore = FHighScore.get();
  page->TimerCount = FApplication->GameTime();
  page->CurrentBitmapName = FApplication->PictureName;
  page->CurrentName = FPlayerName;
  page->Level = FLevel;
  const std::string path = html::ResolvePath(FromCp1252(request.Name).toStdString(), GetBaseFolder(FEmbedded));
  // Shown once prepared, so the player never sees a blank or half-filled page.
  if (page->Navigate(path)) page->WaitPrepared(kPageLoadWait);
  if (!page || Destroyed()) return;
  page->CentreOnScreen();
  if (InStartScript()) {
    FPageModal = true;
    ExecModal(*page);
    FPageModal = false;
  } else {
    page->show();
    page->raise();
    page->activateWindow();
  }
}

std::optional<std::string> TfrmMain::ShowHighScorePage(const std::string& Path, std::int32_t Width,
                                                       std::int32_t Height, bool* Shown) {
  if (Shown) *Shown = false;
  TfrmHTML page(this);
  if (Width > 0 && Height > 0) page.resize(Width, Height);
  page.CustomExecuteEvent = [](TfrmHTML& Sender, TScriptItem& Script) {
    if (Script.ID() == html::kActionHighScoreEntry) Sender.done(QDialog::Accepted);
  };
  page.CurrentName = FPlayerName;
  page.CurrentBitmapName = FApplication->PictureName;
  page.TimerCount = FApplication->TimeTaken();  // the time being scored
  if (OnHighScorePage) OnHighScorePage(page);
  if (!page.Navigate(Path)) return std::nullopt;
  page.WaitPrepared(kPageLoadWait);
  page.CentreOnScreen();
  if (Shown) *Shown = true;
  if (ExecModal(page) != QDialog::Accepted) return std::nullopt;
  // The page has no room to say so: characters the table cannot keep are left out.
  return ToCp1252(KeepCp1252(page.ReadHighScoreName()));
}

void TfrmMain::HidePageForGame() {
  if (FPageWindow && FPageWindow->isVisible() && !InStartScript()) FPageWindow->hide();
}

}  // namespace tessellon::app
