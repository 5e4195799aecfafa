// The window styles beyond the themed window: the skinned window (outline, picture, image
// buttons, clock displays, dragging), full screen with a fixed or a sliding toolbar and its
// curtain, the banners in a strip or in boxes of the skin, and the player's choice of skin.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QMetaObject>
#include <QRegion>
#include <QScreen>
#include <QStatusBar>

#include "app/ModalHost.h"
#include "app/QtImageBack.h"
#include "app/QtPlatform.h"
#include "app/ufmCurtain.h"
#include "app/ufrmDialogs.h"
#include "app/ufrmMain.h"
#include "app/ufrmSelectSkin.h"
#include "core/ImageCodecs.h"
#include "core/SystemColors.h"
#include "data/uScriptAction.h"
#include "data/uWindowStyles.h"
#include "gui/uVnGUIAnimatedImage.h"
#include "gui/uVnGUIWorkspace.h"
#include "gui/uVnGraphicEngine.h"
#include "gui/uVnWindowSkin.h"

namespace tessellon::app {

namespace {

constexpr std::int16_t kSkinKindWindow = 19;

bool IsFullScreenStyle(std::int16_t Style) { return Style == wsFullScreenToolbar || Style == wsFullScreen; }

// Commands a skin button runs as soon as the mouse goes down on it; the others wait for a click.
bool RunsOnMouseDown(std::int32_t Command) {
  return Command == cmd::kOpenSaved || Command == cmd::kSelectSkin || Command == cmd::kPlayPicture ||
         Command == cmd::kNewGame || Command == cmd::kDifficulty;
}

TVnFont FontOf(const TFontDesc& Desc) {
  TVnFont font;
  if (!Desc.Name.empty()) font.Name = Desc.Name;
  font.Size = Desc.Size;
  font.Height = Desc.Height;
  font.Color = ColorToColor32(Desc.Color);
  font.Style = static_cast<TFontStyles>(Desc.Style & 0x0F);
  return font;
}

QWidget* PaintBoxWidget() { return dynamic_cast<QWidget*>(GraphicEngine().ClientControl()); }

// The engine's paint box exactly Width x Height, its buffer included (the engine leaves the
// buffer alone when only the widget already has that size).
void SizePaintBox(int Width, int Height) {
  TVnCustomGraphicEngine& engine = GraphicEngine();
  if (!engine.ClientControl() || engine.SurfaceIs(Width, Height)) return;
  engine.SetSize(0, 0);
  engine.SetSize(Width, Height);
}

}  // namespace

// --- Parts owned by the window --------------------------------------------------------------------

void TfrmMain::CreateStyleParts() {
  FCurtain = new TfmCurtain(this);
  SetCurtain(FCurtain);
  FCurtain->OnFinished = [this](TObject*) { CurtainFinished(); };
  FBannerSwitchers = std::make_unique<TBannerSwitcherManager>();
  FBannerImages = std::make_unique<TBannerImageManager>();
  FBannerContainer.reset();
  FClockItem = nullptr;
  FDragX = 0;
  FDragY = 0;
}

void TfrmMain::FreeSkinParts() {
  FImageButtons.clear();
  FTimeDisplays.clear();
}

void TfrmMain::FreeStyleParts() {
  // The switchers go first, so no banner tick can reach an image or a container that is gone.
  if (FBannerSwitchers) FBannerSwitchers->Clear();
  FreeSkinParts();
  if (FBannerImages) FBannerImages->Clear();
  FBannerContainer.reset();
  if (FCurtain) {
    FCurtain->Fade().FadeTimer().SetEnabled(false);
    FCurtain->hide();
  }
  if (FApplication) {
    FApplication->OnShowToolbar = nullptr;
    FApplication->OnHideToolbar = nullptr;
  }
  // The menu bar may sit on the paint box, which is about to go.
  DockToolbar();
}

// --- Applying a style -------------------------------------------------------------------------------

void TfrmMain::SetFrameless(bool On) {
  if (windowFlags().testFlag(Qt::FramelessWindowHint) == On) return;
  // A new frame makes a new native window, which starts hidden.
  const bool visible = isVisible();
  setWindowFlag(Qt::FramelessWindowHint, On);
  if (visible) show();
}

void TfrmMain::CentreOnScreen() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  move(s.left() + (s.width() - width()) / 2, s.top() + (s.height() - height()) / 2);
}

void TfrmMain::DockToolbar() {
  // Taking the bar away from the window also took it out of the window's layout, so giving it
  // back replaces nothing.
  if (FToolbar && FToolbar->parentWidget() != this) setMenuBar(FToolbar);
}

void TfrmMain::LeaveSpecialStyles(std::int16_t Style) {
  if (Style != wsFullScreen) {
    DockToolbar();
    if (FApplication) {
      FApplication->OnShowToolbar = nullptr;
      FApplication->OnHideToolbar = nullptr;
    }
  }
  if (!IsFullScreenStyle(Style)) {
    if (isFullScreen()) setWindowState(windowState() & ~Qt::WindowFullScreen);
    delete FClockItem.data();
  }
  if (Style != wsSkinned) {
    clearMask();
    FPlayAreaFixed = false;
    if (FImageBackView) FImageBackView->hide();
    FreeSkinParts();
  }
  if (Style != wsSkinned && !IsFullScreenStyle(Style)) SetFrameless(false);
}

void TfrmMain::ApplySkin(int SkinIndex) {
  if (!FProject || FProject->Skins.empty() || !FBannerSwitchers) return;
  const std::size_t count = FProject->Skins.size();
  const std::size_t index = SkinIndex >= 0 && static_cast<std::size_t>(SkinIndex) < count
                                ? static_cast<std::size_t>(SkinIndex)
                                : 0;
  const TSkin* skin = FProject->Skins[index].get();
  if (!skin || skin->Kind != kSkinKindWindow) return;

  StatusBar1->hide();
  ShowBanners(*FProject, *FBannerSwitchers, static_cast<std::uint32_t>(skin->ID));
  pnlBanner->hide();
  FFitFrameToWorkArea = false;
  if (isMaximized() || isFullScreen()) setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
  SetFrameless(true);
  DockToolbar();
  FToolbar->hide();

  if (!FImageBackView) {
    FImageBackView = new TImageBackView(ImageBack);
    FImageBackView->OnMouseDown = [this](Qt::MouseButton Button, int X, int Y) { ImageBackMouseDown(Button, X, Y); };
    FImageBackView->OnMouseMove = [this](bool LeftHeld, QPoint Global) { ImageBackMouseMove(LeftHeld, Global); };
  }
  FImageBackView->show();
  FImageBackView->lower();

  if (skin->Image.Size() > 0) {
    Bitmap32 bitmap;
    try {
      bitmap = LoadImageAuto(skin->Image.Memory(), skin->Image.Bytes().size());
    } catch (const EVnError&) {
      // A skin picture that does not decode leaves the window as it is rather than ending the game.
      bitmap = Bitmap32();
    }
    if (!bitmap.Empty()) {
      const QRegion region = RegionFromBitmap(bitmap);
      if (region.isEmpty()) clearMask();
      else setMask(region);
      const QSize size(bitmap.Width(), bitmap.Height());
      FImageBackView->Image() = std::move(bitmap);
      FImageBackView->Changed();
      resize(size);
      if (layout()) layout()->activate();
      if (centralWidget() && centralWidget()->layout()) centralWidget()->layout()->activate();
    }
  }

  // The rectangle comes from a file: only the part on the window counts.
  const QRect area = skin->AreaWidth > 0 && skin->AreaHeight > 0
                         ? QRect(skin->AreaLeft, skin->AreaTop, skin->AreaWidth, skin->AreaHeight) & ImageBack->rect()
                         : QRect();
  if (!area.isEmpty()) {
    FPlayAreaFixed = true;
    TVnCustomGraphicEngine& engine = GraphicEngine();
    engine.SetAlign(TAlign::alNone);
    engine.SetPosition(area.left(), area.top());
    SizePaintBox(area.width(), area.height());
  } else if (!FPlayAreaFixed) {
    // No rectangle, and none from before: the play area fills the window as in the other styles.
    SizeSurface(PlayAreaSize());
  }

  FreeSkinParts();
  CreateSkinButtons(*skin);
  CreateTimeDisplays(*skin);
}

void TfrmMain::CreateSkinButtons(const TSkin& Skin) {
  if (!FProject) return;
  for (const TSkinButton& definition : FProject->SkinButtons) {
    for (const std::int32_t id : Skin.ButtonIDs) {
      if (id != definition.ID) continue;
      TImageButtonRec rec;
      rec.ID = definition.ID;
      rec.Command = definition.Command;
      rec.Button = std::make_unique<TImgBtn>(ImageBack);
      TImgBtn* button = rec.Button.get();
      button->setObjectName(QString("ImgBtn%1").arg(definition.ID));
      const int w = std::clamp(definition.Width, 0, kMaxBitmapSide);
      const int h = std::clamp(definition.Height, 0, kMaxBitmapSide);
      button->setGeometry(definition.Left, definition.Top, w, h);
      button->SetPic(SkinButtonPicture(definition.Image, w, h));
      button->SetPicUp(SkinButtonPicture(definition.UpImage, w, h));
      button->SetPicDown(SkinButtonPicture(definition.ExtraImage, w, h));

      for (TSkinButtonAction& action : FProject->SkinButtonActions) {
        if (action.ButtonID != definition.ID) continue;
        rec.Script = action.Script.get();
        break;
      }
      if (TScriptItem* script = rec.Script) {
        script->SetID(definition.Command);
        const std::int32_t command = definition.Command;
        // The command runs from the event loop: it may set up a new game, which replaces this
        // very button.
        auto run = [this, button = QPointer<TImgBtn>(button), script, command] {
          QMetaObject::invokeMethod(
              this,
              [this, button, script, command] {
                if (Destroyed()) return;
                switch (command) {
                  case cmd::kOpenSaved: tbxOpenFromProjectClick(); break;
                  case cmd::kSelectSkin: SelectSkin(); break;
                  case cmd::kPlayPicture: PlayPictureNumber(&script->Parameter()); break;
                  case cmd::kNewGame: StartNewGame(); break;
                  case cmd::kDifficulty: ChangeDifficulty(); break;
                  default: script->Execute(); break;
                }
                if (button) button->ResetState();
              },
              Qt::QueuedConnection);
        };
        if (RunsOnMouseDown(command)) button->OnMouseDown = run;
        else button->OnClick = run;
      }
      button->show();
      button->raise();
      FImageButtons.push_back(std::move(rec));
    }
  }
}

void TfrmMain::CreateTimeDisplays(const TSkin& Skin) {
  if (!FProject || !FImageBackView) return;
  const Bitmap32& image = FImageBackView->Image();
  for (const auto& display : FProject->TimeDisplays) {
    if (!display || display->SkinID != Skin.ID) continue;
    TTimeDisplayRec rec;
    rec.ID = display->ID;
    rec.Left = display->Left;
    rec.Top = display->Top;
    rec.Width = display->Width;
    rec.Height = display->Height;
    rec.Font = FontOf(display->Font);
    // What is drawn outside the window's picture is never seen: the background needs no more.
    const int w = std::clamp(display->Width, 0, image.Width());
    const int h = std::clamp(display->Height, 0, image.Height());
    rec.Background.SetSize(w, h);
    if (display->UseBackground) rec.Background.Draw(0, 0, MakeRect(rec.Left, rec.Top, w, h), image);
    else rec.Background.FillRectS(rec.Background.BoundsRect(), ColorToColor32(display->Color));
    FTimeDisplays.push_back(std::move(rec));
  }
}

void TfrmMain::DrawTimeDisplays(const std::string& Time) {
  if (!FImageBackView || FTimeDisplays.empty()) return;
  Bitmap32& image = FImageBackView->Image();
  ITextRasteriser& text = TextRasteriser();
  for (const TTimeDisplayRec& display : FTimeDisplays) {
    image.Draw(display.Left, display.Top, display.Background);
    // The widest time text places every time: the digits stay where they are as the time changes.
    const int w8 = text.TextWidth("88:88:88", display.Font);
    const int h8 = text.TextHeight("88:88:88", display.Font);
    const int x = display.Left + (display.Width - w8) / 2;
    const int y = display.Top + (display.Height - h8) / 2;
    text.TextOut(image, x, y, Time, display.Font);
    const int textRight = x + std::max(w8, text.TextWidth(Time, display.Font));
    FImageBackView->Changed(TRect{std::min(display.Left, x), std::min(display.Top, y),
                                  std::max(display.Left + display.Width, textRight),
                                  std::max(display.Top + display.Height, y + h8)});
  }
}

QRegion TfrmMain::RegionFromBitmap(const Bitmap32& Bitmap, TColor32 Key) {
  const std::vector<TRect> rects = SkinRegionRects(Bitmap, Key);
  if (rects.empty()) return {};
  std::vector<QRect> list;
  list.reserve(rects.size());
  for (const TRect& r : rects) list.emplace_back(r.Left, r.Top, r.Width(), r.Height());
  // In one go: the rectangles already come in the banded order a region keeps.
  QRegion region;
  region.setRects(list.data(), static_cast<int>(list.size()));
  return region;
}

void TfrmMain::ImageBackMouseDown(Qt::MouseButton, int X, int Y) {
  FDragX = X;
  FDragY = Y;
}

void TfrmMain::ImageBackMouseMove(bool LeftHeld, QPoint Global) {
  if (!LeftHeld || !FImageBackView) return;
  // The press was in the picture's coordinates; the window moves by its frame's corner.
  const QPoint inWindow = FImageBackView->mapTo(this, QPoint(FDragX, FDragY));
  const QPoint frame = geometry().topLeft() - pos();
  move(Global - inWindow - frame);
}

// --- Full screen ---------------------------------------------------------------------------------------

void TfrmMain::SetFullScreen(bool WithToolbar) {
  if (!FProject || !FBannerSwitchers) return;
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  StatusBar1->hide();
  FFitFrameToWorkArea = false;
  SetFrameless(true);
  if (screen) setGeometry(screen->geometry());
  setWindowState((windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized)) | Qt::WindowFullScreen);
  ShowBanners(*FProject, *FBannerSwitchers, 0);

  delete FClockItem.data();
  FClockItem = new QAction(StatusText(2), FToolbar);
  FClockItem->setObjectName("FClockItem");
  FToolbar->addAction(FClockItem);

  if (WithToolbar) {
    DockToolbar();
    FToolbar->show();
    FApplication->OnShowToolbar = nullptr;
    FApplication->OnHideToolbar = nullptr;
  } else {
    // The bar lies over the top of the play area and comes and goes with the mouse.
    if (QWidget* box = PaintBoxWidget(); box && FToolbar->parentWidget() != box) FToolbar->setParent(box);
    FToolbar->hide();
    FApplication->OnShowToolbar = [this](TObject*) { ShowToolbarCurtain(); };
    FApplication->OnHideToolbar = [this](TObject*) { HideToolbarCurtain(); };
  }
  SizeSurface(PlayAreaSize());
}

void TfrmMain::ShowToolbarCurtain() {
  if (!FToolbar) return;
  FToolbar->show();
  StartCurtain(TCurtainFade::kFadeOut);
}

void TfrmMain::HideToolbarCurtain() { StartCurtain(TCurtainFade::kFadeIn); }

void TfrmMain::StartCurtain(std::uint8_t Direction) {
  QWidget* box = PaintBoxWidget();
  IPaintBox* paintBox = GraphicEngine().ClientControl();
  if (!FCurtain || !box || !paintBox || !FToolbar) return;
  if (FToolbar->parentWidget() == box) {
    FToolbar->setGeometry(0, 0, box->width(), FToolbar->sizeHint().height());
    FToolbar->raise();
  }
  // The surface under the bar, as the player sees it.
  const Bitmap32& buffer = paintBox->Buffer();
  const double scale = GraphicEngine().DeviceScale();
  const int w = std::min(static_cast<int>(std::lround(FToolbar->width() * scale)), buffer.Width());
  const int h = std::min(static_cast<int>(std::lround(FToolbar->height() * scale)), buffer.Height());
  Bitmap32 shot;
  if (w > 0 && h > 0) {
    shot.SetSize(w, h);
    for (int y = 0; y < h; ++y)
      std::memcpy(shot.ScanLine(y), buffer.ScanLine(y), static_cast<std::size_t>(w) * sizeof(TColor32));
  }
  // Over the bar's place: the top-left corner of the play area (of the screen, in full screen).
  FCurtain->move(box->mapToGlobal(QPoint(0, 0)));
  FCurtain->SetDirection(Direction);
  FCurtain->SetPicture(shot, scale);
  FCurtain->StartFade();
}

void TfrmMain::CurtainFinished() {
  if (FCurtain && FCurtain->Direction() == TCurtainFade::kFadeIn && FToolbar) FToolbar->hide();
}

// --- Banners -----------------------------------------------------------------------------------------

void TfrmMain::ShowBanners(TJigsawProject2& Project, TBannerSwitcherManager& Switchers, std::uint32_t SkinID) {
  if (!FBannerImages) return;
  const int containers = Project.BannerContainers().Count();
  const int banners = Project.Banners().Count();
  const auto startSwitcher = [this, &Switchers](TBannerImage* Image, TBannerContainer* Container) {
    TBannerSwitcher* switcher = Switchers.Add();
    switcher->Image = Image;
    switcher->SetBanners(Container);
    switcher->OnSwitchBanner = [this](TObject* Sender) { BannerSwitched(dynamic_cast<TBannerSwitcher*>(Sender)); };
    switcher->Start();
  };
  // The switchers always go before the images and containers they show.
  Switchers.Clear();
  FBannerImages->Clear();
  if (containers > 0 && Project.WindowStyle == wsSkinned) {
    FBannerContainer.reset();
    pnlBanner->hide();
    for (int i = 0; i < containers; ++i) {
      TBannerContainer* container = Project.BannerContainers().Items(i);
      if (!container || container->SkinID() != SkinID) continue;
      TBannerImage* image = FBannerImages->Add(ImageBack);
      image->setObjectName(QString("BannerImage%1").arg(i));
      image->show();
      image->raise();
      startSwitcher(image, container);
    }
  } else if (banners > 0) {
    pnlBanner->show();
    auto container = std::make_unique<TBannerContainer>();
    container->SetBanners(&Project.Banners());
    for (int i = 0; i < banners; ++i) container->AddBanner(Project.Banners().Items(i));
    FBannerContainer = std::move(container);
    TBannerImage* image = FBannerImages->Add(pnlBanner);
    image->setObjectName("BannerImage0");
    image->SetCentred(true);
    image->show();
    startSwitcher(image, FBannerContainer.get());
  } else {
    pnlBanner->hide();
    FBannerContainer.reset();
  }
}

void TfrmMain::BannerSwitched(TBannerSwitcher* Switcher) {
  if (!Switcher || !FProject) return;
  auto* image = dynamic_cast<TBannerImage*>(Switcher->Image);
  TBannerContainer* container = Switcher->Banners();
  if (!image || !container) return;
  TBanner* banner = container->Items(Switcher->BannerIndex());
  if (!banner) return;
  TMemoryStream& data = banner->Data();
  data.SetPosition(0);
  Bitmap32 picture;
  try {
    switch (banner->TypeData()) {
      case TTypeData::tdJPG: picture = LoadJpeg(data, -1, TVnJigsawApplication::kMaxPictureSide); break;
      case TTypeData::tdBMP: picture = LoadBmp(data); break;
      default: return;  // a format we do not know: the image stays as it was
    }
  } catch (const EVnError&) {
    // The previous banner stays, with its click and hint: this one is passed over.
    data.SetPosition(0);
    return;
  }
  image->SetPicture(picture);
  if (FProject->WindowStyle == wsSkinned) {
    image->move(container->Left(), container->Top());
  } else {
    pnlBanner->setFixedHeight(std::max(0, container->Height()) + 4);
    image->Centre();
  }
  TScriptItem* script = &banner->Script();
  image->OnClick = [this, script, image = QPointer<TBannerImage>(image)] {
    // From the event loop: the command may set up a new game, which replaces this image.
    QMetaObject::invokeMethod(
        this,
        [this, script, image] {
          if (Destroyed()) return;
          script->SetActualSender(image ? static_cast<TObject*>(image.data()) : nullptr);
          script->Execute();
          script->SetActualSender(nullptr);
        },
        Qt::QueuedConnection);
  };
  // A banner without an address shows no hint, not the previous banner's.
  image->setToolTip(banner->URL().empty() ? QString() : "Visit " + FromCp1252(banner->URL()));
  if (script->ID() != 0) image->setCursor(Qt::PointingHandCursor);
  else image->unsetCursor();
}

// --- Choosing a skin ----------------------------------------------------------------------------------

void TfrmMain::SelectSkin() {
  if (!FProject || Destroyed()) return;
  // Only a running game is paused (and resumed): a finished game stays finished.
  const bool wasRunning = Running();
  if (wasRunning) FApplication->Pause();
  TfrmSelectSkin dialog(this);
  dialog.SetProject(FProject.get(), FProject->SkinIndex);
  const int result = ExecModal(dialog);
  const int index = dialog.SkinIndex();
  if (!Destroyed() && result == QDialog::Accepted && index != FSkinIndex && index >= 0 &&
      static_cast<std::size_t>(index) < FProject->Skins.size()) {
    FSkinIndex = index;
    FProject->CurrentSkin = index;
    FProject->SkinIndex = index;
    ApplySkin(index);
    FitGameToPlayArea();
    CentreOnScreen();
  }
  if (wasRunning && !Destroyed()) FApplication->Resume();
}

void TfrmMain::FitGameToPlayArea() {
  if (!FApplication) return;
  TVnCustomGraphicEngine& engine = GraphicEngine();
  const int w = engine.GetWidth();
  const int h = engine.GetHeight();
  TVnGUIWorkspace* workspace = FApplication->Workspace();
  if (workspace) workspace->SetSize(w, h);
  FApplication->CreateBackground();
  if (TVnJigsawBoard* board = FApplication->Board()) {
    board->SetSize(w, h);
    FApplication->BoardRect = TRect{0, 0, w, h};
  }
  // A guide not shown yet stays undrawn; one that is follows the board.
  FApplication->PlaceGuide();
  if (workspace) workspace->RepaintAll();
}

}  // namespace tessellon::app
