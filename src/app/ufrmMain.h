#pragma once
// The game's main window: owns the project, the game application and the high-score table, runs
// one game after another (picture choice, set-up, win or loss, next picture), builds the menus
// from the project's menu records and dispatches every command of the program.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "app/QtImageButton.h"
#include "app/ubannerimg.h"
#include "app/ufrmHTML.h"
#include "core/Bitmap32.h"
#include "core/Component.h"
#include "core/Geometry.h"
#include "core/TextRasteriser.h"
#include "data/uAppendedGame.h"
#include "data/TBanners.h"
#include "data/THighScore.h"
#include "data/TJigsawFile.h"
#include "data/uAutosave.h"
#include "data/uExecData.h"
#include "data/uScriptCommands.h"
#include "jigsaw/uVnGamesApplication.h"
#include "jigsaw/uVnJigsawApplication.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QRegion;
class QTimer;
class QWidget;

namespace tessellon {
class TScriptParameter;
class TScriptItem;
class TMemoryStream;
}  // namespace tessellon

namespace tessellon::app {

class TfrmProgressInfo;
class TQtPopupMenu;
class TVnBGVFormPlayer;
class TfmCurtain;
class TImageBackView;

// What the process was started with. Tests pass a made-up program file and arguments.
struct TStartOptions {
  std::string ExePath;            // empty: /proc/self/exe
  std::vector<std::string> Args;  // argv[1..]
  // The game appended to ExePath, already being read (the window reads it itself without).
  std::shared_ptr<TAppendedGameReader> AppendedGame;
};

// A menu item as the sender of a script: toggle commands set its check mark. Owns nothing.
class TMenuItemSender : public TObject {
public:
  explicit TMenuItemSender(QAction* Action) : Action(Action) {}
  QPointer<QAction> Action;
};

// The drawn rectangle of a W x H picture fitted into a PageW x PageH page keeping its proportions,
// centred on the axis with room to spare (ties of the rounding go to even). A zero-sized picture
// gives an empty rectangle.
TRect FitPictureToPage(int PageW, int PageH, int W, int H);

// The picture file a game is made from, as the executable builder takes it: ".bmp" and ".jpg"
// files as they are; a JPEG its camera stored turned, a ".jpeg", PNG or GIF file as an upright
// JPEG written into WorkFolder (transparent parts over grey). Empty for a file of any other kind.
std::string GamePictureFile(const std::string& File, const std::string& WorkFolder);

class TfrmMain : public QMainWindow {
  Q_OBJECT
public:
  explicit TfrmMain(TStartOptions Options = {}, QWidget* Parent = nullptr);
  ~TfrmMain() override;

  // The one main window (null while there is none).
  static TfrmMain* Instance();

  // "Terminate the program". Default: close without asking and quit the event loop (queued, so
  // it also works before the loop runs). Tests replace it before anything can call it by setting
  // the static default.
  using TTerminateHook = std::function<void(TfrmMain& Window)>;
  static TTerminateHook SetDefaultTerminateHook(TTerminateHook Hook);
  void TerminateProgram();

  // Where the window is in its life. The program may be told to end before the window is cleaned
  // up (the usual way: the terminate hook closes it) or after (an exit command closed it while the
  // start script ran), so both orders have a phase of their own and meet in Finished. The phases
  // after Open are the ending ones and stay last.
  enum class TLifePhase : std::uint8_t {
    Creating,     // the constructor loads the project and sets up the first game
    StartScript,  // the project's start script runs
    Open,         // games come and go
    Terminated,   // the program was told to end; the window is not cleaned up yet
    Destroyed,    // cleaned up (exit script run, game closed); the program was not told to end
    Finished,     // both
  };
  TLifePhase LifePhase() const { return FLife; }
  bool Terminated() const { return FLife == TLifePhase::Terminated || FLife == TLifePhase::Finished; }
  // Pages asked for while the start script runs are shown modally.
  bool InStartScript() const { return FLife == TLifePhase::StartScript; }

  // --- What the window holds.
  TJigsawProject2* Project() const { return FProject.get(); }
  TVnJigsawApplication* Application() const { return FApplication.get(); }
  std::int32_t SkinIndex() const { return FSkinIndex; }
  const THighScore* HighScore() const { return FHighScore.get(); }
  // The project came from the program file itself.
  bool Embedded() const { return FEmbedded; }
  const std::vector<TBMPData*>& Playable() const { return FPlayable; }
  // The decoded picture of the game, or of the last game once it has ended.
  const Bitmap32& Picture() const;
  std::int32_t PictureID() const { return FPictureID; }
  int PictureIndex() const { return FPictureIndex; }
  int SequenceIndex() const { return FSequenceIndex; }
  // The name last entered for a high score, and the level of the last game scored.
  const std::string& PlayerName() const { return FPlayerName; }
  std::uint8_t Level() const { return FLevel; }
  // The next close request goes through without a question.
  bool NoConfirmClose() const { return FNoConfirmClose; }
  // A visible page window is to be ended after each dispatched command.
  bool ClosePageAfterCommand() const { return FClosePageAfterCommand; }
  // The toolbar theme in use: "Default", "Sentimox" or "Stripes".
  const QString& ThemeName() const { return FThemeName; }
  // When set, PrintPicture prints to this PDF file without a dialog.
  void SetPrintToFile(const QString& File) { FPrintToFile = File; }

  const TStartOptions& StartOptions() const { return FStart; }
  TfrmProgressInfo* ProgressWindow() const { return FProgress; }
  // The players of the project's splash animation (while pieces are built) and about animation.
  TVnBGVFormPlayer* ProgressPlayer() const { return FProgressPlayer.get(); }
  TVnBGVFormPlayer* AboutPlayer() const { return FAboutPlayer.get(); }
  // The main menu's actions and the context menu's, for tests and the theme.
  QMenuBar* MenuBar() const { return FToolbar; }
  QMenu* ContextMenu() const { return FContextMenu; }
  QWidget* PlayArea() const { return ImageBack; }
  QWidget* BannerPanel() const { return pnlBanner; }
  QWidget* StatusBar() const { return StatusBar1; }
  QString StatusText(int Panel) const;

  // --- Start-up and life cycle.
  void FormCreate();
  // The project could not be read or set up at start: the error (with where it came from) is
  // shown and the program ends with status 1.
  void FailStart(const std::exception& E);
  // The process's exit status: 1 after a failed start.
  int ExitStatus() const { return FExitStatus; }
  std::unique_ptr<TMemoryStream> LoadEmbeddedProject();
  // The project of a saved game given to the program without one (the game it names).
  void ShowProjectTitle();
  void LoadSavedGameProject(const std::string& SavedGame, TMemoryStream& Extra);
  // Loads the project from its bytes (named by them for the autosave); nothing when one is loaded.
  void LoadProject(TMemoryStream& Bytes);
  void LoadProjectFile(const std::string& FileName);
  std::string GetBaseFolder(bool Embedded) const;
  // The documents folder and the last part of the project's name; empty when the project names
  // none or a name starting with ".".
  std::string HighScoreFileName() const;
  // HighScoreFileName, empty (with a line on stderr) when it is refused or names an existing file
  // that is not a high-score table.
  std::string CheckedHighScoreFileName() const;
  // The file decided at start (empty: high scores are kept for this run only).
  const std::string& HighScorePath() const { return FHighScorePath; }
  // Writes a changed table to its file at once (atomically); a failure is reported, the game goes on.
  void SaveHighScores();
  void RunScript(TActionItem* Script);
  void RunStartScript();
  void RunExitScript();
  void RunWinScript();
  void ConfirmedQuit();
  void ExitApplication(bool Confirm);
  void FormDestroy();
  // The message of the quit confirmation ("Quit <title> ?" or the Language "quit=" text).
  std::string QuitMessage() const;

  // --- Game flow.
  void RebuildPlayable();
  int PlayableToIndex(int Position) const;
  int IndexOfPicture(std::int32_t ID) const;
  int StartNewGame();
  int ChoosePicture();
  // Sets up the chosen picture (none for -1), from Saved when given, shows the window and starts
  // the game. False when the program ends or the window is cleaned up on the way.
  bool PlayPicture(int PictureIndex, TJigsawFile* Saved = nullptr);
  void SetupGame(bool FromSave, TJigsawFile* Saved, int PictureIndex);
  // Decodes the picture; a big game (the player's big choice, or a saved game of one, Saved) at up
  // to kMaxBigPictureSide, any other at up to kMaxPictureSide as always.
  void LoadPicture(int PictureIndex, const TJigsawFile* Saved = nullptr);
  std::uint8_t GetDifficultyIndex(std::int32_t PictureID) const;
  // --- Big games (the player's choice beyond the bands, kept in our settings).
  // The big choices the picture allows (indices into kBigChoices), at the size a big game decodes it.
  std::vector<int> AllowedBigChoices(int PictureIndex) const;
  // The pieces of the big choice kept for the picture when it still allows it; 0 plays the band.
  std::int32_t BigChoiceOf(int PictureIndex) const;
  // The last game's build was cancelled from the progress window.
  bool BuildCancelled() const { return FBuildCancelled; }
  // The running game as a saved game, to come back to when a new one is not built after all;
  // nothing without a game.
  std::optional<TJigsawFile> SnapshotGame() const;
  // After a cancelled build: the game of Snapshot again (taken by SnapshotGame), or an empty table.
  void BringBackGame(std::optional<TJigsawFile>& Snapshot, int PictureIndex);
  void PlayPictureNumber(TScriptParameter* Parameter);
  void EndGame();
  void ApplicationProgress(TProgressStage Stage, std::uint8_t Percent, const std::string& Text);
  void ApplicationTick();
  void GameWon();
  void GameOver();
  void GameLost();
  void CheckHighScore();
  void ShowWinDialog(std::uint8_t Level);
  void ShowHighScoreTable(std::uint8_t Level);
  void AskPlayAgain(const std::string& Message);
  void ClearStatus();
  void ChangeDifficulty();
  void tbxSaveClick();
  void tbxOpenFromProjectClick();
  // Loads a saved game of this project and plays it. A file that cannot be played leaves the game
  // in progress playing (rebuilt from its own state when the failure came only while building).
  bool LoadSavedGame(const std::string& FileName);
  // The running game as a saved game would record it (the pieces are read when it is saved).
  void DescribeGame(TJigsawFile& File) const;
  void PrintPicture();

  // --- Autosave: the game in progress kept in the background (data/uAutosave.h).
  // The project's file in the data folder; empty without a project or a data folder.
  const std::string& AutosaveFile() const { return FAutosavePath; }
  // The hash of the project's bytes (and its extra pictures) that names the file.
  std::uint64_t ProjectHash() const { return FProjectHash; }
  // A game is in progress (built, not won or lost, the start and its script over).
  bool AutosaveAllowed() const;
  // Keeps the game in progress now: its bytes are made here, the file is written in the background.
  // Nothing when no game is in progress.
  void AutosaveNow();
  // Pieces were joined: a save now, or one at the end of the interval since the last.
  void GameJoined();
  // A join asked for a save at the end of the interval that has not run yet.
  bool AutosaveScheduled() const;
  // Removes the file once the writes asked before are done; a save asked for later is not kept.
  void DeleteAutosave();
  // Returns once the background writes asked so far are done.
  void FlushAutosave();
  // SIGTERM or SIGHUP: the game in progress is kept, then the program ends as its Exit does.
  void EndBySignal();

  // --- Menus and commands.
  void ExecuteCommand(TObject* Sender, std::int32_t ID, TScriptParameter* Parameter);
  void BuildMenu(std::uint8_t Placement, QWidget* Root, const TMenuList& Records, bool FirstLevel);
  void RebuildContextMenu();
  void BuildMenuBar();
  void AboutFromMenu();
  // FromMenu: asked for from the context menu, which shows the plain box rather than the
  // project's about animation.
  void tbxAboutClick(bool FromMenu = false);
  void tbxHelpContentClick();
  // Commands 11 and 17: what DecideOpen allows, once the player has clicked or typed.
  void ShellOpen(TScriptParameter* Parameter, bool Hidden);
  bool PlayerActed() const { return FPlayerActed; }
  // Tests: input as the player's own.
  void SetPlayerActed(bool Value) { FPlayerActed = Value; }
  void tbxSoundClick(TObject* Sender);
  void TBXShowClick();
  void tbxOnePieceSolveClick();
  void tbxAutoSolveClick(bool Ask);
  void TogglePause(TObject* Sender);
  void MarkAllPieces(bool Mark);
  bool ToggleGuideImage(TObject* Sender);
  bool ToggleEdgesOnly(TObject* Sender);
  void ToggleShowPicture(TObject* Sender);
  void SavePicture();
  void ShowHighScores();
  void MakeExecutable();

  // --- Pages.
  // The page command: hides the shared page window, then opens the page its one text parameter
  // names ("page" or "page,width,height") beside the game; modal while the start script runs.
  void ShowPage(TScriptParameter* Parameter);
  // The modal high-score entry page: the typed name when the player entered one; nothing when the
  // page was closed otherwise or could not be shown (Shown tells which).
  std::optional<std::string> ShowHighScorePage(const std::string& Path, std::int32_t Width, std::int32_t Height,
                                               bool* Shown = nullptr);
  // The one page window of the page command (null until a page was shown).
  TfrmHTML* PageWindow() const { return FPageWindow; }
  // Tests: called with every high-score page window once it is made, before it is shown.
  std::function<void(TfrmHTML& Page)> OnHighScorePage;

  // Settings that keep the folders the file dialogs were last used in.
  static constexpr const char* kSavedGamesFolderKey = "SavedGamesFolder";
  static constexpr const char* kPicturesFolderKey = "PicturesFolder";
  static constexpr const char* kGamesFolderKey = "GamesFolder";

  // --- Looks.
  void ApplyTheme();
  void ApplyThemeByName(const QString& Name);
  void ApplyWindowStyle();
  // The style sheet of a theme ("Default", "Sentimox", "Stripes"; empty for any other name).
  static QString ThemeStyleSheet(const QString& Name);

  // The image area changed its size: the surface and a running game follow.
  void PlayAreaResized();

  // --- Window styles, skins and banners.
  // One image button of the skin: the button's identifier and command, the control, the action
  // it runs (the project's; null for none).
  struct TImageButtonRec {
    std::int32_t ID = 0;
    std::int32_t Command = 0;
    std::unique_ptr<TImgBtn> Button;
    TScriptItem* Script = nullptr;
  };
  // One clock display of the skin: where it goes and what lies under the text.
  struct TTimeDisplayRec {
    std::int32_t ID = 0;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    Bitmap32 Background;
    TVnFont Font;
  };
  void ShowBanners(TJigsawProject2& Project, TBannerSwitcherManager& Switchers, std::uint32_t SkinID);
  void BannerSwitched(TBannerSwitcher* Switcher);
  void ApplySkin(int SkinIndex);
  void CreateSkinButtons(const TSkin& Skin);
  void CreateTimeDisplays(const TSkin& Skin);
  void DrawTimeDisplays(const std::string& Time);
  void SetFullScreen(bool WithToolbar);
  void ShowToolbarCurtain();
  void HideToolbarCurtain();
  void CurtainFinished();
  void SelectSkin();
  // The window outline of a skin bitmap: every pixel that is not Key (alpha ignored); empty for
  // an empty bitmap or one that is all key.
  static QRegion RegionFromBitmap(const Bitmap32& Bitmap, TColor32 Key = 0);
  void ImageBackMouseDown(Qt::MouseButton Button, int X, int Y);
  void ImageBackMouseMove(bool LeftHeld, QPoint Global);

  const std::vector<TImageButtonRec>& ImageButtons() const { return FImageButtons; }
  const std::vector<TTimeDisplayRec>& TimeDisplays() const { return FTimeDisplays; }
  TBannerSwitcherManager& BannerSwitchers() { return *FBannerSwitchers; }
  TBannerImageManager& BannerImages() { return *FBannerImages; }
  TBannerContainer* BannerContainer() const { return FBannerContainer.get(); }
  QAction* ClockItem() const { return FClockItem; }
  TfmCurtain* Curtain() const { return FCurtain; }
  // The picture behind a skinned play area (null until a skin was applied).
  TImageBackView* ImageBackView() const { return FImageBackView; }
  QPoint DragOrigin() const { return {FDragX, FDragY}; }

protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

private:
  // Pauses the game for a dialog or an operation and resumes it when the scope ends, also when an
  // error leaves the scope early. Dismiss() when the paused game ends and a new one takes over.
  class TPauseScope {
  public:
    explicit TPauseScope(TVnJigsawApplication& Application);
    // A failing resume is reported like any error, unless another error is already on its way.
    ~TPauseScope() noexcept(false);
    TPauseScope(const TPauseScope&) = delete;
    TPauseScope& operator=(const TPauseScope&) = delete;
    void Dismiss() { FApplication = nullptr; }

  private:
    TVnJigsawApplication* FApplication;
    int FUncaught;
  };

  bool Creating() const { return FLife == TLifePhase::Creating; }
  bool Destroyed() const { return FLife == TLifePhase::Destroyed || FLife == TLifePhase::Finished; }
  // Told to end or cleaned up: no game starts any more.
  bool Ending() const { return FLife >= TLifePhase::Terminated; }
  void LeaveCreating();
  // Pauses a running game and decides a close request: true grants it, false leaves the question
  // box on screen, whose OK closes the window later.
  bool AllowClose();
  void CreateWindowParts();
  void ApplyPlacement(std::uint8_t Position);
  void ApplyIcon();
  // The client size the paint box gets (the image area once the layout has run).
  QSize PlayAreaSize();
  void SizeSurface(QSize Client);
  void FitFrameToWorkArea();
  void FocusPlayArea();
  // Shows a message box of the error's text, as the framework's default handler would.
  void ShowError(const std::exception& E);
  bool Running() const;
  void SetChecked(TObject* Sender, bool Checked);
  void RunMenuScript(TScriptItem* Script, std::shared_ptr<TObject> Sender);
  void ClearMenu(QWidget* Root);
  // The executable's own path.
  std::string ExePath() const { return FExePath; }
  // A file dialog opens where the player last took or put such a file (kept in the settings under
  // Key), else in the documents folder; Remember keeps the folder of the chosen file.
  QString DialogFolder(const char* Key);
  static void RememberFolder(const char* Key, const QString& File);

  TStartOptions FStart;
  std::string FExePath;
  TTerminateHook FTerminateHook;
  TLifePhase FLife = TLifePhase::Creating;
  std::unique_ptr<TJigsawProject2> FProject;
  std::unique_ptr<TVnJigsawApplication> FApplication;
  std::unique_ptr<THighScore> FHighScore;
  std::string FHighScorePath;
  QTimer* FGameOverTimer = nullptr;
  QMenuBar* FToolbar = nullptr;
  QMenu* FContextMenu = nullptr;
  QLabel* StatusPanels[4] = {nullptr, nullptr, nullptr, nullptr};
  QWidget* StatusBar1 = nullptr;
  QWidget* pnlBanner = nullptr;
  QWidget* ImageBack = nullptr;
  // The last game's picture once the application has let it go (printing after the game).
  Bitmap32 FPicture;
  std::int32_t FPictureID = 0;
  std::int32_t FPictureIndex = -1;
  std::int32_t FSequenceIndex = 0;
  std::vector<TBMPData*> FPlayable;
  // The picture the chooser shows, decoded on another core while the player looks at it: most
  // often it is the one played. Declared after the project, whose bytes it reads, so it ends first.
  struct TEarlyPicture {
    const TBMPData* Source = nullptr;
    std::future<Bitmap32> Result;
  } FEarlyPicture;
  void StartEarlyDecode(int PictureIndex);
  void DropEarlyDecode() { FEarlyPicture = {}; }
  std::string FPlayerName;
  std::uint8_t FLevel = 0;
  float FSaveVersion = 3.0f;
  bool FEmbedded = false;
  std::string FStartSavedGame;  // a saved game given on the command line, opened at the start
  // An exit command ran: the program ends once the start script is done.
  bool FTerminateAfterScript = false;
  bool FNoConfirmClose = false;
  bool FClosePageAfterCommand = false;
  // The player has clicked or typed in the program: the open commands may run.
  bool FPlayerActed = false;
  // The exit script runs: its open commands still run in the window being cleaned up.
  bool FInExitScript = false;
  // The last SetupGame ended with an error.
  bool FSetupFailed = false;
  // ... because the player cancelled the build.
  bool FBuildCancelled = false;
  // When the progress window of a cancellable build last showed a step.
  std::int64_t FProgressShownMs = 0;
  // The best time of a big game this win beat, or -1 (see GameOver).
  std::int32_t FBigPreviousBest = -1;
  bool FBigNewBest = false;
  // The project being read at start comes from the program file.
  bool FLoadingEmbedded = false;
  int FExitStatus = 0;
  std::int32_t FSkinIndex = 0;
  QString FThemeName;
  QString FPrintToFile;
  bool FFitFrameToWorkArea = false;
  TfrmProgressInfo* FProgress = nullptr;
  std::unique_ptr<TVnBGVFormPlayer> FProgressPlayer;
  std::unique_ptr<TVnBGVFormPlayer> FAboutPlayer;
  std::unique_ptr<TQtPopupMenu> FPopup;
  // The owner the application's sound players are told about.
  std::unique_ptr<TComponent> FMainFormComponent;
  // Keys given to menu-bar items so far (each key goes to one item).
  std::set<QString> FUsedShortcuts;

  // --- Window styles, skins and banners.
  void CreateStyleParts();
  void FreeStyleParts();
  void FreeSkinParts();
  // Undoes what a special style did to the window before Style is applied.
  void LeaveSpecialStyles(std::int16_t Style);
  void SetFrameless(bool On);
  void CentreOnScreen();
  // The menu bar back in the window's own place (style 50 lays it over the play area).
  void DockToolbar();
  void StartCurtain(std::uint8_t Direction);
  // The running game takes the paint box's size: background, workspace, board, guide.
  void FitGameToPlayArea();
  std::vector<TImageButtonRec> FImageButtons;
  std::vector<TTimeDisplayRec> FTimeDisplays;
  std::unique_ptr<TBannerSwitcherManager> FBannerSwitchers;
  std::unique_ptr<TBannerImageManager> FBannerImages;
  std::unique_ptr<TBannerContainer> FBannerContainer;
  QPointer<QAction> FClockItem;
  TfmCurtain* FCurtain = nullptr;
  TImageBackView* FImageBackView = nullptr;
  std::int32_t FDragX = 0;
  std::int32_t FDragY = 0;
  // The paint box sits in a skin's play-area rectangle instead of following the image area.
  bool FPlayAreaFixed = false;

  // --- Autosave.
  // Adds the bytes of Stream (all of it, from its start) or of a file to the hash that names the
  // autosave: the project, then its block of extra pictures when it has one.
  void HashProject(const TMemoryStream& Bytes);
  // At the start, before the picture chooser: offers the kept puzzle and plays it when the player
  // continues. True when it is playing.
  bool OfferAutosave();
  std::uint64_t FProjectHash = kFnv64Offset;
  std::string FAutosavePath;
  // A game was built and started and has not been won, lost or ended since.
  bool FGameInProgress = false;
  TAutosaveThrottle FAutosaveThrottle{AutosaveIntervalMs()};
  QTimer* FAutosaveTimer = nullptr;
  std::unique_ptr<TAutosaveWriter> FAutosaveWriter;

  // --- Pages.
  // A game is starting: a page shown outside the start script makes way.
  void HidePageForGame();
  QPointer<TfrmHTML> FPageWindow;
  // The page window is running modally (only then does a dispatched command end it).
  bool FPageModal = false;
};

}  // namespace tessellon::app
