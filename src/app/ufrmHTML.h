#pragma once
// The page window: one HTML page of the game, whose links and buttons do not navigate but become
// the program's commands (see present/uHTML.h for what each word means). Before a page is shown,
// it is fitted to its content and its placeholder words get the high scores, the time, the
// picture's and the player's name.
//
// The web view comes from the page module, loaded when the first page window asks for it; a
// window whose module could not be loaded shows the reason as its text.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QDialog>
#include <QString>

#include "app/uPageView.h"

class QLabel;

namespace tessellon {
class THighScore;
class TScriptItem;
}  // namespace tessellon

namespace tessellon::app {

class TfrmHTML : public QDialog {
  Q_OBJECT
public:
  explicit TfrmHTML(QWidget* Parent = nullptr);
  ~TfrmHTML() override;

  using TExecuteEvent = std::function<void(TfrmHTML& Sender, TScriptItem& Script)>;

  // The table whose entries replace the high-score placeholders (not owned); none: no replacement.
  const THighScore* HighScore = nullptr;
  std::uint8_t Level = 0;
  std::int32_t TimerCount = 0;
  // Single-byte texts, as the game keeps them.
  std::string CurrentBitmapName;
  std::string CurrentName;
  // Replaces DefaultExecute when set.
  TExecuteEvent CustomExecuteEvent;
  // Where DefaultExecute sends every action but closing the page (the main window's dispatcher).
  std::function<void(TScriptItem& Script)> Dispatch;
  // A page has been loaded and prepared.
  std::function<void()> OnComplete;

  // Loads the page file at Path; the page may read the files of its folder. False when the page
  // module could not be loaded (the window then says why).
  bool Navigate(const std::string& Path);
  // Shows Html as the document without navigating.
  void LoadHTMLText(const QString& Html);
  // What the name field of the high-score form held at the last click.
  QString ReadHighScoreName() const { return FEntryName; }
  // The action the last click made, kept from click to click.
  TScriptItem& ScriptItem() { return *FScript; }
  // The last page loaded has been prepared.
  bool Prepared() const { return FPrepared; }
  // The web view (null until a page was shown, or when the module could not be loaded).
  TPageView* View() const { return FView.get(); }
  QString ModuleError() const { return FModuleError; }

  // -1 hides the window; anything else goes to Dispatch.
  void DefaultExecute(TScriptItem& Script);

  // Waits (running the event loop) until the page is prepared or Milliseconds have passed.
  bool WaitPrepared(int Milliseconds);
  void CentreOnScreen();

signals:
  // The same moment as OnComplete.
  void Completed();

private:
  bool EnsureView();
  bool AllowNavigation(const QUrl& Url, bool MainFrame);
  void ShowNotFound(const QString& Address);
  void PageLoaded();
  void Clicked(const TPageClick& Click);

  std::unique_ptr<TPageView> FView;
  std::unique_ptr<TScriptItem> FScript;
  QLabel* FMessage = nullptr;
  QString FModuleError;
  QString FFolder;
  QString FEntryName;
  // Counts loads so that the answers of an earlier page's scripts are dropped.
  std::uint32_t FGeneration = 0;
  bool FPrepared = false;
};

}  // namespace tessellon::app
