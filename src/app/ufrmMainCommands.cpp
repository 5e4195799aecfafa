// The command dispatcher, the menus built from the project's menu records, and the commands that
// live only here (about, help, sound, preview, solving, pause, marking, toggles, saving the play
// area, opening documents, the high-score table).
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>

#include "app/ModalHost.h"
#include "app/QtPlatform.h"
#include "app/uVnBGVFormPlayer.h"
#include "app/ufrmDialogs.h"
#include "app/ufrmHTML.h"
#include "app/ufrmMain.h"
#include "core/Dialogs.h"
#include "core/ImageCodecs.h"
#include "core/Shell.h"
#include "core/Streams.h"
#include "data/uOpenPolicy.h"
#include "data/uScriptAction.h"
#include "gui/uVnGraphicEngine.h"
#include "services/uVnDataFiles.h"
#include "services/uVnConfig.h"

namespace tessellon::app {

namespace {

// The usual shortcuts of the commands that have one.
QList<QKeySequence> ShortcutsOf(std::int32_t ID) {
  // Each command ID maps to its default keys; pause gets two. Any other ID gets an empty list, so
  // BuildMenu gives that item no shortcut.
  switch (ID) {
    case cmd::kNewGame: return {QKeySequence(Qt::CTRL | Qt::Key_N)};
    case cmd::kOpenSaved: return {QKeySequence(Qt::CTRL | Qt::Key_O)};
    case cmd::kSave: return {QKeySequence(Qt::CTRL | Qt::Key_S)};
    case cmd::kExit: return {QKeySequence(Qt::CTRL | Qt::Key_Q)};
    case cmd::kHelp: return {QKeySequence(Qt::Key_F1)};
    case cmd::kPreview: return {QKeySequence(Qt::Key_F2)};
    case cmd::kPause: return {QKeySequence(Qt::Key_P), QKeySequence(Qt::Key_Pause)};
    case cmd::kHighScores: return {QKeySequence(Qt::CTRL | Qt::Key_H)};
    case cmd::kSavePicture: return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)};
    default: return {};
  }
}

// These five commands get a checkable menu action; SetChecked later moves the check through the
// menu sender.
bool IsToggle(std::int32_t ID) {
  return ID == cmd::kSound || ID == cmd::kShowPicture || ID == cmd::kPause || ID == cmd::kGuide ||
         ID == cmd::kEdgesOnly;
}

}  // namespace

// --- Dispatcher -----------------------------------------------------------------------------------

void TfrmMain::ExecuteCommand(TObject* Sender, std::int32_t ID, TScriptParameter* Parameter) {
  // Without the application object, no command has anything to act on.
  if (!FApplication) return;
  // The exit script runs in the window being cleaned up: only its open commands mean anything.
  if (Destroyed() && !(FInExitScript && (ID == cmd::kOpenHidden || ID == cmd::kOpenNormal))) return;
  // Each ID calls one handler. The confirm and no-confirm variants of exit and auto-solve differ
  // only in the flag they pass. Unknown IDs do nothing but still reach the page check below.
  switch (ID) {
    case cmd::kOpenSaved: tbxOpenFromProjectClick(); break;
    case cmd::kSave: tbxSaveClick(); break;
    case cmd::kExit: ExitApplication(true); break;
    case cmd::kHelp: tbxHelpContentClick(); break;
    case cmd::kAbout: tbxAboutClick(); break;
    case cmd::kPreview: TBXShowClick(); break;
    case cmd::kAutoSolve: tbxAutoSolveClick(true); break;
    case cmd::kSound: tbxSoundClick(Sender); break;
    case cmd::kSelectSkin: SelectSkin(); break;
    case cmd::kOnePiece: tbxOnePieceSolveClick(); break;
    case cmd::kOpenHidden: ShellOpen(Parameter, true); break;
    case cmd::kHighScores: ShowHighScores(); break;
    case cmd::kShowPage: ShowPage(Parameter); break;
    case cmd::kPlayPicture: PlayPictureNumber(Parameter); break;
    case cmd::kNewGame: StartNewGame(); break;
    case cmd::kExitNoConfirm: ExitApplication(false); break;
    case cmd::kOpenNormal: ShellOpen(Parameter, false); break;
    case cmd::kAutoSolveNoConfirm: tbxAutoSolveClick(false); break;
    case cmd::kShowPicture: ToggleShowPicture(Sender); break;
    case cmd::kSavePicture: SavePicture(); break;
    case cmd::kMakeExecutable: MakeExecutable(); break;
    case cmd::kDifficulty: ChangeDifficulty(); break;
    case cmd::kPause: TogglePause(Sender); break;
    case cmd::kMarkAll: MarkAllPieces(true); break;
    case cmd::kUnmarkAll: MarkAllPieces(false); break;
    case cmd::kGuide: ToggleGuideImage(Sender); break;
    case cmd::kEdgesOnly: ToggleEdgesOnly(Sender); break;
    default: break;
  }
  // After any command, a visible modal page marked to close after commands is closed as accepted,
  // so a command button on a page also ends the page.
  if (FPageWindow && FPageModal && FPageWindow->isVisible() && FClosePageAfterCommand)
    FPageWindow->done(QDialog::Accepted);
}

// --- Menus ----------------------------------------------------------------------------------------

void TfrmMain::BuildMenu(std::uint8_t Placement, QWidget* Root, const TMenuList& Records, bool FirstLevel) {
  // Root must be a menu bar or a menu; anything else gets no items.
  auto* bar = qobject_cast<QMenuBar*>(Root);
  auto* menu = qobject_cast<QMenu*>(Root);
  if (!bar && !menu) return;

  for (const auto& record : Records) {
    // Only records for the requested placement are built: the menu bar uses placement 0 and the
    // context menu uses 1. Null records are skipped.
    if (!record || record->Placement != Placement) continue;
    // An empty caption falls back to the record's name.
    const QString text = FromCp1252(record->Caption.empty() ? record->Name : record->Caption);
    // A script whose ID is -1 counts as none, so its item is shown but runs nothing.
    TScriptItem* script = record->Script && record->Script->ID() != -1 ? record->Script.get() : nullptr;
    // Records with children become submenus. The recursive call passes FirstLevel as false, so
    // only nested submenus follow Visible; top-level submenus are always shown.
    if (!record->Children.empty()) {
      auto* sub = new QMenu(text, Root);
      QAction* action = sub->menuAction();
      if (!FirstLevel) action->setVisible(record->Visible != 0);
      if (script) {
        // A Qt submenu has no click of its own: opening it runs its script.
        connect(sub, &QMenu::aboutToShow, this, [this, script] { RunMenuScript(script, nullptr); });
      }
      BuildMenu(Placement, sub, record->Children, false);
      if (bar) bar->addMenu(sub);
      else menu->addMenu(sub);
      continue;
    }
    // This check comes after the children check, so a record with children and the caption "-"
    // still becomes a submenu.
    if (record->Caption == "-") {
      if (bar) bar->addSeparator();
      else menu->addSeparator();
      continue;
    }
    // The action is parented to Root and goes away with it.
    auto* action = new QAction(text, Root);
    action->setVisible(record->Visible != 0);
    if (script) {
      const std::int32_t id = script->ID();
      action->setData(id);
      // The lambda holds a shared copy of the sender, and RunMenuScript keeps another until the
      // queued run ends. SetChecked reaches the action through it.
      auto sender = std::make_shared<TMenuItemSender>(action);
      connect(action, &QAction::triggered, this, [this, script, sender] { RunMenuScript(script, sender); });
      if (IsToggle(id)) {
        action->setCheckable(true);
        // Only sound starts from the application's state; the other toggles start unchecked.
        action->setChecked(id == cmd::kSound ? FApplication->SoundOn() : false);
      }
      // Shortcuts only on the menu bar, and each key to one item.
      if (Placement == 0) {
        // FUsedShortcuts is emptied before the bar is built. insert returns false for a key
        // already taken, so if two items both run kSave, only the first gets Ctrl+S.
        QList<QKeySequence> keys;
        for (const QKeySequence& k : ShortcutsOf(id))
          if (FUsedShortcuts.insert(k.toString()).second) keys << k;
        if (!keys.isEmpty()) {
          action->setShortcuts(keys);
          // The keys work anywhere in the main window, not only while the menu has focus.
          action->setShortcutContext(Qt::WindowShortcut);
        }
      }
    }
    if (bar) bar->addAction(action);
    else menu->addAction(action);
  }
}

void TfrmMain::RunMenuScript(TScriptItem* Script, std::shared_ptr<TObject> Sender) {
  // Run from the event loop, after the menu has closed: a command may rebuild the menus. The
  // sender lives until the command is done.
  QMetaObject::invokeMethod(
      this,
      [this, Script, Sender] {
        // The window may have been cleaned up between queueing and running.
        if (Destroyed()) return;
        // The actual sender is set only while Execute runs and is cleared afterwards, so the
        // script sees the menu item only during this call.
        Script->SetActualSender(Sender.get());
        Script->Execute();
        Script->SetActualSender(nullptr);
      },
      Qt::QueuedConnection);
}

void TfrmMain::ClearMenu(QWidget* Root) {
  // Submenus are child widgets that clear() leaves behind; they go once their signals are done.
  for (QMenu* sub : Root->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) sub->deleteLater();
  // Root is one type or the other, so at most one of these two casts succeeds.
  if (auto* bar = qobject_cast<QMenuBar*>(Root)) bar->clear();
  if (auto* menu = qobject_cast<QMenu*>(Root)) menu->clear();
}

void TfrmMain::RebuildContextMenu() {
  ClearMenu(FContextMenu);
  if (FProject) BuildMenu(1, FContextMenu, FProject->Menus, true);
  // The engine gets the popup only when the context menu has actions; otherwise it gets null and
  // shows no popup.
  GraphicEngine().SetPopupMenu(FContextMenu->actions().isEmpty() ? nullptr : FPopup.get());
}

void TfrmMain::BuildMenuBar() {
  // Without project menus the existing bar is left as it is.
  if (FProject && !FProject->Menus.empty()) {
    ClearMenu(FToolbar);
    FUsedShortcuts.clear();
    BuildMenu(0, FToolbar, FProject->Menus, true);
  }
  // The separator and About entry are appended after the project's context items. The about box is
  // queued so it opens after the menu has closed.
  FContextMenu->addSeparator();
  QAction* about = FContextMenu->addAction("About Tessellon");
  connect(about, &QAction::triggered, this,
          [this] { QMetaObject::invokeMethod(this, [this] { AboutFromMenu(); }, Qt::QueuedConnection); });
}

void TfrmMain::AboutFromMenu() {
  if (Destroyed()) return;
  // The game stays paused while the box is open. FromMenu set to true skips the project's own
  // about document.
  TPauseScope pause(*FApplication);
  tbxAboutClick(true);
}

// --- Commands -------------------------------------------------------------------------------------

void TfrmMain::tbxAboutClick(bool FromMenu) {
  // A project with its own about document plays it instead, and the document closes on the next
  // input.
  if (!FromMenu && FProject && FProject->About2().Items().Count() > 0) {
    FAboutPlayer->SetDocument(&FProject->About2());
    FAboutPlayer->CloseOnInput = true;
    FAboutPlayer->Play();
    return;
  }
  TfrmAbout about(this);
  about.lblPlatformsCaption->show();
  about.lblPlatforms->show();
  about.pnlBottom->show();
  about.Image1->hide();
  // Over a skinned window the box sits in the middle of the skin's picture.
  if (FProject && FSkinIndex >= 0 && static_cast<std::size_t>(FSkinIndex) < FProject->Skins.size()) {
    const TMemoryStream& image = FProject->Skins[static_cast<std::size_t>(FSkinIndex)]->Image;
    TImageSize skin;
    // If the size cannot be read, it stays zero and the box is not moved. For example, with an
    // 800×600 skin, a 400×300 box and the window at (100, 50), the box moves to (300, 200).
    try {
      if (image.Size() > 0) skin = ReadImageSize(image.Memory(), image.Bytes().size());
    } catch (const EVnError&) {
      skin = {};
    }
    if (skin.Width > 0 && skin.Height > 0)
      about.move((skin.Width - about.width()) / 2 + x(), (skin.Height - about.height()) / 2 + y());
  }
  ExecModal(about);
}

void TfrmMain::tbxHelpContentClick() {
  // Beside the program first (a game written anywhere may bring its own page), then where the
  // program is installed.
  const std::string folder = std::filesystem::path(FExePath).parent_path().string();
  // The .html name is tried in every candidate folder before the .hlp name. The first existing
  // file is opened; if none exists, nothing happens and nothing is reported.
  for (const char* name : {"jigsawhelp.html", "jigsawhelp.hlp"}) {
    for (const std::string& file : DataFileCandidates(name, folder)) {
      std::error_code ec;
      if (std::filesystem::exists(file, ec)) {
        Shell().Open(file, TShowMode::smNormal);
        return;
      }
    }
  }
}

void TfrmMain::ShellOpen(TScriptParameter* Parameter, bool Hidden) {
  // Exactly one text parameter is required; anything else is ignored.
  if (!Parameter || Parameter->Count() != 1 || Parameter->Items(0).Kind != kScriptParamText) return;
  const std::string target = Parameter->Items(0).AsText();
  if (target.empty()) return;
  // Nothing is opened before the player has clicked or typed; the refusal only goes to the error
  // stream.
  if (!FPlayerActed) {
    std::cerr << "tessellon: \"" << target << "\" is not opened: the player has not clicked or typed yet\n";
    return;
  }
  // DecideOpen judges the target against the base folder and the documents folder. The Target it
  // returns is what gets opened, not the raw text.
  const TOpenDecision decision =
      DecideOpen(target, {GetBaseFolder(FEmbedded), StandardFunc().GetDocumentsFolder(this)});
  if (!decision.Allowed) {
    std::cerr << "tessellon: \"" << target << "\" is not opened: " << decision.Reason << "\n";
    return;
  }
  try {
    Shell().Open(decision.Target, Hidden ? TShowMode::smHidden : TShowMode::smNormal);
  } catch (const std::exception&) {
    // A failing shell is not reported.
  }
}

void TfrmMain::SetChecked(TObject* Sender, bool Checked) {
  // The sender is a TMenuItemSender only when the command came from a menu action. Other senders
  // make this a no-op. The action is made checkable, so even a non-toggle item can show the check.
  auto* item = dynamic_cast<TMenuItemSender*>(Sender);
  if (!item || !item->Action) return;
  item->Action->setCheckable(true);
  item->Action->setChecked(Checked);
}

void TfrmMain::tbxSoundClick(TObject* Sender) {
  FApplication->SetSoundOn(!FApplication->SoundOn());
  SetChecked(Sender, FApplication->SoundOn());
}

void TfrmMain::TBXShowClick() {
  if (!Running()) return;
  // The preview sound plays even when there is no preview form.
  FApplication->PlaySoundEvent(kSoundPreview, kSoundOnce);
  if (TVnGUIForm* preview = FApplication->PreviewForm()) {
    if (preview->Visible()) preview->HideForm();
    else preview->ShowForm();
    FApplication->Workspace()->Repaint();
  }
}

void TfrmMain::tbxOnePieceSolveClick() {
  if (!Running() || !FApplication->Board()) return;
  FApplication->Board()->SolveOnePiece();
  // Each single-piece solve adds one to the cheat count.
  ++FApplication->CheatCount;
}

void TfrmMain::tbxAutoSolveClick(bool Ask) {
  if (!Running() || !FApplication->Board()) return;
  TVnJigsawBoard* board = FApplication->Board();
  // Passing 1 asks the player first. The board is looked up again afterwards because it may be
  // gone once the solve is done. The cheat count becomes the number of pieces, for example 80 for
  // 10 columns by 8 rows.
  board->AutoSolve(Ask ? 1 : 0);
  if (FApplication->Board()) FApplication->CheatCount = board->Columns * board->Rows;
}

void TfrmMain::TogglePause(TObject* Sender) {
  // A running game is paused and any other state is resumed. The check then follows the state that
  // actually resulted.
  if (Running()) FApplication->Pause();
  else FApplication->Resume();
  SetChecked(Sender, FApplication->State() == kGamePaused);
}

void TfrmMain::MarkAllPieces(bool Mark) {
  if (!Running() || !FApplication->Board()) return;
  TVnJigsawBoard* board = FApplication->Board();
  // Flags are always cleared first, so unmarking is just the clear, and marking then sets every
  // piece.
  board->ClearFlags();
  if (Mark)
    for (auto& row : board->Pieces)
      for (auto& p : row) p->Marked = 1;
  board->Repaint();
}

bool TfrmMain::ToggleGuideImage(TObject* Sender) {
  // These toggles return the new state so a caller can act on it as well as the menu.
  const bool visible = FApplication->ToggleGuide();
  if (FApplication->Workspace()) FApplication->Workspace()->Repaint();
  SetChecked(Sender, visible);
  return visible;
}

bool TfrmMain::ToggleEdgesOnly(TObject* Sender) {
  FApplication->SetEdgesOnly(!FApplication->EdgesOnly());
  const bool on = FApplication->EdgesOnly();
  SetChecked(Sender, on);
  return on;
}

void TfrmMain::ToggleShowPicture(TObject* Sender) {
  if (!Running()) return;
  FApplication->SetShowPicture(!FApplication->ShowPicture());
  SetChecked(Sender, FApplication->ShowPicture());
}

void TfrmMain::SavePicture() {
  if (!Running()) return;
  IPaintBox* box = GraphicEngine().ClientControl();
  if (!box) return;
  // The picture is copied before the game is paused, so it shows the play area as it was.
  const Bitmap32 shot = box->Buffer();
  TPauseScope pause(*FApplication);
  TFileDialogRequest request;
  request.Save = true;
  request.Title = "Save Picture";
  request.Filter = "Windows Bitmap (*.bmp)|*.bmp|JPEG Image (*.jpg)|*.jpg|";
  request.DefaultSuffix = "bmp";
  const auto answer = AskFileName(request);
  if (!answer) return;
  try {
    TFileStream file(answer->FileName.toStdString(), TFileMode::fmCreate);
    // The second filter entry writes a JPEG; any other choice writes a 24-bit bitmap. Only stream
    // errors are reported to the player.
    if (answer->FilterIndex == 2) SaveJpeg(shot, file);
    else SaveBmp(shot, file, TBmpFormat::bf24);
  } catch (const EStreamError&) {
    MessageDlg("Unable to save picture", TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
    return;
  }
  MessageDlg("Picture successfully saved into file " + ToCp1252(answer->FileName), TMsgDlgType::mtInformation,
             TMsgDlgButtons::mbOK);
}

void TfrmMain::ShowHighScores() {
  TPauseScope pause(*FApplication);
  // The table is for the current level, and the game stays paused while it is shown.
  ShowHighScoreTable(FLevel);
}

}  // namespace tessellon::app
