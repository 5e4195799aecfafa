// The window's looks: the toolbar themes as style sheets, the window style and placement, the icon.
#include <array>
#include <optional>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include "app/ufrmMain.h"
#include "data/uWindowStyles.h"
#include "gui/uVnGUIWorkspace.h"
#include "gui/uVnGraphicEngine.h"

namespace tessellon::app {

namespace {

// Window placement kinds of the project (the classic form positions).
constexpr std::uint8_t kPosDesigned = 0;
constexpr std::uint8_t kPosScreenCenter = 4;
constexpr std::uint8_t kPosDesktopCenter = 5;
constexpr std::uint8_t kPosMainFormCenter = 6;
constexpr std::uint8_t kPosOwnerFormCenter = 7;

constexpr const char* kDefaultSheet = R"(
QMenuBar { background: #f3f3f3; color: #1b1b1b; border-bottom: 1px solid #d6d6d6; padding: 1px 2px; }
QMenuBar::item { background: transparent; padding: 4px 10px; border-radius: 3px; }
QMenuBar::item:selected { background: #dcdcdc; }
QMenuBar::item:pressed { background: #c8c8c8; }
QMenu { background: #fbfbfb; color: #1b1b1b; border: 1px solid #bdbdbd; padding: 3px 0px; }
QMenu::item { padding: 5px 28px 5px 24px; }
QMenu::item:selected { background: #cfe3f7; color: #000000; }
QMenu::item:disabled { color: #9a9a9a; }
QMenu::separator { height: 1px; background: #dadada; margin: 4px 8px; }
QMenu::indicator { width: 13px; height: 13px; left: 6px; }
QStatusBar { background: #f3f3f3; color: #303030; border-top: 1px solid #d6d6d6; }
QWidget#pnlBanner { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fafafa, stop:1 #e2e2e2);
  border-bottom: 1px solid #cfcfcf; }
QStatusBar QLabel { padding: 1px 8px; border-right: 1px solid #d0d0d0; }
QStatusBar::item { border: none; }
)";

constexpr const char* kSentimoxSheet = R"(
QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3b4150, stop:1 #262a34);
  color: #eceff4; border-bottom: 2px solid #e07b39; padding: 2px 4px; }
QMenuBar::item { background: transparent; padding: 5px 12px; border-radius: 4px; }
QMenuBar::item:selected { background: rgba(224, 123, 57, 0.35); color: #ffffff; }
QMenuBar::item:pressed { background: #e07b39; color: #1c1f26; }
QMenu { background: #2b303b; color: #e5e9f0; border: 1px solid #e07b39; padding: 5px 0px; }
QMenu::item { padding: 6px 30px 6px 26px; margin: 0px 4px; border-radius: 4px; }
QMenu::item:selected { background: #e07b39; color: #1c1f26; }
QMenu::item:disabled { color: #6b7280; }
QMenu::separator { height: 1px; background: #4c5566; margin: 5px 10px; }
QMenu::indicator { width: 13px; height: 13px; left: 8px; }
QStatusBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2f3440, stop:1 #22262e);
  color: #d8dee9; border-top: 1px solid #e07b39; }
QStatusBar QLabel { color: #d8dee9; padding: 1px 10px; border-right: 1px solid #454c5a; }
QWidget#pnlBanner { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #353b48, stop:1 #1e2129);
  border-bottom: 1px solid #e07b39; }
QStatusBar::item { border: none; }
)";

constexpr const char* kStripesSheet = R"(
QMenuBar { background: qlineargradient(spread:repeat, x1:0, y1:0, x2:0, y2:0.18,
  stop:0 #e9f1fb, stop:0.5 #e9f1fb, stop:0.51 #d3e2f4, stop:1 #d3e2f4);
  color: #14325c; border-top: 1px solid #ffffff; border-bottom: 2px solid #2f6db5; padding: 1px 3px; }
QMenuBar::item { background: transparent; padding: 4px 11px; }
QMenuBar::item:selected { background: #2f6db5; color: #ffffff; }
QMenuBar::item:pressed { background: #1d4f8c; color: #ffffff; }
QMenu { background: qlineargradient(spread:repeat, x1:0, y1:0, x2:0.06, y2:0,
  stop:0 #f7faff, stop:0.5 #f7faff, stop:0.51 #eef4fc, stop:1 #eef4fc);
  color: #14325c; border: 1px solid #2f6db5; border-left: 4px solid #2f6db5; padding: 3px 0px; }
QMenu::item { padding: 5px 28px 5px 22px; }
QMenu::item:selected { background: #2f6db5; color: #ffffff; }
QMenu::item:disabled { color: #8ca0bb; }
QMenu::separator { height: 2px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2f6db5, stop:1 #d3e2f4);
  margin: 4px 6px; }
QMenu::indicator { width: 13px; height: 13px; left: 5px; }
QStatusBar { background: qlineargradient(spread:repeat, x1:0, y1:0, x2:0, y2:0.2,
  stop:0 #e9f1fb, stop:0.5 #e9f1fb, stop:0.51 #d3e2f4, stop:1 #d3e2f4);
  color: #14325c; border-top: 2px solid #2f6db5; }
QStatusBar QLabel { color: #14325c; padding: 1px 8px; border-right: 1px solid #9dbbe0; }
QWidget#pnlBanner { background: qlineargradient(spread:repeat, x1:0, y1:0, x2:0, y2:0.18,
  stop:0 #e9f1fb, stop:0.5 #e9f1fb, stop:0.51 #d3e2f4, stop:1 #d3e2f4); border-bottom: 2px solid #2f6db5; }
QStatusBar::item { border: none; }
)";

// In the order of the themes.
constexpr std::array<const char*, kToolbarThemeNames.size()> kThemeSheets{
    {kDefaultSheet, kSentimoxSheet, kStripesSheet}};

}  // namespace

QString TfrmMain::ThemeStyleSheet(const QString& Name) {
  for (std::size_t i = 0; i < kToolbarThemeNames.size(); ++i)
    if (Name == QLatin1String(kToolbarThemeNames[i])) return kThemeSheets[i];
  return {};
}

void TfrmMain::ApplyThemeByName(const QString& Name) {
  const QString sheet = ThemeStyleSheet(Name);
  if (sheet.isEmpty()) return;
  FThemeName = Name;
  // Set on the window, so the menu bar's and the context menu's popups inherit it.
  setStyleSheet(sheet);
}

void TfrmMain::ApplyTheme() {
  if (!FProject) return;
  // Without a theme of its own the style keeps the one in use.
  if (const std::optional<TToolbarTheme> theme = WindowStyleInfo(FProject->WindowStyle).Theme) {
    ApplyThemeByName(ToolbarThemeName(*theme));
    FToolbar->show();
    StatusBar1->show();
  }
  BuildMenuBar();
  // An empty bar would only be a stripe across the window.
  FToolbar->setVisible(!FToolbar->actions().isEmpty());
}

void TfrmMain::ApplyPlacement(std::uint8_t Position) {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  switch (Position) {
    case kPosScreenCenter:
    case kPosDesktopCenter:
    case kPosMainFormCenter:
    case kPosOwnerFormCenter: {
      const QRect area = screen->availableGeometry();
      move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
      break;
    }
    case kPosDesigned:
    default: break;  // the designed position, or the window manager's choice
  }
}

void TfrmMain::ApplyIcon() {
  if (!FProject || FProject->Icon.Size() <= 0) return;
  const std::vector<std::uint8_t> bytes = FProject->Icon.Bytes();
  QPixmap pixmap;
  if (!pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "ICO") &&
      !pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size())))
    return;
  const QIcon icon(pixmap);
  setWindowIcon(icon);
  QApplication::setWindowIcon(icon);
}

QSize TfrmMain::PlayAreaSize() {
  // Let the layout place the image area now, also before the window is first shown.
  if (layout()) layout()->activate();
  if (centralWidget() && centralWidget()->layout()) centralWidget()->layout()->activate();
  return ImageBack->size();
}

void TfrmMain::ApplyWindowStyle() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  ApplyPlacement(kPosScreenCenter);
  const std::int16_t style = FProject ? FProject->WindowStyle : 0;
  LeaveSpecialStyles(style);
  if (FProject && style == wsSkinned) {
    ApplySkin(FSkinIndex);
    CentreOnScreen();
    return;
  }
  if (FProject && (style == wsFullScreenToolbar || style == wsFullScreen)) {
    SetFullScreen(style == wsFullScreenToolbar);
    return;
  }
  // Every other style covers the work area.
  if (screen) {
    const QRect area = screen->availableGeometry();
    if (isMaximized() || isFullScreen()) showNormal();
    setGeometry(area);
    FFitFrameToWorkArea = true;
    if (isVisible()) FitFrameToWorkArea();
  }
  if (FProject && FBannerSwitchers) ShowBanners(*FProject, *FBannerSwitchers, 0);
  else pnlBanner->hide();
  SizeSurface(PlayAreaSize());
}

void TfrmMain::SizeSurface(QSize Client) {
  TVnCustomGraphicEngine& engine = GraphicEngine();
  if (!engine.ClientControl()) return;
  if (engine.SurfaceIs(Client.width(), Client.height())) {
    engine.SetAlign(TAlign::alClient);
    return;
  }
  // The paint box may follow the image area already, and the engine sizes its buffer only on a
  // change of the control's size: let go of the area, empty, then size both.
  engine.SetAlign(TAlign::alNone);
  engine.SetSize(0, 0);
  engine.SetSize(Client.width(), Client.height());
  engine.SetAlign(TAlign::alClient);
}

void TfrmMain::PlayAreaResized() {
  // A skin's play area keeps its rectangle whatever the window does.
  if (Creating() || Destroyed() || !FApplication || FPlayAreaFixed) return;
  const QSize client = ImageBack->size();
  SizeSurface(client);
  TVnGUIWorkspace* workspace = FApplication->Workspace();
  if (!workspace || !FApplication->Board()) return;
  // The running game spreads over the new area; pieces keep their places.
  workspace->SetSize(client.width(), client.height());
  if (auto* background = FApplication->Background()) background->SetSize(client.width(), client.height());
  if (auto* shape = FApplication->BackgroundShape()) shape->SetSize(client.width(), client.height());
  FApplication->Board()->SetSize(client.width(), client.height());
  FApplication->BoardRect = TRect{0, 0, client.width(), client.height()};
  // The picture's home moved with the board's table (and view): the guide goes with it.
  FApplication->PlaceGuide();
  workspace->RepaintAll();
}

void TfrmMain::FitFrameToWorkArea() {
  if (!FFitFrameToWorkArea || isMaximized() || isFullScreen()) return;
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The window manager's frame is known once the window is on screen: the frame, not the client
  // area, is what covers the work area.
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                         frame.bottom() - client.bottom());
  const QRect wanted = screen->availableGeometry() - margins;
  if (wanted.isValid() && wanted != client) setGeometry(wanted);
}

void TfrmMain::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (FFitFrameToWorkArea) QTimer::singleShot(50, this, [this] { FitFrameToWorkArea(); });
}

bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event) {
  // Input events come from the player: scripts and pages run commands, they post no such events.
  if (!FPlayerActed) {
    const QEvent::Type type = Event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::TouchBegin)
      FPlayerActed = true;
  }
  if (Watched == ImageBack && Event->type() == QEvent::Resize) PlayAreaResized();
  return QMainWindow::eventFilter(Watched, Event);
}

}  // namespace tessellon::app
