#pragma once
// The web view inside a page window. The web engine is large: linking it into the program would
// slow every start, so the view lives in a module of its own (libtessellon-pages.so) that is
// loaded the first time a page is shown. This header is all the program and the module share:
// Qt types and plain values, nothing of the game's own libraries.
//
// Pages come with games and are not trusted. The view lets a page load files only from the folder
// it was opened from (and below), reach no network, open no windows, downloads or file choosers,
// and report only clicks a person made; page scripts cannot reach the program.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

class QWidget;

namespace tessellon::app {

// A click on something a page can act with. The view cancels the browser's own handling of it.
struct TPageClick {
  enum TKind : int { Anchor = 0, Button = 1, InputButton = 2 };
  TKind Kind = Anchor;
  QString Text;    // the link's full address, or the button's name
  QString Target;  // the target attribute of the link or button
  bool HasEntryForm = false;  // the page holds the high-score entry form
  QString EntryName;          // what its name field holds at the time of the click
};

// What the page looks like once loaded, read before it is prepared.
struct TPageMeasure {
  int ScrollWidth = 0;
  int ScrollHeight = 0;
  QString Title;
};

class TPageView {
public:
  virtual ~TPageView() = default;

  struct TEvents {
    // Whether a navigation may go ahead; MainFrame false for frames inside the page.
    std::function<bool(const QUrl& Url, bool MainFrame)> AllowNavigation;
    // The page finished loading (also when it failed).
    std::function<void(bool Ok)> Loaded;
    std::function<void(const TPageClick& Click)> Clicked;
  };

  virtual QWidget* Widget() = 0;
  virtual void SetEvents(TEvents Events) = 0;
  // The folder whose files (and sub-folders) the page may load. Empty: no files at all.
  virtual void SetPageFolder(const QString& Folder) = 0;
  virtual void Navigate(const QUrl& Url) = 0;
  // Shows Html as the document without navigating anywhere.
  virtual void LoadHtmlText(const QString& Html) = 0;
  // Reads the loaded document's scroll sizes and title.
  virtual void Measure(std::function<void(const TPageMeasure&)> Done) = 0;
  // Hides the scroll bars asked for, replaces each placeholder (in order) in the body's text and
  // starts reporting clicks.
  virtual void Prepare(bool HideOverflowX, bool HideOverflowY, const QList<QPair<QString, QString>>& Replacements,
                       std::function<void()> Done) = 0;
};

// Whether Path lies in Folder or below it, also once links are followed. Folder must be canonical
// (std::filesystem::weakly_canonical); an empty folder holds nothing.
inline bool PathInsideFolder(const std::filesystem::path& Path, const std::filesystem::path& Folder) {
  if (Folder.empty()) return false;
  std::error_code ec;
  const std::string p = std::filesystem::weakly_canonical(Path, ec).string();
  if (ec) return false;
  std::string f = Folder.string();
  if (f.back() != '/') f += '/';
  return p.compare(0, f.size(), f) == 0;
}

// The module's one entry point.
using TCreatePageViewFn = TPageView* (*)(QWidget* Parent);
inline constexpr const char* kCreatePageViewSymbol = "tessellon_create_page_view";
inline constexpr const char* kPageModuleName = "libtessellon-pages.so";

// Loads the module on first use and makes a view; null with Error set when it cannot be loaded.
std::unique_ptr<TPageView> CreatePageView(QWidget* Parent, QString* Error = nullptr);
// Whether the module has been loaded in this process.
bool PageModuleLoaded();
// Tests and tools: load the module from this file instead of searching for it.
void SetPageModulePath(const QString& Path);

}  // namespace tessellon::app
