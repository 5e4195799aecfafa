#pragma once
// The game's main window: owns the project, the game application and the high-score table, runs
// one game after another (picture choice, set-up, win or loss, next picture), builds the menus
// from the project's menu records and dispatches every command of the program.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "core/Bitmap32.h"
#include "core/Component.h"
#include "core/Geometry.h"
#include "data/THighScore.h"
#include "data/TJigsawFile.h"
#include "data/uExecData.h"
#include "data/uScriptCommands.h"
#include "jigsaw/uVnGamesApplication.h"
#include "jigsaw/uVnJigsawApplication.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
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

// What the process was started with. Tests pass a made-up program file and arguments.
struct TStartOptions {
  std::string ExePath;            // empty: /proc/self/exe
  std::vector<std::string> Args;  // argv[1..]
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
  TTerminateHook TerminateHook;
  void TerminateProgram();
  bool Terminated() const { return FTerminated; }

  // --- Fields.
  std::unique_ptr<TJigsawProject2> FProject;
  std::unique_ptr<TVnJigsawApplication> FApplication;
  std::unique_ptr<THighScore> FHighScore;
  QTimer* FGameOverTimer = nullptr;
  QMenuBar* FToolbar = nullptr;
  QMenu* FContextMenu = nullptr;
  QLabel* StatusPanels[4] = {nullptr, nullptr, nullptr, nullptr};
  QWidget* StatusBar1 = nullptr;
  QWidget* pnlBanner = nullptr;
  QWidget* ImageBack = nullptr;
  Bitmap32 FPicture;
  std::int32_t FPictureID = 0;
  std::int32_t FPictureIndex = -1;
  std::int32_t FSequenceIndex = 0;
  std::vector<TBMPData*> FPlayable;
  std::string FPlayerName;
  std::uint8_t FLevel = 0;
  float FSaveVersion = 3.0f;
  bool FEmbedded = false;
  bool FCreating = false;
  bool FInStartScript = false;
  bool FTerminateAfterScript = false;
  bool FNoConfirmClose = false;
  bool FClosePageAfterCommand = false;
  bool FAboutFromMenu = false;
  std::int32_t FSkinIndex = 0;
  // The toolbar theme in use: "Default", "Sentimox" or "Stripes".
  QString FThemeName;
  // When set, PrintPicture prints to this PDF file without a dialog.
  QString PrintToFile;

  const TStartOptions& StartOptions() const { return FStart; }
  TfrmProgressInfo* ProgressWindow() const { return FProgress; }
  // The main menu's actions and the context menu's, for tests and the theme.
  QMenuBar* MenuBar() const { return FToolbar; }
  QMenu* ContextMenu() const { return FContextMenu; }
  QString StatusText(int Panel) const;

  // --- Start-up and life cycle.
  void FormCreate();
  std::unique_ptr<TMemoryStream> LoadEmbeddedProject();
  void LoadProject(TStream* Stream, const std::string& FileName, bool FromStream);
  std::string GetBaseFolder(bool Embedded) const;
  std::string HighScoreFileName() const;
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
  void PlayPicture();
  void SetupGame(bool FromSave, TJigsawFile* Saved, int PictureIndex);
  void LoadPicture(int PictureIndex);
  std::uint8_t GetDifficultyIndex(std::int32_t PictureID) const;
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
  bool LoadSavedGame(const std::string& FileName);
  void PrintPicture();

  // --- Menus and commands.
  void ExecuteCommand(TObject* Sender, std::int32_t ID, TScriptParameter* Parameter);
  void BuildMenu(std::uint8_t Placement, QWidget* Root, const TMenuList& Records, bool FirstLevel);
  void RebuildContextMenu();
  void BuildMenuBar();
  void AboutFromMenu();
  void tbxAboutClick();
  void tbxHelpContentClick();
  void ShellOpen(TScriptParameter* Parameter, bool Hidden);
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

  // --- Looks.
  void ApplyTheme();
  void ApplyThemeByName(const QString& Name);
  void ApplyWindowStyle();
  // The style sheet of a theme ("Default", "Sentimox", "Stripes"; empty for any other name).
  static QString ThemeStyleSheet(const QString& Name);

  // The image area changed its size: the surface and a running game follow.
  void PlayAreaResized();

protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

private:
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

  TStartOptions FStart;
  std::string FExePath;
  bool FTerminated = false;
  bool FDestroyed = false;
  bool FFitFrameToWorkArea = false;
  TfrmProgressInfo* FProgress = nullptr;
  std::unique_ptr<TQtPopupMenu> FPopup;
  // The owner the application's sound players are told about.
  std::unique_ptr<TComponent> FMainFormComponent;
  // Keys given to menu-bar items so far (each key goes to one item).
  std::set<QString> FUsedShortcuts;
};

}  // namespace tessellon::app
