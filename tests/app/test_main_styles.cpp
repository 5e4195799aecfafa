// The main window's styles: the skinned window (outline, picture, play area, image buttons,
// clock displays, dragging), full screen with a fixed or a sliding toolbar and its curtain,
// banners in a strip or in boxes of the skin, and the choice of skin.
#include <QAction>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include "MainTestSupport.h"
#include "app/QtImageBack.h"
#include "app/ufmCurtain.h"
#include "app/ufrmSelectSkin.h"
#include "core/SystemColors.h"
#include "data/TBanners.h"
#include "data/uScriptAction.h"
#include "gui/uVnWindowSkin.h"

namespace tessellon::app::test {
namespace {

// The region tests treat a pixel as outside the outline only when its RGB is zero, so any colour
// that is not black keeps the body of the skin inside the window's mask.
constexpr TColor32 kSkinColour = 0xFF3C6E96u;

// A W x H skin of one colour whose C x C corners are black.
Bitmap32 SkinPicture(int W, int H, int C, TColor32 Colour = kSkinColour) {
  // With W=400, H=320 and C=10, the black squares sit at (0,0), (390,0), (0,310) and (390,310),
  // each 10 by 10. These are the four corners the outline test subtracts from the full rectangle.
  Bitmap32 b(W, H);
  b.Clear(Colour);
  for (const TRect& r : {MakeRect(0, 0, C, C), MakeRect(W - C, 0, C, C), MakeRect(0, H - C, C, C), MakeRect(W - C, H - C, C, C)})
    b.FillRectS(r, 0xFF000000u);
  return b;
}

Bitmap32 Solid(int W, int H, TColor32 Colour) {
  Bitmap32 b(W, H);
  b.Clear(Colour);
  return b;
}

// Packs the pixels row by row as blue, green, red, alpha bytes, four bytes each. A 40 x 20 picture
// gives 3200 bytes. Button pictures are stored in this layout, and ImageOf reads the same layout
// back as Format_ARGB32.
std::vector<std::uint8_t> Raw(const Bitmap32& B) {
  std::vector<std::uint8_t> raw;
  for (int i = 0; i < B.Width() * B.Height(); ++i) {
    const TColor32 p = B.Bits()[i];
    raw.insert(raw.end(), {BlueComponent(p), GreenComponent(p), RedComponent(p), AlphaComponent(p)});
  }
  return raw;
}

QImage ImageOf(const Bitmap32& B) {
  // The QImage constructor only wraps B's memory, so copy() is needed for the result to own its
  // pixels and outlive B. The stride is Width * 4 because there is no row padding.
  return QImage(reinterpret_cast<const uchar*>(B.Bits()), B.Width(), B.Height(), B.Width() * 4, QImage::Format_ARGB32)
      .copy();
}

// Alpha is ignored and each channel may differ by Tolerance. Banners are saved as JPEG, and
// decoding can shift a solid colour by a few steps, so an exact comparison would fail.
bool Near(QRgb A, TColor32 B, int Tolerance = 24) {
  return std::abs(qRed(A) - RedComponent(B)) <= Tolerance && std::abs(qGreen(A) - GreenComponent(B)) <= Tolerance &&
         std::abs(qBlue(A) - BlueComponent(B)) <= Tolerance;
}

// A Global of (-1,-1) means "map Local to the screen". Passing it explicitly lets the drag test
// choose the screen position whatever the window's placement. sendEvent delivers the event at
// once, so its effects can be checked on the next line.
void SendMouse(QWidget& W, QEvent::Type Type, QPoint Local, Qt::MouseButton Button, Qt::MouseButtons Held,
               QPoint Global = QPoint(-1, -1)) {
  const QPointF local(Local);
  QMouseEvent event(Type, local, Global == QPoint(-1, -1) ? W.mapToGlobal(local) : QPointF(Global), Button, Held,
                    Qt::NoModifier);
  QApplication::sendEvent(&W, &event);
}

class MainStylesTest : public MainWindowTest {
protected:
  // The default Area is a null QRect, so left, top, width and height are all 0. The test of a skin
  // without a play area relies on that zero size.
  TSkin& AddSkin(TJigsawProject2& P, const Bitmap32& Picture, QRect Area = {}) {
    TSkin& skin = P.NewSkin();
    // The test of skins that cannot be applied changes this to 15 and expects the window to stay
    // unskinned, so the other tests depend on this value.
    skin.Kind = 19;
    SaveBmp(Picture, skin.Image, TBmpFormat::bf24);
    skin.AreaLeft = Area.left();
    skin.AreaTop = Area.top();
    skin.AreaWidth = Area.width();
    skin.AreaHeight = Area.height();
    return skin;
  }

  // A button on Skin running Command; with an action unless told otherwise.
  TSkinButton& AddButton(TJigsawProject2& P, TSkin& Skin, std::int32_t ID, std::int32_t Command, QPoint At,
                         bool WithAction = true) {
    // Every button is 40 x 20. The four pictures get distinct colours so the tests can tell which
    // one is on show.
    TSkinButton b;
    b.ID = ID;
    b.Left = At.x();
    b.Top = At.y();
    b.Width = 40;
    b.Height = 20;
    b.Command = Command;
    b.Image = Raw(Solid(40, 20, 0xFF00AA00u));
    b.UpImage = Raw(Solid(40, 20, 0xFF00FF00u));
    b.DownImage = Raw(Solid(40, 20, 0xFF0000FFu));
    b.ExtraImage = Raw(Solid(40, 20, 0xFFFF0000u));
    // The button is tied to the skin only through its ID in ButtonIDs. A button pushed onto
    // SkinButtons without that ID, like the one with ID 4 further down, is not made on that skin.
    P.SkinButtons.push_back(std::move(b));
    Skin.ButtonIDs.push_back(ID);
    if (WithAction) {
      // The action links the button's ID to a script whose ID is the command. A button added with
      // WithAction false ends up with a null Script in the window's list.
      TSkinButtonAction& action = P.NewSkinButtonAction();
      action.ButtonID = ID;
      action.Script->SetID(Command);
    }
    // This reference into the vector holds only until the next push_back onto SkinButtons, so
    // callers use it before adding another button.
    return P.SkinButtons.back();
  }

  TBanner& AddBanner(TJigsawProject2& P, TColor32 Colour, std::int32_t Interval, std::int32_t EventID,
                     const std::string& URL = "", int W = 60, int H = 20) {
    // Banners are stored as JPEG at quality 95 and decoded at once, so the window receives ready
    // pictures. The large intervals used by most tests keep rotation under the test's control,
    // through explicit SwitchNext calls.
    TBanner& b = *P.Banners().Add();
    SaveJpeg(Solid(W, H, Colour), b.Data(), 95);
    b.SetTypeData(TTypeData::tdJPG);
    b.SetURL(URL);
    b.SetEventID(EventID);
    b.SetInterval(Interval);
    b.Decode();
    return b;
  }

  TBannerContainer& AddContainer(TJigsawProject2& P, const TSkin& Skin, QPoint At, std::vector<TBanner*> Banners) {
    // The container finds its skin by ID and holds the banners by pointer, in the order given.
    // That order is the rotation order: the first banner shows first.
    TBannerContainer& c = *P.BannerContainers().Add();
    c.SetSkinID(static_cast<std::uint32_t>(Skin.ID));
    c.SetLeft(At.x());
    c.SetTop(At.y());
    for (TBanner* b : Banners) c.AddBanner(b);
    return c;
  }

  // The default play area of 320 x 240 at (40,40) lies wholly inside the 400 x 320 picture and
  // clear of its 10-pixel corners.
  std::unique_ptr<TJigsawProject2> SkinnedProject(QRect Area = QRect(40, 40, 320, 240)) {
    auto project = MakeProject(1);
    project->WindowStyle = 19;
    AddSkin(*project, SkinPicture(400, 320, 10), Area);
    return project;
  }
};

// --- The skinned window -------------------------------------------------------------------------

TEST_F(MainStylesTest, SkinGivesTheOutlinePictureAndPlayArea) {
  auto project = SkinnedProject();
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();

  EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(w.size(), QSize(400, 320));
  EXPECT_TRUE(w.MenuBar()->isHidden());
  EXPECT_TRUE(w.StatusBar()->isHidden());
  // The outline is the skin less its black corners, and everything else.
  QRegion expected(0, 0, 400, 320);
  for (const QRect& corner : {QRect(0, 0, 10, 10), QRect(390, 0, 10, 10), QRect(0, 310, 10, 10), QRect(390, 310, 10, 10)})
    expected -= QRegion(corner);
  // The symmetric difference of two regions is empty only when they are equal, so this checks the
  // whole mask and not just a few points.
  EXPECT_TRUE((w.mask() ^ expected).isEmpty());
  EXPECT_FALSE(w.mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(w.mask().contains(QPoint(399, 319)));
  EXPECT_TRUE(w.mask().contains(QPoint(10, 0)));
  // The picture behind, and the play area in the skin's rectangle.
  ASSERT_NE(w.ImageBackView(), nullptr);
  EXPECT_EQ(w.ImageBackView()->Image(), SkinPicture(400, 320, 10));
  // With a play area in the skin, the paint box gets the skin's rectangle and no alignment. The
  // board takes that size rather than the window's.
  EXPECT_EQ(PaintBoxWidget()->geometry(), QRect(40, 40, 320, 240));
  EXPECT_EQ(FEngine.GetAlign(), TAlign::alNone);
  ASSERT_NE(w.Application()->Board(), nullptr);
  EXPECT_EQ(w.Application()->Board()->Width(), 320);
  EXPECT_EQ(w.Application()->Board()->Height(), 240);
  EXPECT_EQ(w.Application()->State(), kGameRunning);
  // Resizing the window leaves the play area where the skin put it.
  w.PlayArea()->resize(500, 400);
  EXPECT_EQ(PaintBoxWidget()->geometry(), QRect(40, 40, 320, 240));
}

TEST_F(MainStylesTest, RegionFromBitmapIsTheUnionOfTheRuns) {
  // A ragged outline built in one go equals the runs united one by one.
  Bitmap32 b(97, 61);
  b.Clear(kSkinColour);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if ((x * 7 + y * 13) % 11 < 3 || x < (y % 9)) b.SetPixel(x, y, 0xFF000000u);
  QRegion slow;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width();) {
      // Only RGB decides, as in the window's mask, so a black pixel with any alpha is outside.
      if ((b.Pixel(x, y) & 0xFFFFFF) == 0) {
        ++x;
        continue;
      }
      int c = x;
      while (c < b.Width() && (b.Pixel(c, y) & 0xFFFFFF) != 0) ++c;
      // Each run of non-black pixels becomes a one-pixel-high rectangle. On a row reading black,
      // colour, colour, black, the run from x=1 gives a rectangle of width 2.
      slow += QRegion(x, y, c - x, 1);
      x = c;
    }
  const QRegion fast = TfrmMain::RegionFromBitmap(b);
  EXPECT_TRUE((fast ^ slow).isEmpty());
  EXPECT_EQ(fast.boundingRect(), slow.boundingRect());
  // An all-black picture and an empty bitmap must both give an empty region, not a one-pixel or
  // null-sized one.
  EXPECT_TRUE(TfrmMain::RegionFromBitmap(Solid(5, 5, 0xFF000000u)).isEmpty());
  EXPECT_TRUE(TfrmMain::RegionFromBitmap(Bitmap32()).isEmpty());
}

TEST_F(MainStylesTest, SkinWithoutPlayAreaKeepsThePlayArea) {
  auto project = SkinnedProject(QRect());
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();
  // The paint box still fills the image area, which is now the skin's size.
  EXPECT_EQ(FEngine.GetAlign(), TAlign::alClient);
  EXPECT_TRUE(WaitUntil([&] { return PaintBoxWidget()->geometry() == QRect(0, 0, 400, 320); }));
  EXPECT_EQ(w.Application()->Board()->Width(), 400);
}

TEST_F(MainStylesTest, SkinsThatCannotBeAppliedLeaveTheWindowAlone) {
  struct TCase {
    const char* Name;
    std::int16_t Kind;
    bool Decodes;
  };
  for (const TCase& c : {TCase{"another kind", 15, true}, TCase{"a broken picture", 19, false}}) {
    SCOPED_TRACE(c.Name);
    auto project = SkinnedProject();
    project->Skins[0]->Kind = c.Kind;
    // Cutting the stored picture to 20 bytes leaves too little to decode, which gives the "broken
    // picture" case.
    if (!c.Decodes) project->Skins[0]->Image.Bytes().resize(20);
    TfrmMain& w = Open(SaveProject(*project));
    ShowWindow();
    EXPECT_TRUE(w.mask().isEmpty());
    EXPECT_NE(w.size(), QSize(400, 320));
    EXPECT_EQ(w.Application()->State(), kGameRunning) << "the game goes on";
    // Closing the window here makes each case open a fresh one from its own project.
    Window.reset();
  }
}

TEST_F(MainStylesTest, AnIndexBeyondTheSkinsFallsBackToTheFirst) {
  auto project = SkinnedProject();
  project->SkinIndex = 5;
  TfrmMain& w = Open(SaveProject(*project));
  // Only one skin exists, so index 5 must fall back to skin 0, whose size is 400 x 320.
  EXPECT_EQ(w.size(), QSize(400, 320));
}

TEST_F(MainStylesTest, TheWindowIsDraggedByItsSkin) {
  auto project = SkinnedProject();
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();
  TImageBackView* view = w.ImageBackView();
  SendMouse(*view, QEvent::MouseButtonPress, QPoint(5, 20), Qt::LeftButton, Qt::LeftButton);
  // The origin is kept in the view's own coordinates, where the button was pressed.
  EXPECT_EQ(w.DragOrigin(), QPoint(5, 20));
  SendMouse(*view, QEvent::MouseMove, QPoint(6, 21), Qt::NoButton, Qt::LeftButton, QPoint(305, 220));
  // The new top-left is the global mouse point less the origin: (305,220) - (5,20) = (300,200).
  EXPECT_EQ(w.geometry().topLeft(), QPoint(300, 200));
  // Without the button held nothing moves.
  SendMouse(*view, QEvent::MouseButtonRelease, QPoint(6, 21), Qt::LeftButton, Qt::NoButton);
  // Without the left button held, a move to (10,10) would otherwise place the window at (5,-10).
  SendMouse(*view, QEvent::MouseMove, QPoint(6, 21), Qt::NoButton, Qt::NoButton, QPoint(10, 10));
  EXPECT_EQ(w.geometry().topLeft(), QPoint(300, 200));
}

// --- Image buttons ---------------------------------------------------------------------------------

TEST_F(MainStylesTest, ImageButtonsShowTheirPicturesAndRunTheirCommands) {
  auto project = SkinnedProject();
  TSkin& skin = *project->Skins[0];
  AddButton(*project, skin, 1, cmd::kNewGame, QPoint(40, 290));
  AddButton(*project, skin, 2, cmd::kPause, QPoint(100, 290));
  AddButton(*project, skin, 3, cmd::kPause, QPoint(160, 290), false);
  // A button of another skin is not made here.
  TSkinButton other;
  other.ID = 4;
  // This button has no ID in the skin's ButtonIDs, so it must not be made. That is why three
  // buttons are expected, not four.
  project->SkinButtons.push_back(other);
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();

  ASSERT_EQ(w.ImageButtons().size(), 3u);
  TImgBtn* newGame = w.ImageButtons()[0].Button.get();
  TImgBtn* pause = w.ImageButtons()[1].Button.get();
  TImgBtn* idle = w.ImageButtons()[2].Button.get();
  EXPECT_EQ(newGame->geometry(), QRect(40, 290, 40, 20));
  EXPECT_TRUE(newGame->isVisible());
  EXPECT_EQ(newGame->Pic(), ImageOf(Solid(40, 20, 0xFF00AA00u)));
  EXPECT_EQ(newGame->PicUp(), ImageOf(Solid(40, 20, 0xFF00FF00u)));
  // The pressed picture comes from ExtraImage (red), not from DownImage (blue).
  EXPECT_EQ(newGame->PicDown(), ImageOf(Solid(40, 20, 0xFFFF0000u))) << "pressed shows the extra picture";
  EXPECT_EQ(w.ImageButtons()[2].Script, nullptr);

  // New game on the press alone.
  w.Application()->CheatCount = 42;
  SendMouse(*newGame, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(newGame->Shown(), newGame->PicDown());
  ASSERT_TRUE(WaitUntil([&] { return w.Application()->CheatCount == 0; })) << "a new game was set up";
  EXPECT_EQ(w.Application()->State(), kGameRunning);
  ASSERT_EQ(w.ImageButtons().size(), 3u);

  // Pause waits for the click.
  pause = w.ImageButtons()[1].Button.get();
  SendMouse(*pause, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  // Pumping events after the press alone shows that pause, unlike new game, does nothing until
  // release.
  PumpEvents(30);
  EXPECT_EQ(w.Application()->State(), kGameRunning);
  SendMouse(*pause, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(pause->Shown(), pause->PicUp()) << "under the mouse after the click";
  ASSERT_TRUE(WaitUntil([&] { return w.Application()->State() == kGamePaused; }));

  // A click released off the button, and a button without an action, do nothing.
  w.Application()->Resume();
  SendMouse(*pause, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  // (80,5) is outside the 40-pixel-wide button, so the release does not count as a click.
  SendMouse(*pause, QEvent::MouseButtonRelease, QPoint(80, 5), Qt::LeftButton, Qt::NoButton);
  idle = w.ImageButtons()[2].Button.get();
  SendMouse(*idle, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  SendMouse(*idle, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
  PumpEvents(30);
  EXPECT_EQ(w.Application()->State(), kGameRunning);
}

TEST_F(MainStylesTest, AButtonPictureOfTheWrongSizeShowsWhatItHas) {
  auto project = SkinnedProject();
  TSkinButton& b = AddButton(*project, *project->Skins[0], 1, cmd::kPause, QPoint(40, 290));
  // One row takes 40 * 4 = 160 bytes, so 803 bytes hold five whole rows plus three bytes. The last
  // pixel of row 4 keeps its colour, and row 5 onwards is transparent.
  b.Image.resize(40 * 4 * 5 + 3);  // five rows and a bit
  // An empty picture must give a fully transparent image of the button's size, not an empty image.
  b.UpImage.clear();
  // That is 9600 bytes, three times the 3200 bytes the picture needs; the surplus is ignored, so
  // the last pixel is still red.
  b.ExtraImage.resize(40 * 20 * 4 * 3);  // more than the picture holds
  TfrmMain& w = Open(SaveProject(*project));
  TImgBtn* button = w.ImageButtons().at(0).Button.get();
  ASSERT_EQ(button->Pic().size(), QSize(40, 20));
  EXPECT_EQ(button->Pic().pixel(39, 4), 0xFF00AA00u);
  EXPECT_EQ(qAlpha(button->Pic().pixel(0, 5)), 0);
  EXPECT_EQ(qAlpha(button->PicUp().pixel(0, 0)), 0);
  EXPECT_EQ(button->PicDown().pixel(39, 19), 0xFFFF0000u);
}

// --- Clock displays ---------------------------------------------------------------------------------

TEST_F(MainStylesTest, ClockDisplaysShowTheGameTimeCentredOnTheWidestTime) {
  auto project = SkinnedProject();
  const std::int32_t skinID = project->Skins[0]->ID;
  auto filled = std::make_unique<TTimeDisplay>();
  filled->SkinID = skinID;
  filled->Left = 120;
  filled->Top = 2;
  filled->Width = 160;
  filled->Height = 36;
  filled->Color = clRed;
  filled->Font.Color = clWhite;
  filled->Font.Height = -16;
  project->TimeDisplays.push_back(std::move(filled));
  auto over = std::make_unique<TTimeDisplay>();
  over->SkinID = skinID;
  over->Left = 10;
  over->Top = 280;
  over->Width = 100;
  over->Height = 30;
  over->UseBackground = 1;
  over->Font.Color = clYellow;
  project->TimeDisplays.push_back(std::move(over));
  auto elsewhere = std::make_unique<TTimeDisplay>();
  // A display tied to another skin ID is not made, which leaves two.
  elsewhere->SkinID = skinID + 1;
  project->TimeDisplays.push_back(std::move(elsewhere));
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_EQ(w.TimeDisplays().size(), 2u);
  const Bitmap32 skin = SkinPicture(400, 320, 10);

  // 3723 seconds is 1 h 2 min 3 s, so the status clock reads "01:02:03".
  w.Application()->SetGameTime(3723);
  w.ApplicationTick();
  EXPECT_EQ(w.StatusText(2), "01:02:03");
  const TfrmMain::TTimeDisplayRec& d = w.TimeDisplays()[0];
  ITextRasteriser& text = TextRasteriser();
  // The text is centred on the width of "88:88:88", not on the current time. If that string
  // measured 64 x 16, x0 would be 120 + 48 = 168 and y0 would be 2 + 10 = 12.
  const int w8 = text.TextWidth("88:88:88", d.Font), h8 = text.TextHeight("88:88:88", d.Font);
  const int x0 = 120 + (160 - w8) / 2, y0 = 2 + (36 - h8) / 2;
  QRect ink;
  const Bitmap32& image = w.ImageBackView()->Image();
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const TColor32 p = image.Pixel(x, y);
      const bool inBox = QRect(120, 2, 160, 36).contains(x, y);
      if (!inBox && !QRect(10, 280, 100, 30).contains(x, y)) {
        // Drawing a time must leave every pixel outside both display boxes exactly as the skin
        // picture has it.
        ASSERT_EQ(p, skin.Pixel(x, y)) << "outside the displays at " << x << "," << y;
      } else if (inBox && p != 0xFFFF0000u) {
        // Any pixel in the filled box that is not its red background counts as ink. The ink's
        // bounding box must lie within the centred widest-time box, with one pixel of slack.
        ink |= QRect(x, y, 1, 1);
      }
    }
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), x0 - 1);
  EXPECT_LE(ink.right(), x0 + w8);
  EXPECT_GE(ink.top(), y0 - 1);
  EXPECT_LE(ink.bottom(), y0 + h8);

  // Each time is drawn over the display's background: the colour, or the skin under it.
  w.DrawTimeDisplays("");
  for (int y = 2; y < 38; ++y)
    for (int x = 120; x < 280; ++x) ASSERT_EQ(image.Pixel(x, y), 0xFFFF0000u);
  for (int y = 280; y < 310; ++y)
    for (int x = 10; x < 110; ++x) ASSERT_EQ(image.Pixel(x, y), skin.Pixel(x, y));
}

// --- Full screen ----------------------------------------------------------------------------------

TEST_F(MainStylesTest, FullScreenWithToolbarShowsTheClockOnTheToolbarToo) {
  auto project = MakeProject(1);
  project->WindowStyle = 49;
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();
  EXPECT_TRUE(w.isFullScreen());
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(w.StatusBar()->isHidden());
  EXPECT_FALSE(w.MenuBar()->isHidden());
  ASSERT_NE(w.ClockItem(), nullptr);
  // In this style the clock sits on the menu bar as an action, alongside the status text.
  EXPECT_TRUE(w.MenuBar()->actions().contains(w.ClockItem()));
  w.Application()->SetGameTime(5);
  w.ApplicationTick();
  EXPECT_EQ(w.StatusText(2), "00:00:05");
  EXPECT_EQ(w.ClockItem()->text(), "00:00:05");
  // The next game has one clock item again.
  w.StartNewGame();
  int clocks = 0;
  // The clock action is found by its object name, so a second game adding another item would give
  // a count of 2.
  for (QAction* a : w.MenuBar()->actions()) clocks += a->objectName() == "FClockItem";
  EXPECT_EQ(clocks, 1);
  EXPECT_EQ(w.Application()->OnShowToolbar, nullptr);
}

TEST_F(MainStylesTest, SlidingToolbarComesAfterTheMouseRestsAtTheTopAndGoesAfterTheCurtain) {
  auto project = MakeProject(1);
  project->WindowStyle = 50;
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();
  QMenuBar* bar = w.MenuBar();
  QWidget* box = PaintBoxWidget();
  // The bar is parented to the paint box, so it covers the top of the play area instead of taking
  // space from it.
  EXPECT_EQ(bar->parentWidget(), box) << "the bar lies over the play area";
  EXPECT_TRUE(bar->isHidden());
  TfmCurtain* curtain = w.Curtain();
  ASSERT_NE(curtain, nullptr);
  EXPECT_EQ(fmCurtain(), curtain);
  int finished = 0;
  // The wrapper counts each finished fade and then calls the handler it replaced. That handler
  // still has to run so that the bar is hidden after the curtain closes.
  curtain->Fade().OnFinished = [&, previous = curtain->Fade().OnFinished](TObject* S) {
    ++finished;
    previous(S);
  };

  QElapsedTimer clock;
  clock.start();
  SendMouse(*box, QEvent::MouseMove, QPoint(100, 5), Qt::NoButton, Qt::NoButton);
  ASSERT_TRUE(WaitUntil([&] { return !bar->isHidden(); }));
  // The bar must not appear before the mouse has rested about half a second; 450 ms leaves slack
  // for timer jitter.
  EXPECT_GE(clock.elapsed(), 450) << "not before the mouse rested half a second";
  // Shown under a curtain that fades out.
  EXPECT_EQ(curtain->Direction(), TCurtainFade::kFadeOut);
  // The shown bar spans the paint box's full width at its natural height. The curtain takes the
  // same size so it covers the bar exactly.
  EXPECT_EQ(bar->geometry(), QRect(0, 0, box->width(), bar->sizeHint().height()));
  EXPECT_EQ(curtain->size(), bar->size());
  ASSERT_TRUE(WaitUntil([&] { return finished == 1; }));
  EXPECT_FALSE(bar->isHidden());
  EXPECT_FALSE(curtain->isVisible());

  // Away from the top: the curtain fades in over the bar, which goes only once it has closed.
  SendMouse(*box, QEvent::MouseMove, QPoint(100, 200), Qt::NoButton, Qt::NoButton);
  ASSERT_TRUE(WaitUntil([&] { return curtain->Fade().Fading() && curtain->Direction() == TCurtainFade::kFadeIn; }));
  // While the curtain is still fading in, the bar stays visible beneath it.
  EXPECT_FALSE(bar->isHidden());
  ASSERT_TRUE(WaitUntil([&] { return finished == 2; }));
  // The closing fade ran 13 steps before the bar was hidden.
  EXPECT_EQ(curtain->Fade().Steps(), 13);
  EXPECT_TRUE(bar->isHidden());
}

TEST_F(MainStylesTest, CurtainTakesItsPictureSizeAndFadesToItsEnd) {
  TfmCurtain curtain;
  // The curtain sizes itself to its picture, here 1024 x 30.
  curtain.SetPicture(Solid(1024, 30, 0xFF808080u));
  EXPECT_EQ(curtain.size(), QSize(1024, 30));
  int finished = 0;
  curtain.OnFinished = [&](TObject*) { ++finished; };
  for (std::uint8_t direction : {TCurtainFade::kFadeOut, TCurtainFade::kFadeIn}) {
    curtain.SetDirection(direction);
    curtain.StartFade();
    EXPECT_TRUE(curtain.isVisible());
    // Starting a fade shows the curtain at one end of the opacity range: 254/255 when the
    // direction is 0, otherwise 1/255.
    EXPECT_NEAR(curtain.windowOpacity(), direction == 0 ? 254 / 255.0 : 1 / 255.0, 0.01);
    ASSERT_TRUE(WaitUntil([&] { return !curtain.Fade().Fading(); }));
    EXPECT_FALSE(curtain.isVisible());
    // At the end the curtain is hidden at 14/255 or 241/255. OnFinished fires once per fade, which
    // is why two fades are counted below.
    EXPECT_NEAR(curtain.windowOpacity(), direction == 0 ? 14 / 255.0 : 241 / 255.0, 0.01);
  }
  EXPECT_EQ(finished, 2);
}

// --- Banners ------------------------------------------------------------------------------------------

TEST_F(MainStylesTest, ContainersOfOneSkinRotateIndependently) {
  auto project = SkinnedProject();
  TSkin& skin = *project->Skins[0];
  TBanner& red = AddBanner(*project, 0xFFFF0000u, 100000, cmd::kOpenHidden, "https://example.org/a");
  TBanner& green = AddBanner(*project, 0xFF00FF00u, 100000, 0);
  TBanner& blue = AddBanner(*project, 0xFF0000FFu, 100000, cmd::kPause);
  TBanner& yellow = AddBanner(*project, 0xFFFFFF00u, 100000, 0);
  AddContainer(*project, skin, QPoint(20, 15), {&red, &green});
  AddContainer(*project, skin, QPoint(300, 15), {&blue, &yellow});
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();

  // Each container gets its own image and its own switcher, so two containers on one skin give two
  // of each.
  ASSERT_EQ(w.BannerImages().Count(), 2);
  ASSERT_EQ(w.BannerSwitchers().Count(), 2);
  TBannerImage* first = w.BannerImages().Items(0);
  TBannerImage* second = w.BannerImages().Items(1);
  EXPECT_EQ(first->geometry(), QRect(20, 15, 60, 20));
  EXPECT_EQ(second->geometry(), QRect(300, 15, 60, 20));
  EXPECT_TRUE(Near(first->Picture().pixel(30, 10), 0xFFFF0000u));
  EXPECT_TRUE(Near(second->Picture().pixel(30, 10), 0xFF0000FFu));
  // A banner with a URL gets a "Visit" tooltip and a pointing hand cursor.
  EXPECT_EQ(first->toolTip().toStdString(), "Visit https://example.org/a");
  EXPECT_EQ(first->cursor().shape(), Qt::PointingHandCursor);
  // In a skinned window the banners sit in the skin's boxes, so the strip stays hidden.
  EXPECT_TRUE(w.BannerPanel()->isHidden());

  w.BannerSwitchers().Items(0)->SwitchNext();
  EXPECT_TRUE(Near(first->Picture().pixel(30, 10), 0xFF00FF00u));
  EXPECT_TRUE(Near(second->Picture().pixel(30, 10), 0xFF0000FFu)) << "the other box keeps its banner";
  EXPECT_EQ(first->toolTip().toStdString(), "");
  // The green banner has event 0, so the tooltip is cleared and the cursor attribute is reset
  // instead of keeping the hand from red.
  EXPECT_FALSE(first->testAttribute(Qt::WA_SetCursor)) << "no action, no hand";

  // A click runs the banner's script through the dispatcher.
  SendMouse(*second, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
  SendMouse(*second, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(WaitUntil([&] { return w.Application()->State() == kGamePaused; }));

  // A banner that does not decode keeps the previous one, which keeps its action.
  TBanner* loadedRed = w.BannerSwitchers().Items(0)->Banners()->Items(0);
  // Fifty bytes of one repeated value replace red's JPEG data, so it cannot be decoded.
  loadedRed->Data().Bytes().assign(50, 0x42);
  w.BannerSwitchers().Items(0)->SwitchNext();
  // The index still moves on, from green at 1 back to red at 0. The picture and the empty tooltip,
  // however, remain green's.
  EXPECT_EQ(w.BannerSwitchers().Items(0)->BannerIndex(), 0);
  EXPECT_TRUE(Near(first->Picture().pixel(30, 10), 0xFF00FF00u));
  // The failed decode leaves red's data positioned at its start.
  EXPECT_EQ(loadedRed->Data().Position(), 0);
  EXPECT_EQ(first->toolTip().toStdString(), "");
}

TEST_F(MainStylesTest, BannersRotateInTheStripOfAnOrdinaryWindow) {
  auto project = MakeProject(1);
  TBanner& big = AddBanner(*project, 0xFFFF0000u, 100000, cmd::kOpenHidden, "https://example.org", 300, 60);
  AddBanner(*project, 0xFF00FF00u, 100000, 0, "", 200, 40);
  (void)big;
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();
  EXPECT_FALSE(w.BannerPanel()->isHidden());
  ASSERT_EQ(w.BannerImages().Count(), 1);
  ASSERT_NE(w.BannerContainer(), nullptr);
  EXPECT_EQ(w.BannerContainer()->Count(), 2);
  // The strip is 64 pixels high, the tallest banner's 60 plus 2 above and below.
  EXPECT_EQ(w.BannerPanel()->height(), 64);
  TBannerImage* image = w.BannerImages().Items(0);
  EXPECT_EQ(image->parentWidget(), w.BannerPanel());
  // Each banner is centred in the strip. The 300 x 60 banner's top is (64 - 60) / 2 = 2.
  EXPECT_EQ(image->geometry(), QRect((w.BannerPanel()->width() - 300) / 2, 2, 300, 60));
  EXPECT_EQ(image->toolTip().toStdString(), "Visit https://example.org");
  w.BannerSwitchers().Items(0)->SwitchNext();
  // After switching, the 200 x 40 banner is re-centred: its top becomes (64 - 40) / 2 = 12 and its
  // width 200.
  EXPECT_EQ(image->geometry(), QRect((w.BannerPanel()->width() - 200) / 2, 12, 200, 40));
}

TEST_F(MainStylesTest, WithoutBannersTheStripStaysHidden) {
  auto project = MakeProject(1);
  TfrmMain& w = Open(SaveProject(*project));
  EXPECT_TRUE(w.BannerPanel()->isHidden());
  EXPECT_EQ(w.BannerSwitchers().Count(), 0);
  // With no banners there is no strip container at all, not an empty one.
  EXPECT_EQ(w.BannerContainer(), nullptr);
}

// --- Choosing a skin --------------------------------------------------------------------------------

TEST_F(MainStylesTest, ChoosingAnotherSkinReappliesTheWindowAndTheSameOneChangesNothing) {
  auto project = SkinnedProject();
  // The second skin differs in every visible way: 500 x 400, 30-pixel corners, another colour and
  // another play area. That makes a real switch easy to detect.
  AddSkin(*project, SkinPicture(500, 400, 30, 0xFF806040u), QRect(50, 50, 400, 300));
  AddButton(*project, *project->Skins[0], 1, cmd::kPause, QPoint(40, 290));
  project->WallpaperIndex = 0;
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();
  TImgBtn* button = w.ImageButtons().at(0).Button.get();
  TVnJigsawBoard* board = w.Application()->Board();
  const QRegion mask = w.mask();

  // The same skin: nothing happens.
  Script("TfrmSelectSkin", [](QDialog& D) {
    auto& dialog = dynamic_cast<TfrmSelectSkin&>(D);
    EXPECT_EQ(dialog.windowTitle(), "Select Skin");
    EXPECT_EQ(dialog.ListBox1->count(), 2);
    EXPECT_EQ(dialog.ListBox1->item(0)->text(), "Skin #1");
    EXPECT_EQ(dialog.ListBox1->item(1)->text(), "Skin #2");
    EXPECT_EQ(dialog.ListBox1->currentRow(), 0);
    EXPECT_EQ(dialog.Thumbnails().at(1).size(), QSize(128, 128));
    EXPECT_EQ(dialog.Image1->size(), QSize(245, 161));
    EXPECT_EQ(dialog.Image1->pixmap().size(), QSize(128, 128));
    EXPECT_EQ(dialog.btnOk->text(), "&OK");
    dialog.btnOk->click();
    return dialog.result();
  });
  w.ExecuteCommand(nullptr, cmd::kSelectSkin, nullptr);
  EXPECT_EQ(CountShown("TfrmSelectSkin"), 1);
  // Picking the skin already in use must rebuild nothing: the same button, the same board and an
  // equal mask.
  EXPECT_EQ(w.ImageButtons().at(0).Button.get(), button);
  EXPECT_EQ(w.Application()->Board(), board);
  EXPECT_TRUE((w.mask() ^ mask).isEmpty());
  EXPECT_EQ(w.Application()->State(), kGameRunning);

  // Cancel changes nothing either.
  Script("TfrmSelectSkin", [](QDialog& D) {
    auto& dialog = dynamic_cast<TfrmSelectSkin&>(D);
    dialog.ListBox1->setCurrentRow(1);
    dialog.btnCancel->click();
    return dialog.result();
  });
  w.ExecuteCommand(nullptr, cmd::kSelectSkin, nullptr);
  // Cancel leaves both the index and the window size untouched, even after the selection moved to
  // row 1.
  EXPECT_EQ(w.SkinIndex(), 0);
  EXPECT_EQ(w.size(), QSize(400, 320));

  // The second skin.
  Script("TfrmSelectSkin", [](QDialog& D) {
    auto& dialog = dynamic_cast<TfrmSelectSkin&>(D);
    dialog.ListBox1->setCurrentRow(1);
    dialog.btnOk->click();
    return dialog.result();
  });
  w.ExecuteCommand(nullptr, cmd::kSelectSkin, nullptr);
  EXPECT_EQ(w.SkinIndex(), 1);
  EXPECT_EQ(w.Project()->SkinIndex, 1);
  EXPECT_EQ(w.Project()->CurrentSkin, 1);
  // Choosing a skin updates SkinIndex and CurrentSkin but not WallpaperIndex.
  EXPECT_EQ(w.Project()->WallpaperIndex, 0);
  EXPECT_EQ(w.size(), QSize(500, 400));
  // With 30-pixel corners, (29,29) is the last black pixel of the top-left corner and (30,29) is
  // the first skin pixel beside it.
  EXPECT_FALSE(w.mask().contains(QPoint(29, 29)));
  EXPECT_TRUE(w.mask().contains(QPoint(30, 29)));
  EXPECT_EQ(PaintBoxWidget()->geometry(), QRect(50, 50, 400, 300));
  // The running game keeps its board, which is resized to the new 400 x 300 play area along with
  // the workspace.
  EXPECT_EQ(w.Application()->Board(), board) << "the game goes on";
  EXPECT_EQ(board->Width(), 400);
  EXPECT_EQ(board->Height(), 300);
  EXPECT_EQ(w.Application()->Workspace()->Width(), 400);
  // The only button belongs to the first skin, so the second skin shows none.
  EXPECT_TRUE(w.ImageButtons().empty()) << "the second skin has no buttons";
  EXPECT_EQ(w.Application()->State(), kGameRunning);
  QScreen* screen = w.screen();
  // The re-skinned window is centred on its screen. On a 1920 x 1080 screen it would be placed at
  // (710,340).
  EXPECT_EQ(w.pos(), QPoint((screen->geometry().width() - 500) / 2, (screen->geometry().height() - 400) / 2));
}

// --- Game after game -----------------------------------------------------------------------------------

TEST_F(MainStylesTest, EveryGameHasExactlyOneSetOfButtonsDisplaysAndSwitchers) {
  auto project = SkinnedProject();
  TSkin& skin = *project->Skins[0];
  AddButton(*project, skin, 1, cmd::kNewGame, QPoint(40, 290));
  AddButton(*project, skin, 2, cmd::kPause, QPoint(100, 290));
  auto display = std::make_unique<TTimeDisplay>();
  display->SkinID = skin.ID;
  display->Width = 80;
  display->Height = 20;
  project->TimeDisplays.push_back(std::move(display));
  // Banners switching every few milliseconds, so old switchers would fire during the games.
  TBanner& a = AddBanner(*project, 0xFFFF0000u, 7, 0);
  TBanner& b = AddBanner(*project, 0xFF00FF00u, 9, 0);
  AddContainer(*project, skin, QPoint(20, 15), {&a, &b});
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();
  for (int game = 0; game < 3; ++game) {
    w.StartNewGame();
    PumpEvents(40);
  }
  EXPECT_EQ(w.ImageButtons().size(), 2u);
  // Counting the window's children as well as its lists shows that old buttons and banner images
  // were removed, not just dropped from the lists.
  EXPECT_EQ(w.findChildren<TImgBtn*>().size(), 2);
  EXPECT_EQ(w.TimeDisplays().size(), 1u);
  EXPECT_EQ(w.BannerSwitchers().Count(), 1);
  EXPECT_EQ(w.findChildren<TBannerImage*>().size(), 1);
  // The one switcher left keeps rotating.
  const TBannerSwitcher* switcher = w.BannerSwitchers().Items(0);
  const int index = switcher->BannerIndex();
  // The surviving switcher must still be running, so its index changes within the wait.
  EXPECT_TRUE(WaitUntil([&] { return switcher->BannerIndex() != index; }));
}

}  // namespace
}  // namespace tessellon::app::test
