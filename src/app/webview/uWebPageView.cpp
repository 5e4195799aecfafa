// The page view on the web engine, built as the module libtessellon-pages.so (see app/uPageView.h).
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "app/uPageView.h"

namespace tessellon::app {
namespace {

// The injected scripts, the web channel and every runJavaScript call share this world, so they see
// __tessellonPage, but the page's own scripts do not.
constexpr quint32 kWorld = QWebEngineScript::ApplicationWorld;

// The folder a page may read from; read by the engine's request checks, set from the page window.
class TPageFolder {
public:
  // weakly_canonical normalises the folder so Allows compares resolved paths. An empty folder or a
  // resolution error leaves FFolder empty.
  void Set(const QString& Folder) {
    std::error_code ec;
    std::filesystem::path f;
    if (!Folder.isEmpty()) f = std::filesystem::weakly_canonical(Folder.toStdString(), ec);
    // The lock matches the one in Allows, so a check never reads a path while it is being
    // assigned.
    std::lock_guard lock(FMutex);
    FFolder = ec ? std::filesystem::path() : f;
  }
  // data, blob and about:blank URLs hold no file and pass; every other non-file scheme, the
  // network included, is refused.
  bool Allows(const QUrl& Url) const {
    const QString scheme = Url.scheme();
    if (scheme == "data" || scheme == "blob" || Url.toString() == "about:blank") return true;
    if (!Url.isLocalFile()) return false;
    std::lock_guard lock(FMutex);
    return PathInsideFolder(Url.toLocalFile().toStdString(), FFolder);
  }

private:
  mutable std::mutex FMutex;
  std::filesystem::path FFolder;
};

// Every request of a page, its own document included: files of its folder only, no network.
class TRequestGuard : public QWebEngineUrlRequestInterceptor {
public:
  // The folder is a member of TWebPageView, whose destructor deletes the view (and with it the
  // page and this guard) before that member is destroyed, so the reference stays valid.
  TRequestGuard(const TPageFolder& Folder, QObject* Parent) : QWebEngineUrlRequestInterceptor(Parent), FFolder(Folder) {}
  void interceptRequest(QWebEngineUrlRequestInfo& Info) override {
    if (!FFolder.Allows(Info.requestUrl())) Info.block(true);
  }

private:
  const TPageFolder& FFolder;
};

// One profile is built on the first call and shared by every page. Its parent is the application
// object, so it outlives each view.
QWebEngineProfile* SharedProfile() {
  static QWebEngineProfile* profile = [] {
    // The engine's sandbox refuses to start for root, and pages would then never show.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // No name: kept in memory only (no cache, cookies or storage on disk).
    auto* p = new QWebEngineProfile(QCoreApplication::instance());
    p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    p->setSpellCheckEnabled(false);
    QWebEngineSettings* s = p->settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // File access is left on for the page's own folder; TRequestGuard holds it to that folder.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);  // its own folder, see TRequestGuard
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    // Every download is cancelled as soon as it is requested.
    QObject::connect(p, &QWebEngineProfile::downloadRequested, p, [](QWebEngineDownloadRequest* d) { d->cancel(); });

    QString source;
    // qwebchannel.js supplies QWebChannel to the script world and page.js the page helper; a
    // resource that fails to open is skipped silently.
    for (const char* name : {":/qtwebchannel/qwebchannel.js", ":/tessellon/page.js"}) {
      QFile f(name);
      if (f.open(QIODevice::ReadOnly)) source += QString::fromUtf8(f.readAll()) + "\n";
    }
    QWebEngineScript s2;
    s2.setName("tessellon-page");
    s2.setSourceCode(source);
    s2.setWorldId(kWorld);
    // Injection at document creation puts the helper in place before the page's own scripts run.
    s2.setInjectionPoint(QWebEngineScript::DocumentCreation);
    s2.setRunsOnSubFrames(false);
    p->scripts()->insert(s2);
    return p;
  }();
  return profile;
}

// What the page's world may call: one report per click.
class TBridge : public QObject {
  Q_OBJECT
public:
  std::function<void(const TPageClick&)> OnClick;

public slots:
  void clicked(int Kind, const QString& Text, const QString& Target, bool HasEntryForm, const QString& EntryName) {
    // The range check ensures only values inside the TPageClick kinds are cast; clicks are dropped
    // until OnClick is set.
    if (!OnClick || Kind < TPageClick::Anchor || Kind > TPageClick::InputButton) return;
    OnClick({static_cast<TPageClick::TKind>(Kind), Text, Target, HasEntryForm, EntryName});
  }
};

class TPage : public QWebEnginePage {
public:
  // Every feature permission a page asks for is refused.
  TPage(QObject* Parent) : QWebEnginePage(SharedProfile(), Parent) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& Origin, QWebEnginePage::Feature F) {
              setFeaturePermission(Origin, F, QWebEnginePage::PermissionDeniedByUser);
            });
  }
  std::function<bool(const QUrl&, bool)> Allow;
  // Counts LoadHtmlText calls whose data-URL navigation has not yet been accepted.
  int HtmlTextPending = 0;

protected:
  // setHtml arrives as a main-frame data URL, and each LoadHtmlText lets exactly one through.
  // Every other navigation goes to Allow, and without Allow it is refused.
  bool acceptNavigationRequest(const QUrl& Url, NavigationType, bool IsMainFrame) override {
    // The program's own documents arrive as data addresses.
    if (Url.scheme() == "data" && IsMainFrame && HtmlTextPending > 0) {
      --HtmlTextPending;
      return true;
    }
    return Allow ? Allow(Url, IsMainFrame) : false;
  }
  // File choosers get no files, console output is dropped, and returning nullptr keeps pages from
  // opening windows.
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

class TWebPageView : public TPageView {
public:
  explicit TWebPageView(QWidget* Parent) : FView(new QWebEngineView(Parent)) {
    FPage = new TPage(FView);
    FPage->setUrlRequestInterceptor(new TRequestGuard(FFolder, FPage));
    FChannel = new QWebChannel(FPage);
    FChannel->registerObject("tessellonPage", &FBridge);
    // The channel is registered in kWorld so the injected qwebchannel.js can reach tessellonPage.
    FPage->setWebChannel(FChannel, kWorld);
    FView->setPage(FPage);
    FView->setContextMenuPolicy(Qt::NoContextMenu);
    // Load results are forwarded only once SetEvents has supplied Loaded.
    QObject::connect(FPage, &QWebEnginePage::loadFinished, FView, [this](bool Ok) {
      if (FEvents.Loaded) FEvents.Loaded(Ok);
    });
  }
  // The page is the view's child; the profile outlives both.
  ~TWebPageView() override { delete FView.data(); }

  QWidget* Widget() override { return FView; }
  // The callbacks are copied into the page and the bridge; until then navigation is refused and
  // clicks are ignored.
  void SetEvents(TEvents Events) override {
    FEvents = std::move(Events);
    FPage->Allow = FEvents.AllowNavigation;
    FBridge.OnClick = FEvents.Clicked;
  }
  void SetPageFolder(const QString& Folder) override { FFolder.Set(Folder); }
  void Navigate(const QUrl& Url) override { FPage->load(Url); }
  void LoadHtmlText(const QString& Html) override {
    // The count is raised before setHtml so acceptNavigationRequest already sees it.
    ++FPage->HtmlTextPending;
    FPage->setHtml(Html, QUrl("about:blank"));
  }
  void Measure(std::function<void(const TPageMeasure&)> Done) override {
    // If page.js did not install the helper, the result is [0, 0, title]; any result that is not a
    // three-item list gives a default TPageMeasure.
    FPage->runJavaScript("window.__tessellonPage ? __tessellonPage.measure() : [0, 0, document.title]", kWorld,
                         [Done](const QVariant& R) {
                           const QVariantList l = R.toList();
                           TPageMeasure m;
                           if (l.size() == 3) m = {l[0].toInt(), l[1].toInt(), l[2].toString()};
                           Done(m);
                         });
  }
  void Prepare(bool HideOverflowX, bool HideOverflowY, const QList<QPair<QString, QString>>& Replacements,
               std::function<void()> Done) override {
    QString pairs = "[";
    // For example ("a","b") and ("c","d") produce [["a","b"],["c","d"]]. The size check puts a
    // comma before every pair except the first.
    for (const auto& [name, value] : Replacements) {
      if (pairs.size() > 1) pairs += ",";
      pairs += "[" + Quote(name) + "," + Quote(value) + "]";
    }
    pairs += "]";
    const QString code = QString("window.__tessellonPage && __tessellonPage.prepare(%1, %2, %3)")
                             .arg(HideOverflowX ? "true" : "false", HideOverflowY ? "true" : "false", pairs);
    // Done runs once the script finishes, whatever it returned.
    FPage->runJavaScript(code, kWorld, [Done](const QVariant&) { Done(); });
  }

private:
  // A JavaScript string literal of any text.
  static QString Quote(const QString& Text) {
    QString out = "\"";
    for (QChar c : Text) {
      const ushort u = c.unicode();
      if (c == '"' || c == '\\') out += QString("\\") + c;
      else if (u < 0x20 || u == 0x2028 || u == 0x2029 || u == '<') out += QString("\\u%1").arg(u, 4, 16, QChar('0'));
      else out += c;
    }
    return out + "\"";
  }

  // If the parent widget deletes the view first, the QPointer turns null and the destructor's
  // delete does nothing.
  QPointer<QWebEngineView> FView;
  TPage* FPage = nullptr;
  QWebChannel* FChannel = nullptr;
  // The channel holds this bridge's address, so the bridge must live as long as the page.
  TBridge FBridge;
  TPageFolder FFolder;
  TEvents FEvents;
};

}  // namespace
}  // namespace tessellon::app

// Exported with C linkage as the module's factory; the returned view is not held by anything else,
// so the caller must delete it.
extern "C" Q_DECL_EXPORT tessellon::app::TPageView* tessellon_create_page_view(QWidget* Parent) {
  return new tessellon::app::TWebPageView(Parent);
}

#include "uWebPageView.moc"
