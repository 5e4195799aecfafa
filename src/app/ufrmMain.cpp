// The main window's creation, start-up data, scripts, quit confirmation and orderly end.
#include "app/ufrmMain.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/QtPlatform.h"
#include "app/uVnBGVFormPlayer.h"
#include "app/ufrmDialogs.h"
#include "core/Dialogs.h"
#include "core/Streams.h"
#include "data/TJigsawFile.h"
#include "data/uExecData.h"
#include "data/uExecTrailer.h"
#include "data/uExtImgs.h"
#include "data/uScriptAction.h"
#include "gui/uVnGraphicEngine.h"
#include "gui/uVnSkinEngine.h"
#include "services/uVnConfig.h"

namespace tessellon::app {

namespace {
TfrmMain* gMainWindow = nullptr;

TfrmMain::TTerminateHook& DefaultTerminateHook() {
  static TfrmMain::TTerminateHook hook;
  return hook;
}

// The first four bytes of a file as a little-endian number; -1 when it has fewer or cannot be read.
std::int64_t FileHead(const std::string& Path) {
  try {
    TFileStream file(Path, TFileMode::fmOpenRead);
    std::uint8_t b[4];
    if (file.Read(b, 4) != 4) return -1;
    return std::int64_t(b[0]) | std::int64_t(b[1]) << 8 | std::int64_t(b[2]) << 16 | std::int64_t(b[3]) << 24;
  } catch (const std::exception&) {
    return -1;
  }
}

bool IsSavedGameFile(const std::string& Path) { return FileHead(Path) == TJigsawFile::kMagic; }

std::string FolderOf(const std::string& Path) {
  std::string folder = std::filesystem::path(Path).parent_path().string();
  if (folder.empty()) return "./";
  if (folder.back() != '/') folder += '/';
  return folder;
}
}  // namespace

TfrmMain* TfrmMain::Instance() { return gMainWindow; }

TfrmMain::TTerminateHook TfrmMain::SetDefaultTerminateHook(TTerminateHook Hook) {
  TTerminateHook old = std::move(DefaultTerminateHook());
  DefaultTerminateHook() = std::move(Hook);
  return old;
}

TfrmMain::TfrmMain(TStartOptions Options, QWidget* Parent) : QMainWindow(Parent), FStart(std::move(Options)) {
  gMainWindow = this;
  FExePath = FStart.ExePath.empty() ? std::string("/proc/self/exe") : FStart.ExePath;
  if (FStart.ExePath.empty()) {
    std::error_code ec;
    const auto resolved = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) FExePath = resolved.string();
  }
  FTerminateHook = DefaultTerminateHook();
  SetScriptExecuteHandler([](TObject* Sender, std::int32_t ID, TScriptParameter* Parameter) {
    if (TfrmMain* w = TfrmMain::Instance()) w->ExecuteCommand(Sender, ID, Parameter);
  });
  setWindowTitle(kProductName);
  resize(608, 430);
  // Whether the player has clicked or typed yet decides what the open commands may do.
  if (qApp) qApp->installEventFilter(this);
  FormCreate();
}

TfrmMain::~TfrmMain() {
  try {
    FormDestroy();
  } catch (const std::exception& e) {
    std::cerr << "tessellon: " << e.what() << "\n";
  }
  // The application goes before the project it refers to, both before the widgets.
  FApplication.reset();
  DropEarlyDecode();
  FProject.reset();
  if (gMainWindow == this) {
    gMainWindow = nullptr;
    SetScriptExecuteHandler({});
  }
}

void TfrmMain::CreateWindowParts() {
  // The menu bar, the banner strip above the play area and the four status panels.
  FToolbar = menuBar();
  FToolbar->setObjectName("FToolbar");
  FContextMenu = new QMenu(this);
  FContextMenu->setObjectName("FContextMenu");
  FPopup = std::make_unique<TQtPopupMenu>(FContextMenu);

  auto* central = new QWidget(this);
  central->setObjectName("ImageBackHost");
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlBanner = new QWidget(central);
  pnlBanner->setObjectName("pnlBanner");
  pnlBanner->setFixedHeight(74);
  pnlBanner->setAutoFillBackground(true);
  pnlBanner->setBackgroundRole(QPalette::Dark);
  pnlBanner->hide();
  layout->addWidget(pnlBanner);
  ImageBack = new QWidget(central);
  ImageBack->setObjectName("ImageBack");
  ImageBack->setAutoFillBackground(true);
  ImageBack->setBackgroundRole(QPalette::Dark);
  layout->addWidget(ImageBack, 1);
  ImageBack->installEventFilter(this);
  setCentralWidget(central);

  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar1");
  StatusBar1 = bar;
  const int widths[4] = {50, 50, 100, 50};
  for (int i = 0; i < 4; ++i) {
    StatusPanels[i] = new QLabel(bar);
    StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    StatusPanels[i]->setMinimumWidth(widths[i]);
    StatusPanels[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bar->addWidget(StatusPanels[i], i == 3 ? 1 : 0);
  }
}

QString TfrmMain::StatusText(int Panel) const {
  return Panel >= 0 && Panel < 4 && StatusPanels[Panel] ? StatusPanels[Panel]->text() : QString();
}

void TfrmMain::FormCreate() {
  FGameOverTimer = new QTimer(this);
  FGameOverTimer->setInterval(100);
  FGameOverTimer->setSingleShot(false);
  connect(FGameOverTimer, &QTimer::timeout, this, [this] { GameOver(); });
  FAutosaveTimer = new QTimer(this);
  FAutosaveTimer->setSingleShot(true);
  connect(FAutosaveTimer, &QTimer::timeout, this, [this] { AutosaveNow(); });
  FAutosaveWriter = std::make_unique<TAutosaveWriter>();
  FProgressPlayer = std::make_unique<TVnBGVFormPlayer>();
  FAboutPlayer = std::make_unique<TVnBGVFormPlayer>();

  FMainFormComponent = std::make_unique<TComponent>();
  FApplication = TVnCustomApplicationClient::Create<TVnJigsawApplication>();
  FApplication->SetMainForm(FMainFormComponent.get());
  FApplication->OnProgress = [this](TObject*, TProgressStage Stage, std::uint8_t Percent, bool, const TRect&,
                                    const std::string& Msg) { ApplicationProgress(Stage, Percent, Msg); };
  FApplication->OnWin = [this](TObject*) { GameWon(); };
  FApplication->OnJoin = [this](TObject*) { GameJoined(); };
  // The loss dialogs open from the event loop, not from inside the game clock's tick; the lost
  // game is no longer one to go on with at once.
  FApplication->OnLose = [this](TObject*) {
    FGameInProgress = false;
    DeleteAutosave();
    QMetaObject::invokeMethod(this, [this] { GameLost(); }, Qt::QueuedConnection);
  };
  FApplication->OnCloseRequest = [this](TObject*) {
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
  };
  FApplication->OnTerminate = [this](TObject*) { TerminateProgram(); };

  CreateWindowParts();
  CreateStyleParts();
  ApplyThemeByName(ToolbarThemeName(TToolbarTheme::ttSentimox));

  // The random numbers are seeded from the clock when the helper object is made.
  FHighScore = std::make_unique<THighScore>();
  FSkinIndex = 0;
  FNoConfirmClose = false;
  FTerminateAfterScript = false;

  GraphicEngine().CreateControl(static_cast<QWidget*>(ImageBack));
  if (IPaintBox* box = GraphicEngine().ClientControl()) {
    if (auto* widget = dynamic_cast<QWidget*>(box)) widget->setFocus();
  }

  FSaveVersion = 3.0f;
  FSequenceIndex = 0;
  FPlayable.clear();
  DropEarlyDecode();
  FProject.reset();

  try {
    std::unique_ptr<TMemoryStream> extra = LoadEmbeddedProject();
    if (FProject) {
      if (extra && extra->Size() > 0) {
        // Pictures added to a written game make it another game.
        HashProject(*extra);
        TExtJigsawImages images;
        extra->SetPosition(0);
        images.LoadFromStream(*extra);
        FProject->ApplyExtraImages(images);
      }
      if (FProject->ThemeBitmaps.Size() > 0) {
        FProject->ThemeBitmaps.SetPosition(0);
        GamesSkin().Theme().LoadFromStream(FProject->ThemeBitmaps);
      }
      RebuildPlayable();
    }
  } catch (const std::exception& e) {
    FailStart(e);
    return;
  }
  if (Terminated()) return;

  if (FProject) {
    // The template library is read here: a broken one is reported like a broken project.
    try {
      FApplication->SetClientArea(GraphicEngine().ClientControl());
      FApplication->SetProject(FProject.get());
    } catch (const std::exception& e) {
      FailStart(e);
      return;
    }
    FHighScorePath = CheckedHighScoreFileName();
    if (!FHighScorePath.empty() && std::filesystem::exists(FHighScorePath)) {
      try {
        FHighScore->LoadFromFile(FHighScorePath);
      } catch (const std::exception& e) {
        ShowError(e);
      }
    }
    FAutosavePath = AutosavePath(FProjectHash);
    if (!FAutosavePath.empty()) RemoveStaleAutosaveTemps(FAutosavePath);
    // A saved game given to the program goes on where it was left; one that does not fit the
    // game is reported (LoadSavedGame) and a new game starts as without it. Without one, a puzzle
    // the game kept from the last run is offered first.
    bool resumed = false;
    if (!FStartSavedGame.empty()) {
      try {
        resumed = LoadSavedGame(FStartSavedGame);
      } catch (const std::exception& e) {
        ShowError(e);
      }
    } else if (!Terminated()) {
      resumed = OfferAutosave();
    }
    if (!resumed && !Terminated()) {
      try {
        StartNewGame();
      } catch (const std::exception& e) {
        if (!Terminated()) ShowError(e);
      }
    }
  }
  LeaveCreating();
  if (Terminated()) return;
  if (FProject && FProject->StartScript().ScriptCount() > 0) hide();
  RunStartScript();
}

void TfrmMain::FailStart(const std::exception& E) {
  LeaveCreating();
  std::string text = E.what();
  if (!text.empty() && text.back() != '.') text += '.';
  if (FLoadingEmbedded)
    text += "\nThe game data appended to \"" + FExePath + "\" is damaged: the program cannot play it.";
  else if (!FStart.Args.empty())
    text += "\nThe project \"" + FStart.Args[0] + "\" is damaged or is not a game project.";
  std::cerr << "tessellon: " << text << "\n";
  if (!Terminated()) MessageDlg(text, TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
  if (FApplication) FApplication->SetProject(nullptr);
  DropEarlyDecode();
  FProject.reset();
  FPlayable.clear();
  FExitStatus = 1;
  TerminateProgram();
}

std::unique_ptr<TMemoryStream> TfrmMain::LoadEmbeddedProject() {
  auto extra = std::make_unique<TMemoryStream>();
  FLoadingEmbedded = true;
  TAppendedGame game = FStart.AppendedGame && FStart.AppendedGame->ExePath() == FExePath
                           ? FStart.AppendedGame->Take()
                           : ReadAppendedGame(FExePath);
  FStart.AppendedGame.reset();
  if (game.Error) std::rethrow_exception(game.Error);
  *extra = std::move(game.Extra);
  const bool embedded = game.Found;
  if (embedded) {
    if (!FProject) {
      DropEarlyDecode();
      FProject = std::move(game.Project);
      FProjectHash = game.ProjectHash;
      ShowProjectTitle();
    }
    FEmbedded = true;
    // A program that carries a game plays that one, and of files only a saved game, which it
    // opens in its own game; say so rather than ignore another file silently.
    if (!FStart.Args.empty() && IsSavedGameFile(FStart.Args[0]))
      FStartSavedGame = FStart.Args[0];
    else if (!FStart.Args.empty() && !FStart.Args[0].empty())
      std::cerr << "tessellon: this program plays the game appended to it, not \"" << FStart.Args[0]
                << "\"; to play a project file, run tessellon-bare with it\n";
    return extra;
  }
  FLoadingEmbedded = false;
  extra->Clear();
  if (FStart.Args.empty()) {
    TerminateProgram();
    return extra;
  }
  if (IsSavedGameFile(FStart.Args[0])) {
    LoadSavedGameProject(FStart.Args[0], *extra);
    FStartSavedGame = FStart.Args[0];
    FEmbedded = false;
    return extra;
  }
  LoadProjectFile(FStart.Args[0]);
  FEmbedded = false;
  // A saved game after the project goes on in it (a game saved while playing a project file names
  // this program, which carries no game).
  if (FStart.Args.size() >= 2 && IsSavedGameFile(FStart.Args[1])) FStartSavedGame = FStart.Args[1];
  if (FStart.Args.size() >= 2 && FStart.Args[1] == "-T") {
    std::error_code ec;
    std::filesystem::remove(FStart.Args[0], ec);
  }
  return extra;
}

void TfrmMain::LoadSavedGameProject(const std::string& SavedGame, TMemoryStream& Extra) {
  TJigsawFile saved;
  saved.LoadFromFile(SavedGame);
  // The file names the program that saved it. Where that path does not hold it (a game copied
  // from elsewhere with its saved games), a program of that name beside the saved game does.
  const std::size_t slash = saved.ExeName.find_last_of("/\\");
  const std::string baseName = slash == std::string::npos ? saved.ExeName : saved.ExeName.substr(slash + 1);
  std::vector<std::string> candidates;
  if (!saved.ExeName.empty()) candidates.push_back(saved.ExeName);
  if (!baseName.empty() && baseName != "." && baseName != "..")
    candidates.push_back(FolderOf(SavedGame) + baseName);
  for (const std::string& candidate : candidates) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) continue;
    TMemoryStream project;
    if (ReadAppendedData(candidate, project, Extra)) {
      LoadProject(project);
      return;
    }
    Extra.Clear();
    // A project file named in its place plays as well.
    const std::int64_t head = FileHead(candidate);
    if (head >= 0 && (head & 0xFFFF) == kPreviewMagic) {
      LoadProjectFile(candidate);
      return;
    }
  }
  throw EVnError("The saved game " + SavedGame + " belongs to the game \"" + saved.ExeName +
                 "\", which is not found or carries no game. Open it from that game, or give the game's project\nfile first and the saved game after it.");
}

void TfrmMain::LoadProject(TMemoryStream& Bytes) {
  if (FProject) return;
  DropEarlyDecode();
  FProject = std::make_unique<TJigsawProject2>();
  HashProject(Bytes);
  Bytes.SetPosition(0);
  FProject->LoadFromStream(&Bytes);
  ShowProjectTitle();
}

void TfrmMain::LoadProjectFile(const std::string& FileName) {
  // Read once: the same bytes are hashed and loaded.
  TMemoryStream bytes;
  bytes.LoadFromFile(FileName);
  LoadProject(bytes);
}

void TfrmMain::ShowProjectTitle() {
  // The game's name from the start: the first picture chooser comes before the first set-up.
  const QString title = FromCp1252(FProject->Title);
  if (qApp && !title.isEmpty()) QApplication::setApplicationDisplayName(title);
  if (!title.isEmpty()) setWindowTitle(title);
}

std::string TfrmMain::GetBaseFolder(bool Embedded) const {
  if (Embedded) return FolderOf(FExePath);
  if (FStart.Args.size() == 3) return FolderOf(FStart.Args[2]);
  if (!FStart.Args.empty()) return FolderOf(FStart.Args[0]);
  return FolderOf(FExePath);
}

std::string TfrmMain::HighScoreFileName() const {
  if (!FProject || FProject->HighScoreFile.empty()) return {};
  // The name comes from the project, which may come from anywhere: only its last part counts, so
  // a name like "../../.profile" cannot reach outside the documents folder, and a hidden name
  // (".bashrc", where the documents folder is the home folder) is never one.
  const std::string& given = FProject->HighScoreFile;
  const std::size_t slash = given.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? given : given.substr(slash + 1);
  if (name.empty() || name.front() == '.') return {};
  std::string folder = StandardFunc().GetDocumentsFolder(this);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name;
}

std::string TfrmMain::CheckedHighScoreFileName() const {
  if (!FProject || FProject->HighScoreFile.empty()) return {};
  const std::string path = HighScoreFileName();
  if (path.empty()) {
    std::cerr << "tessellon: the high-score file name \"" << FProject->HighScoreFile
              << "\" is refused; high scores are not kept in a file\n";
    return {};
  }
  if (THighScore::IsForeignFile(path)) {
    std::cerr << "tessellon: \"" << path
              << "\" exists and is not a high-score table; it is left alone and high scores are not kept in a file\n";
    return {};
  }
  return path;
}

void TfrmMain::SaveHighScores() {
  if (!FProject || FProject->Options.Has(TProjectOption::NoHighScores) || !FHighScore || !FHighScore->Modified() ||
      FHighScorePath.empty())
    return;
  // Checked again: the file may have appeared since the start.
  if (THighScore::IsForeignFile(FHighScorePath)) {
    std::cerr << "tessellon: \"" << FHighScorePath << "\" is not a high-score table; high scores are not saved\n";
    FHighScorePath.clear();
    return;
  }
  try {
    FHighScore->SaveToFile(FHighScorePath);
    FHighScore->SetModified(false);
  } catch (const std::exception& e) {
    MessageDlg(std::string("The high scores could not be saved. ") + e.what(), TMsgDlgType::mtError,
               TMsgDlgButtons::mbOK);
  }
}

// --- Scripts ------------------------------------------------------------------------------------

void TfrmMain::RunScript(TActionItem* Script) {
  if (!Script) return;
  for (std::int32_t i = 0; i < Script->ScriptCount(); ++i) {
    Script->Scripts(i)->Execute();
    if (Destroyed() && !FInExitScript) return;
  }
}

void TfrmMain::RunStartScript() {
  if (FLife == TLifePhase::Open) FLife = TLifePhase::StartScript;
  if (FProject) RunScript(&FProject->StartScript());
  if (FTerminateAfterScript) TerminateProgram();
  if (FLife == TLifePhase::StartScript) FLife = TLifePhase::Open;
}

void TfrmMain::RunExitScript() {
  if (!FProject) return;
  FInExitScript = true;
  try {
    RunScript(&FProject->ExitScript());
  } catch (const std::exception& e) {
    std::cerr << "tessellon: the exit script failed: " << e.what() << "\n";
  }
  FInExitScript = false;
}

void TfrmMain::RunWinScript() {
  if (FProject) RunScript(&FProject->WinScript());
}

// --- The end ------------------------------------------------------------------------------------

void TfrmMain::LeaveCreating() {
  if (FLife == TLifePhase::Creating) FLife = TLifePhase::Open;
}

void TfrmMain::TerminateProgram() {
  if (Terminated()) return;
  // Ended before the player came to the game (by the start or its script): nothing to keep.
  if (Creating() || InStartScript()) FGameInProgress = false;
  FLife = Destroyed() ? TLifePhase::Finished : TLifePhase::Terminated;
  FNoConfirmClose = true;
  if (FTerminateHook) {
    FTerminateHook(*this);
    return;
  }
  close();
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool TfrmMain::Running() const { return FApplication && FApplication->State() == kGameRunning; }

std::string TfrmMain::QuitMessage() const {
  std::string title = qApp ? ToCp1252(QApplication::applicationDisplayName()) : std::string();
  if (FProject) title = FProject->Title;
  std::string message = "Quit " + title + " ?";
  if (FProject) {
    for (const std::string& line : FProject->Language) {
      if (line.size() < 5) continue;
      if (StandardFunc().LowerText(line.substr(0, 5)) != "quit=") continue;
      message = line.substr(5, 255);
    }
  }
  return message;
}

bool TfrmMain::AllowClose() {
  TPauseScope pause(*FApplication);
  FClosePageAfterCommand = true;
  if (FNoConfirmClose) return true;
  const std::string message = QuitMessage();
  if (message.empty()) return true;
  // The box's OK closes the window later, from the event loop: the box itself goes away with the
  // game.
  FApplication->ShowConfirm("Confirm", message, [this](TObject*) {
    QMetaObject::invokeMethod(this, [this] { ConfirmedQuit(); }, Qt::QueuedConnection);
  });
  return false;
}

void TfrmMain::closeEvent(QCloseEvent* Event) {
  if (Running() && !Destroyed() && !AllowClose()) {
    Event->ignore();
    return;
  }
  Event->accept();
  // Cleaning up runs once the event loop is back, outside whatever asked to close.
  QMetaObject::invokeMethod(this, [this] { FormDestroy(); }, Qt::QueuedConnection);
}

void TfrmMain::ConfirmedQuit() {
  AutosaveNow();
  if (FApplication) {
    FApplication->Stop();
    FApplication->CloseGame();
  }
  FNoConfirmClose = true;
  close();
}

void TfrmMain::ExitApplication(bool Confirm) {
  FNoConfirmClose = !Confirm;
  FTerminateAfterScript = true;
  close();
}

void TfrmMain::FormDestroy() {
  if (Destroyed()) return;
  // The game in progress is kept before anything of it goes, and on the disk before the end.
  AutosaveNow();
  FlushAutosave();
  FLife = Terminated() ? TLifePhase::Finished : TLifePhase::Destroyed;
  RunExitScript();
  FGameOverTimer->stop();
  FPicture.SetSize(0, 0);
  FPlayable.clear();
  FreeStyleParts();
  SaveHighScores();
  if (FProgress) {
    FProgress->close();
    delete FProgress;
    FProgress = nullptr;
  }
  // Their windows have no owner: they would stay on screen after the main window.
  for (TVnBGVFormPlayer* player : {FProgressPlayer.get(), FAboutPlayer.get()})
    if (player) player->Stop();
  if (FApplication) {
    FApplication->CloseGame();
    FApplication->SetClientArea(nullptr);
  }
  GraphicEngine().SetPopupMenu(nullptr);
  GraphicEngine().FreeControl();
}

TfrmMain::TPauseScope::TPauseScope(TVnJigsawApplication& Application)
    : FApplication(&Application), FUncaught(std::uncaught_exceptions()) {
  Application.Pause();
}

TfrmMain::TPauseScope::~TPauseScope() noexcept(false) {
  if (!FApplication) return;
  if (std::uncaught_exceptions() == FUncaught) {
    FApplication->Resume();
    return;
  }
  try {
    FApplication->Resume();
  } catch (...) {
    // The error that left the scope is the one the player hears about.
  }
}

void TfrmMain::ShowError(const std::exception& E) { MessageDlg(E.what(), TMsgDlgType::mtError, TMsgDlgButtons::mbOK); }

}  // namespace tessellon::app
