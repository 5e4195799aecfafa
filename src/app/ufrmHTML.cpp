/*
 * Runs one game page in a dialog. EnsureView creates the page view on first use and routes its
 * navigation, load and click events back to this window. Navigate and LoadHTMLText each bump a
 * generation counter and clear the prepared flag. When a page loads, PageLoaded measures it, fits
 * the window and fills its placeholders; once preparation finishes it sets the prepared flag and
 * reports completion, dropping any answer tagged with an older generation. Clicks become script
 * actions run later from the event loop, and WaitPrepared runs a local loop until completion or a
 * timeout.
 */
#include "app/ufrmHTML.h"

#include <filesystem>
#include <system_error>

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/QtPlatform.h"
#include "data/uScriptAction.h"
#include "present/uHTML.h"

namespace tessellon::app {

// The message label stays hidden unless creating the view fails; the view is added later to the
// same layout, below it.
TfrmHTML::TfrmHTML(QWidget* Parent) : QDialog(Parent), FScript(std::make_unique<TScriptItem>()) {
  setWindowTitle("HTML");
  resize(600, 400);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FMessage = new QLabel(this);
  FMessage->setWordWrap(true);
  FMessage->setAlignment(Qt::AlignCenter);
  FMessage->setMargin(16);
  FMessage->hide();
  layout->addWidget(FMessage);
}

TfrmHTML::~TfrmHTML() = default;

// A non-empty FModuleError means an earlier attempt failed, so creation is not tried again and the
// message already shown stays.
bool TfrmHTML::EnsureView() {
  if (FView) return true;
  if (!FModuleError.isEmpty()) return false;
  FView = CreatePageView(this, &FModuleError);
  if (!FView) {
    FMessage->setText("Pages cannot be shown: " + FModuleError);
    FMessage->show();
    return false;
  }
  layout()->addWidget(FView->Widget());
  TPageView::TEvents events;
  events.AllowNavigation = [this](const QUrl& Url, bool MainFrame) { return AllowNavigation(Url, MainFrame); };
  events.Loaded = [this](bool) { PageLoaded(); };
  events.Clicked = [this](const TPageClick& Click) { Clicked(Click); };
  FView->SetEvents(std::move(events));
  return true;
}

bool TfrmHTML::Navigate(const std::string& Given) {
  if (!EnsureView()) return false;
  // Bumping the generation first makes callbacks still pending for the previous page return
  // without acting.
  ++FGeneration;
  FPrepared = false;
  std::error_code ec;
  // A game started from a relative project name has a relative base folder.
  const std::filesystem::path absolute = std::filesystem::absolute(Given, ec);
  // If the path cannot be made absolute, the given text is used as it is.
  const std::string Path = ec ? Given : absolute.string();
  // A bare name such as "page.htm" has an empty parent, so "." is canonicalised instead, giving
  // the current folder; a canonicalisation error leaves FFolder empty.
  const std::filesystem::path folder = std::filesystem::path(Path).parent_path();
  FFolder = QString::fromStdString(std::filesystem::weakly_canonical(folder.empty() ? "." : folder, ec).string());
  if (ec) FFolder.clear();
  FView->SetPageFolder(FFolder);
  FView->Navigate(QUrl::fromLocalFile(QString::fromStdString(Path)));
  return true;
}

void TfrmHTML::LoadHTMLText(const QString& Html) {
  if (!EnsureView()) return;
  ++FGeneration;
  FPrepared = false;
  FView->LoadHtmlText(Html);
}

// Only about:blank and existing regular files inside the page folder are let through; anything
// else is refused and an error page is loaded on a later turn of the event loop.
bool TfrmHTML::AllowNavigation(const QUrl& Url, bool) {
  if (Url.toString() == "about:blank") return true;
  if (Url.isLocalFile()) {
    const std::filesystem::path path = Url.toLocalFile().toStdString();
    std::error_code ec;
    // A page may move on to another page of its folder, never out of it.
    if (std::filesystem::is_regular_file(path, ec) && PathInsideFolder(path, FFolder.toStdString())) return true;
  }
  const QString address = Url.isLocalFile() ? Url.toLocalFile() : Url.toString();
  // Not from inside the engine's own call.
  QMetaObject::invokeMethod(this, [this, address] { ShowNotFound(address); }, Qt::QueuedConnection);
  return false;
}

void TfrmHTML::ShowNotFound(const QString& Address) {
  LoadHTMLText(QString::fromStdString(html::ErrorLoadingDocument(Address.toStdString())));
}

void TfrmHTML::PageLoaded() {
  if (!FView) return;
  const std::uint32_t generation = FGeneration;
  QPointer<TfrmHTML> self(this);
  // The measurement answers asynchronously: the QPointer covers the window being destroyed
  // meanwhile, and the generation check covers another load having started.
  FView->Measure([self, generation](const TPageMeasure& M) {
    if (!self || self->FGeneration != generation) return;
    const QScreen* screen = self->screen() ? self->screen() : QGuiApplication::primaryScreen();
    // Without any screen, a 1024 x 768 area is assumed for fitting.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const html::TPageFit fit =
        html::FitPageWindow(M.ScrollWidth, M.ScrollHeight, self->width(), self->height(), area.width(), area.height());
    self->resize(fit.Width, fit.Height);
    if (!M.Title.isEmpty()) self->setWindowTitle(M.Title);

    QList<QPair<QString, QString>> replacements;
    // High-score placeholders are filled only when a table is set; the current time and names are
    // always filled, converted from code page 1252.
    if (self->HighScore) {
      for (const html::TPlaceholder& p : html::HighScorePlaceholders(*self->HighScore, self->Level))
        replacements.append({QString::fromStdString(p.Name), FromCp1252(p.Value)});
    }
    for (const html::TPlaceholder& p :
         html::CurrentPlaceholders(self->TimerCount, self->CurrentBitmapName, self->CurrentName))
      replacements.append({QString::fromStdString(p.Name), FromCp1252(p.Value)});
    self->FView->Prepare(fit.HideOverflowX, fit.HideOverflowY, replacements, [self, generation] {
      if (!self || self->FGeneration != generation) return;
      self->FPrepared = true;
      if (self->OnComplete) self->OnComplete();
      // OnComplete may destroy the window, so self is checked again before emitting.
      if (self) emit self->Completed();
    });
  });
}

void TfrmHTML::Clicked(const TPageClick& Click) {
  // Any kind other than Anchor or Button is treated as an input button.
  const html::TClickKind kind = Click.Kind == TPageClick::Anchor   ? html::TClickKind::Anchor
                                : Click.Kind == TPageClick::Button ? html::TClickKind::Button
                                                                   : html::TClickKind::InputButton;
  html::ApplyClick(kind, Click.Text.toStdString(), Click.Target.toStdString(), Click.HasEntryForm, *FScript);
  FEntryName = Click.EntryName;
  // The command may end the game, show dialogs or close this window: not from inside the
  // engine's own call.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (CustomExecuteEvent) CustomExecuteEvent(*this, *FScript);
        else DefaultExecute(*FScript);
      },
      Qt::QueuedConnection);
}

void TfrmHTML::DefaultExecute(TScriptItem& Script) {
  // Closing is handled here; without Dispatch every other action is dropped.
  if (Script.ID() == html::kActionClosePage) {
    close();
    return;
  }
  if (Dispatch) Dispatch(Script);
}

bool TfrmHTML::WaitPrepared(int Milliseconds) {
  // Returns at once when already prepared, or false when no view exists.
  if (FPrepared || !FView) return FPrepared;
  // The page is laid out for the window's size only while the window is shown: a hidden window
  // is shown without reaching the screen until the page is ready.
  const bool offScreen = !isVisible();
  if (offScreen) {
    setAttribute(Qt::WA_DontShowOnScreen, true);
    show();
  }
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  // The loop ends at whichever comes first: completion, the timeout, or the window's destruction.
  connect(this, &TfrmHTML::Completed, &loop, &QEventLoop::quit);
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  timer.start(Milliseconds);
  loop.exec();
  // A window that was hidden on entry is hidden again and may reach the screen on its next show.
  if (offScreen) {
    hide();
    setAttribute(Qt::WA_DontShowOnScreen, false);
  }
  return FPrepared;
}

void TfrmHTML::CentreOnScreen() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  // With no screen at all, the window is left where it is.
  if (!screen) return;
  const QRect s = screen->availableGeometry();
  move(s.left() + (s.width() - width()) / 2, s.top() + (s.height() - height()) / 2);
}

}  // namespace tessellon::app
