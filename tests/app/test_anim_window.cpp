// The animation player on screen: the window shows the rendered picture premultiplied, cut to its
// drawn pixels and centred on the screen; Escape or a click ends an about animation. In the main
// window the splash stands in for the progress window while pieces are built, and the about
// command plays the about animation.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "MainTestSupport.h"
#include "app/uVnBGVFormPlayer.h"
#include "data/uVnBGVBitmapItem.h"
#include "data/uVnBGVClass.h"
#include "data/uVnBGVCommonItem.h"
#include "data/uVnBGVShape.h"

namespace tessellon::app::test {
namespace {

// Turns whole-pixel corners into fixed-point points by scaling each coordinate by kFixedOne.
std::vector<TFixedPoint> Outline(std::initializer_list<std::pair<int, int>> Points) {
  std::vector<TFixedPoint> out;
  for (const auto& [x, y] : Points) out.push_back({x * kFixedOne, y * kFixedOne});
  return out;
}

// Adds a shape definition under ID and a place object that puts the object with that ID at Depth.
void AddShape(TVnCustomBGVClass& Doc, std::int32_t ID, std::vector<TFixedPoint> Points, TColor32 Color,
              std::uint8_t Alpha, std::uint8_t Depth) {
  auto* shape = Doc.Items().AddNew<TVnBGVShape>();
  shape->ObjectID = ID;
  shape->Polygon = std::move(Points);
  shape->FillColor = Color;
  shape->Alpha = Alpha;
  auto* place = Doc.Items().AddNew<TVnBGVPlaceObject>();
  place->Depth = Depth;
  place->SourceObjectID = ID;
}

// 40 x 30: a half-opaque triangle on the left, an opaque square on the right, nothing between.
void MakeDocument(TVnCustomBGVClass& Doc) {
  Doc.Width = 40;
  Doc.Height = 30;
  // Red is 0xC8 = 200. At alpha 128 it premultiplies to round(200 * 128 / 255) = round(100.39) =
  // 100, the value checked at pixel (2, 2).
  AddShape(Doc, 1, Outline({{0, 0}, {16, 0}, {0, 24}}), 0xFFC88040, 128, 1);
  // Opaque, so its premultiplied pixels keep the raw 0x20, 0x40, 0x60 checked at (30, 15). At y =
  // 15 the triangle ends near x = 6, so the columns up to x = 28 stay empty.
  AddShape(Doc, 2, Outline({{28, 10}, {38, 10}, {38, 20}, {28, 20}}), 0xFF204060, 255, 2);
  Doc.Items().AddNew<TVnBGVShowFrame>();
}

TEST(FormPlayer, PremultiplyTableRoundsToTheNearest) {
  // Indexed [colour][alpha]. Worked cases: 128 * 128 / 255 = 64.25 gives 64, 255 * 1 / 255 gives
  // 1, 254 * 255 / 255 gives 254, and a zero factor gives 0.
  const auto& table = TVnBGVFormPlayer::Premultiplied();
  struct Case {
    int C, A, Expected;
  };
  // round(c * a / 255): 0.498 rounds down, 0.502 up.
  for (const Case& c : {Case{0, 200, 0}, Case{200, 0, 0}, Case{255, 255, 255}, Case{200, 128, 100}, Case{1, 127, 0},
                        Case{1, 128, 1}, Case{128, 128, 64}, Case{255, 1, 1}, Case{254, 255, 254}})
    EXPECT_EQ(table[c.C][c.A], c.Expected) << c.C << " at " << c.A;
}

TEST(FormPlayer, WindowShowsThePicturePremultipliedCutToItsShapesAndCentred) {
  TVnBGVClass doc;
  MakeDocument(doc);
  TVnBGVFormPlayer player;
  // The window exists before any document: hidden, top-level, frameless and translucent, so only
  // drawn pixels can show.
  QWidget& window = *player.Window();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.parentWidget(), nullptr);
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));

  player.SetDocument(&doc);
  player.Play();
  ASSERT_TRUE(window.isVisible());
  // The window takes the document's size of 40 x 30. Its centre must lie within a pixel of the
  // screen's, which allows for halving an odd difference.
  EXPECT_EQ(window.size(), QSize(40, 30));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_LE(std::abs(window.geometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(window.geometry().center().y() - screen.center().y()), 1);

  const Bitmap32& image = player.Image();
  const QImage& shown = player.WindowBitmap();
  ASSERT_EQ(shown.format(), QImage::Format_ARGB32_Premultiplied);
  ASSERT_EQ(shown.size(), QSize(40, 30));
  const auto& table = TVnBGVFormPlayer::Premultiplied();
  int drawn = 0;
  // Each shown pixel must equal the rendered one premultiplied through the same table, and the
  // outline must hold exactly the pixels with non-zero alpha.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const TColor32 c = image.Pixel(x, y);
      const std::uint8_t a = AlphaComponent(c);
      const QRgb expected = qRgba(table[RedComponent(c)][a], table[GreenComponent(c)][a], table[BlueComponent(c)][a], a);
      ASSERT_EQ(shown.pixel(x, y), expected) << x << "," << y;
      // The window keeps exactly the drawn pixels.
      ASSERT_EQ(player.Outline().contains(QPoint(x, y)), a > 0) << x << "," << y;
      drawn += a > 0;
    }
  // Both shapes are there: the triangle at half opacity (premultiplied colour halved), the square
  // opaque; the gap between them is cut away.
  EXPECT_EQ(qAlpha(shown.pixel(2, 2)), 128);
  EXPECT_EQ(qRed(shown.pixel(2, 2)), 100);
  EXPECT_EQ(shown.pixel(30, 15), qRgba(0x20, 0x40, 0x60, 255));
  EXPECT_FALSE(player.Outline().contains(QPoint(22, 15)));
  // The triangle covers 16 * 24 / 2 = 192 pixel areas and the square 10 * 10 = 100, so more than
  // 100 drawn pixels are expected.
  EXPECT_GT(drawn, 100);
  // The outline is also the window's mask.
  EXPECT_EQ(window.mask(), player.Outline());

  player.Stop();
  EXPECT_FALSE(window.isVisible());

  // Playing again starts afresh, with the new size, centred again.
  doc.Width = 60;
  player.Play();
  EXPECT_TRUE(window.isVisible());
  // The picture is rendered again at the new width of 60, and the size and centre follow it.
  EXPECT_EQ(window.size(), QSize(60, 30));
  EXPECT_LE(std::abs(window.geometry().center().x() - screen.center().x()), 1);
  player.Stop();
}

TEST(FormPlayer, EscapeOrAClickEndsItOnlyWithCloseOnInput) {
  enum TInput { Escape, OtherKey, Click, RightClick };
  struct Case {
    bool CloseOnInput;
    TInput Input;
    bool StaysShown;
  };
  // Only Escape and a left click close the window, and only with CloseOnInput; Return, A, Space
  // and a right click leave it shown.
  const Case cases[] = {{true, Escape, false},     {true, OtherKey, true},    {true, Click, false},
                        {true, RightClick, true},  {false, Escape, true},     {false, OtherKey, true},
                        {false, Click, true}};
  TVnBGVClass doc;
  MakeDocument(doc);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "CloseOnInput " << c.CloseOnInput << ", input " << c.Input);
    TVnBGVFormPlayer player;
    player.SetDocument(&doc);
    player.CloseOnInput = c.CloseOnInput;
    player.Play();
    QWidget* window = player.Window();
    ASSERT_TRUE(window->isVisible());
    switch (c.Input) {
      case Escape: QTest::keyClick(window, Qt::Key_Escape); break;
      case OtherKey:
        QTest::keyClick(window, Qt::Key_Return);
        QTest::keyClick(window, Qt::Key_A);
        QTest::keyClick(window, Qt::Key_Space);
        break;
      // The click lands at (30, 15), on the opaque square and inside the window's mask.
      case Click: QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(30, 15)); break;
      case RightClick: QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, QPoint(30, 15)); break;
    }
    EXPECT_EQ(window->isVisible(), c.StaysShown);
  }
}

TEST(FormPlayer, DocumentsWithNothingToShowShowNoWindow) {
  struct Case {
    const char* What;
    std::int32_t Width, Height;
    bool Drawn;
  };
  // Drawn is what Image().Empty() must return. The four sizes render no image at all, and the last
  // case renders a 40 x 30 image whose pixels all have alpha 0; no case shows a window.
  const Case cases[] = {{"no width", 0, 30, true},
                        {"negative height", 40, -5, true},
                        {"wider than any screen", 5000, 30, true},
                        {"beyond any bitmap", 100000, 100000, true},
                        {"only see-through pixels", 40, 30, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TVnBGVClass doc;
    MakeDocument(doc);
    doc.Width = c.Width;
    doc.Height = c.Height;
    // Zero alpha on every shape leaves only see-through pixels.
    if (!c.Drawn)
      for (std::int32_t i = 0; i < doc.Items().Count(); ++i)
        if (auto* shape = dynamic_cast<TVnBGVShape*>(doc.Items().Items(i))) shape->Alpha = 0;
    TVnBGVFormPlayer player;
    player.SetDocument(&doc);
    player.Play();
    EXPECT_FALSE(player.Window()->isVisible());
    EXPECT_EQ(player.Image().Empty(), c.Drawn);
    // Stop after a Play that showed nothing keeps the window hidden.
    player.Stop();
    EXPECT_FALSE(player.Window()->isVisible());
  }
  // No document at all.
  TVnBGVFormPlayer player;
  // Play without SetDocument shows nothing.
  player.Play();
  EXPECT_FALSE(player.Window()->isVisible());
}

// --- in the main window --------------------------------------------------------------------------

// Records when the animation window and the progress window are shown and hidden.
class TWindowLog : public QObject {
public:
  // Installed on the application, so the filter sees the events of every object until it is
  // destroyed.
  TWindowLog() { qApp->installEventFilter(this); }
  ~TWindowLog() override { qApp->removeEventFilter(this); }
  std::vector<std::string> Events;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // Only Show and Hide of top-level widgets are logged. Returning false lets every event go on
    // to its target.
    if (Event->type() != QEvent::Show && Event->type() != QEvent::Hide) return false;
    const auto* widget = qobject_cast<QWidget*>(Watched);
    if (!widget || !widget->isWindow()) return false;
    // Matched by the fully qualified class name that the metaObject reports.
    const std::string name = widget->metaObject()->className();
    const std::string what = Event->type() == QEvent::Show ? "show " : "hide ";
    if (name == "tessellon::app::TVnBGVWindow") Events.push_back(what + "animation");
    if (name == "tessellon::app::TfrmProgressInfo") Events.push_back(what + "progress");
    return false;
  }
};

// Gets MainWindowTest's temporary home, graphic engine and scripted dialogs.
class AnimationWindowTest : public MainWindowTest {};

TEST_F(AnimationWindowTest, SplashStandsInForTheProgressWindowWhilePiecesAreBuilt) {
  // Each pass opens a new window on a new project. The log is made before Open, so it sees the
  // build of the pieces.
  for (const bool splash : {true, false}) {
    SCOPED_TRACE(splash ? "with a splash" : "without");
    auto project = MakeProject(1);
    if (splash) MakeDocument(project->Splash2());
    TWindowLog log;
    TfrmMain& w = Open(SaveProject(*project));
    ASSERT_EQ(w.Application()->State(), kGameRunning);
    // Exactly one show and one hide of one window: the animation when there is a splash document,
    // else the progress window. The other never appears.
    const std::vector<std::string> once =
        splash ? std::vector<std::string>{"show animation", "hide animation"} : std::vector<std::string>{"show progress", "hide progress"};
    EXPECT_EQ(log.Events, once);
    // After the build no progress window is left, and the splash player is hidden again.
    EXPECT_EQ(w.ProgressWindow(), nullptr);
    EXPECT_FALSE(w.ProgressPlayer()->Window()->isVisible());
    if (splash) {
      // The splash was rendered at MakeDocument's width of 40.
      EXPECT_EQ(w.ProgressPlayer()->Image().Width(), 40);
    }

    // A new game builds its pieces the same way.
    log.Events.clear();
    w.StartNewGame();
    ASSERT_EQ(w.Application()->State(), kGameRunning);
    EXPECT_EQ(log.Events, once);
    EXPECT_FALSE(w.ProgressPlayer()->Window()->isVisible());
    EXPECT_FALSE(w.AboutPlayer()->Window()->isVisible());
    // Destroyed while this pass's log still exists, before the next pass opens its own window.
    Window.reset();
  }
}

TEST_F(AnimationWindowTest, AboutPlaysTheAnimationUntilEscapeButTheMenuItemShowsTheBox) {
  auto project = MakeProject(1);
  MakeDocument(project->About2());
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();
  TVnBGVFormPlayer& about = *w.AboutPlayer();

  // With an About2 document, the about command plays the animation and shows no TfrmAbout box.
  w.ExecuteCommand(nullptr, cmd::kAbout, nullptr);
  EXPECT_TRUE(about.Window()->isVisible());
  EXPECT_TRUE(about.CloseOnInput);
  EXPECT_EQ(about.Document(), &w.Project()->About2());
  EXPECT_EQ(CountShown("TfrmAbout"), 0);
  // Escape ends the animation because CloseOnInput is set.
  QTest::keyClick(about.Window(), Qt::Key_Escape);
  EXPECT_FALSE(about.Window()->isVisible());

  // A click ends it too.
  w.ExecuteCommand(nullptr, cmd::kAbout, nullptr);
  ASSERT_TRUE(about.Window()->isVisible());
  // Clicked on the opaque square, inside the window's mask.
  QTest::mouseClick(about.Window(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 15));
  EXPECT_FALSE(about.Window()->isVisible());

  // "About Tessellon" of the context menu shows the plain box, with the game paused meanwhile.
  bool pausedInBox = false;
  // The handler runs while the box is modal, so the state it samples is the game's state during
  // the box.
  Script("TfrmAbout", [&](QDialog&) {
    pausedInBox = w.Application()->State() != kGameRunning;
    return int(QDialog::Accepted);
  });
  w.AboutFromMenu();
  EXPECT_EQ(CountShown("TfrmAbout"), 1);
  EXPECT_TRUE(pausedInBox);
  EXPECT_FALSE(about.Window()->isVisible());
  // The game runs again once the box is closed.
  EXPECT_EQ(w.Application()->State(), kGameRunning);
}

TEST_F(AnimationWindowTest, AboutBoxIsCentredOverTheSkinAtTheWindowsPlace) {
  auto project = MakeProject(1);
  // A 420 x 330 skin; SkinIndex 0 confirms that it is the skin in use.
  TSkin& skin = project->NewSkin();
  SaveBmp(TestPicture(10, 420, 330), skin.Image, TBmpFormat::bf24);
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_EQ(w.SkinIndex(), 0);
  // The box's expected place depends on the window's position.
  w.move(70, 40);
  QPoint at;
  QSize size;
  Script("TfrmAbout", [&](QDialog& Dialog) {
    at = Dialog.pos();
    size = Dialog.size();
    return int(QDialog::Accepted);
  });
  w.tbxAboutClick();
  ASSERT_EQ(CountShown("TfrmAbout"), 1);
  // The box is centred on the skin picture and offset by the window's place, with integer halving.
  // Example: with the window at (70, 40), a 300 x 200 box goes to ((420 - 300) / 2 + 70, (330 -
  // 200) / 2 + 40) = (130, 105).
  EXPECT_EQ(at, QPoint((420 - size.width()) / 2 + w.x(), (330 - size.height()) / 2 + w.y()));
}

}  // namespace
}  // namespace tessellon::app::test
