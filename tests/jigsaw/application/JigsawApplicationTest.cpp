/*
 * Tests of the jigsaw application built on the games base: its guards, building pieces and a board
 * from a picture and the project's template library, background and guide images, the clock and
 * time limit, toolbar timing, edges-only mode, preview sizing, restoring and clamping a saved
 * game, layer order, a press reaching the board, project lifetime and sound roles. The fixture
 * installs its own main loop and a standard function seeded to 1234 so every layout repeats, and
 * loads the shared template library into a project with rotation off. Prepare sets client area,
 * project and picture in the order that SetProject requires. TTestJigsawApp records sound loads
 * and play calls instead of playing them, and SavedOfCurrentGame turns the running game into a
 * saved file that tests feed back through SavedGame.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "AppTestSupport.h"
#include "core/ImageCodecs.h"
#include "core/MainThread.h"
#include "core/PaintBox.h"
#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnJigsawApplication.h"
#include "jigsaw/uVnJigsawSprites.h"
#include "services/uVnConfig.h"
#include "support/GuiTestSupport.h"

namespace tessellon {
namespace {

using apptest::LibraryBlock;

// An opaque gradient with red rising along x, green along y and blue fixed at 0x40; for W = 320, x
// = 160 gives red 160 * 255 / 320 = 127.
Bitmap32 MakePicture(int W, int H) {
  Bitmap32 b;
  b.SetSize(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      b.ScanLine(y)[x] = 0xFF000000u | (static_cast<TColor32>(x * 255 / W) << 16) |
                         (static_cast<TColor32>(y * 255 / H) << 8) | 0x40;
  return b;
}

// Pictures of different sizes never match.
bool SamePixels(const Bitmap32& A, const Bitmap32& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if (A.Pixel(x, y) != B.Pixel(x, y)) return false;
  return true;
}

class TTestJigsawApp : public TVnJigsawApplication {
public:
  // Records ID, stream size and format instead of loading, so a test can check which project
  // sounds became which events.
  void LoadSoundEvent(std::int32_t ID, TStream& Stream, std::uint8_t Format) override {
    Loaded.emplace_back(ID, static_cast<int>(Stream.Size()), Format);
  }
  void PlaySoundEvent(std::int32_t ID, std::int32_t Repeat) override {
    Sounds.push_back("play " + std::to_string(ID) + " " + std::to_string(Repeat));
  }
  void StopSounds() override { Sounds.push_back("stop"); }
  void PauseSounds() override { Sounds.push_back("pause"); }
  void ResumeSounds() override { Sounds.push_back("resume"); }
  // Emptying the list here lets a test see that CloseGame clears the sound events.
  void ClearSoundEvents() override { Loaded.clear(); }

  std::vector<std::tuple<std::int32_t, int, std::uint8_t>> Loaded;
  std::vector<std::string> Sounds;
};

class JigsawApplication : public ::testing::Test {
protected:
  void SetUp() override {
    FPrevLoop = SetMainThread(&FLoop);
    FPrevFunc = SetStandardFunc(&FFunc);
    FFunc.Seed(1234);
    FPaintBox.SetWidth(800);
    FPaintBox.SetHeight(600);
    const auto& block = LibraryBlock();
    FProject.TemplateLibrary.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
    FProject.NoRotation = 1;
    FApp = TVnCustomApplicationClient::Create<TTestJigsawApp>();
  }
  void TearDown() override {
    FApp.reset();
    SetStandardFunc(FPrevFunc);
    SetMainThread(FPrevLoop);
  }
  // Client area, project, picture: what the main window does before NewGame.
  void Prepare(int W = 320, int H = 240) {
    // The client area comes first because SetProject throws without one.
    FApp->SetClientArea(&FPaintBox);
    FApp->SetProject(&FProject);
    FApp->Picture = MakePicture(W, H);
  }
  // The game in progress as a saved game of band 0 would hold it.
  TJigsawFile SavedOfCurrentGame() const {
    TJigsawFile saved;
    saved.Columns = FApp->PieceCollection().Columns();
    saved.Rows = FApp->PieceCollection().Rows();
    saved.Difficulty = 0;
    // Band 0 with the current grid size, so the records can be fed back in with SavedGame.
    saved.Records = PiecesToRecords(FApp->Pieces(), saved.Columns, saved.Rows);
    return saved;
  }

  TSimpleMainLoop FLoop;
  IMainThread* FPrevLoop = nullptr;
  TVnStandardFunc FFunc;
  TVnStandardFunc* FPrevFunc = nullptr;
  THeadlessPaintBox FPaintBox;
  TJigsawProject2 FProject;
  std::unique_ptr<TTestJigsawApp> FApp;
};

// Returns the text of an EJigsawAssertion, or an empty string when nothing is thrown; other
// exceptions pass through.
std::string MessageOf(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const EJigsawAssertion& e) {
    return e.what();
  }
  return "";
}

TEST_F(JigsawApplication, GuardsNameTheirPlace) {
  // The guards trip in order: project without a client area, game without a client area, then game
  // without a picture; each text is compared in full, including its source place.
  EXPECT_EQ(MessageOf([&] { FApp->SetProject(&FProject); }),
            "Setting project need client area (shared\\jigsaw\\uVnJigsawApplication, line 476)");
  EXPECT_EQ(MessageOf([&] { FApp->NewGame(); }),
            "Client Area not defined (shared\\jigsaw\\uVnJigsawApplication, line 535)");
  FApp->SetClientArea(&FPaintBox);
  EXPECT_EQ(MessageOf([&] { FApp->NewGame(); }), "Bitmap not spesified (shared\\jigsaw\\uVnJigsawApplication, line 620)");
}

TEST_F(JigsawApplication, NewGameBuildsUnturnedPiecesInsideTheBoardWithProgress) {
  // Each entry maps a text to its translation, so the progress texts become "Making", "N von M"
  // and "Done".
  FProject.Language = {"Creating pieces=Making", " OF =von", "finish=Done"};
  Prepare();
  std::vector<std::tuple<TProgressStage, int, std::string>> progress;
  FApp->OnProgress = [&](TObject*, TProgressStage Stage, std::uint8_t Percent, bool, const TRect&,
                         const std::string& Msg) { progress.emplace_back(Stage, Percent, Msg); };
  FApp->BoardRect = TRect{10, 20, 410, 320};
  FApp->NewGame();

  const TVnJigsawPieceCollection& pc = FApp->PieceCollection();
  const int columns = pc.Columns(), rows = pc.Rows();
  const int total = columns * rows;
  ASSERT_GE(total, 5);
  // Pieces are indexed by row and then column.
  ASSERT_EQ(FApp->Pieces().size(), static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const TPiece& p = *FApp->Pieces()[r][c];
      EXPECT_EQ(p.Rotation, 0);
      // The sprites are the board's, held once.
      const TPiece& shown = *FApp->Board()->Pieces[r][c];
      EXPECT_FALSE(shown.Sprites[0].empty());
      EXPECT_TRUE(shown.Sprites[1].empty() && shown.Sprites[2].empty() && shown.Sprites[3].empty());
      // The application's pieces hold no image buffers; only the board's copies carry sprites.
      EXPECT_EQ(p.BufferBytes(), 0);
      EXPECT_GE(p.X, 0);
      // Positions are relative to the 400 x 300 board, and each piece keeps at least half its
      // width and height inside it.
      EXPECT_LT(p.X, 400 - p.Width / 2);
      EXPECT_GE(p.Y, 0);
      EXPECT_LT(p.Y, 300 - p.Height / 2);
      EXPECT_EQ(p.StartX, p.X);
      EXPECT_EQ(p.Column, c);
      EXPECT_EQ(p.Row, r);
      const TVnPuzzlePieceItem& item = pc.PieceItems[static_cast<std::size_t>(r * columns + c)];
      EXPECT_EQ(p.HomeX, item.HomeX);
      // Side numbers are the collection's template indexes plus one.
      EXPECT_EQ(p.TopSide, item.TopTemplate + 1);
      EXPECT_EQ(p.LeftSide, item.LeftTemplate + 1);
    }

  // One start, one step per piece and one end. The first step's percent is RoundHalfEven(100 /
  // total); for 8 pieces 12.5 rounds to 12.
  ASSERT_EQ(progress.size(), static_cast<std::size_t>(total + 2));
  EXPECT_EQ(progress.front(), std::make_tuple(TProgressStage::psStarting, 0, std::string("Making")));
  EXPECT_EQ(progress[1], std::make_tuple(TProgressStage::psRunning, RoundHalfEven(100.0 / total),
                                         "1 von " + std::to_string(total)));
  EXPECT_EQ(progress[static_cast<std::size_t>(total)],
            std::make_tuple(TProgressStage::psRunning, 100, std::to_string(total) + " von " + std::to_string(total)));
  EXPECT_EQ(progress.back(), std::make_tuple(TProgressStage::psEnding, 100, std::string("Done")));

  // The board gets copies of the pieces and the board area.
  TVnJigsawBoard* board = FApp->Board();
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->Parent(), FApp->Workspace());
  EXPECT_EQ(board->Left(), 10);
  EXPECT_EQ(board->Top(), 20);
  EXPECT_EQ(board->Width(), 400);
  EXPECT_EQ(board->Height(), 300);
  EXPECT_EQ(board->Columns, columns);
  EXPECT_EQ(board->Rows, rows);
  // The cell width is the grid width divided evenly among the columns.
  EXPECT_EQ(board->CellWidth, pc.GridWidth() / columns);
  EXPECT_TRUE(board->NoRotation);
  EXPECT_TRUE(board->DragMode);
  EXPECT_TRUE(board->Prepared());
  EXPECT_EQ(board->Application(), FApp.get());
}

TEST_F(JigsawApplication, RotationAndClickModeFollowTheProject) {
  FProject.NoRotation = 0;
  FProject.Options.Include(TProjectOption::DragModeOff);
  Prepare();
  FApp->NewGame();
  // With no BoardRect given, the board takes the whole 800 x 600 client area.
  EXPECT_EQ(FApp->BoardRect, (TRect{0, 0, 800, 600}));
  bool turned = false;
  for (const auto& row : FApp->Board()->Pieces)
    for (const auto& p : row) {
      // The shown rotation; the board turns the others from it when the piece turns.
      for (int k = 0; k < 4; ++k) EXPECT_EQ(p->Sprites[k].empty(), k != p->Rotation);
      EXPECT_EQ(p->StartRotation, p->Rotation);
      turned = turned || p->Rotation != 0;
    }
  // With seed 1234 at least one piece starts turned.
  EXPECT_TRUE(turned);
  // DragModeOff puts the board into click mode.
  EXPECT_FALSE(FApp->Board()->DragMode);
  EXPECT_FALSE(FApp->Board()->NoRotation);
}

TEST_F(JigsawApplication, BackgroundIsTheSelectedWallpaperOrGrey) {
  Prepare();
  FApp->NewGame();
  ASSERT_NE(FApp->BackgroundShape(), nullptr);
  // Without a wallpaper there is only a grey shape covering the client area, and no image.
  EXPECT_EQ(FApp->Background(), nullptr);
  EXPECT_EQ(FApp->BackgroundShape()->BackgroundColor, kBackgroundGrey);
  EXPECT_EQ(FApp->BackgroundShape()->Width(), 800);
  EXPECT_EQ(FApp->BackgroundShape()->Height(), 600);

  TBMPData& wall = FProject.AddPicture(1);
  const std::vector<std::uint8_t> jpeg = EncodeJpeg(MakePicture(64, 48));
  wall.Data.WriteBuffer(jpeg.data(), static_cast<std::int64_t>(jpeg.size()));
  FProject.WallpaperIndex = static_cast<std::int32_t>(FProject.Pictures.size() - 1);
  bool found = false;
  for (TWallpaperSetting& w : FProject.WallpaperSettings)
    if (w.ID == wall.ID) {
      w.Mode = 2;
      found = true;
    }
  // The setting holds the picture's ID and mode 2, which comes out as the tile draw style; an
  // existing setting is changed rather than doubled.
  if (!found) FProject.WallpaperSettings.push_back({wall.ID, 2, 0, 0});
  FApp->CreateBackground();
  // CreateBackground swaps the grey shape for a one-frame tiled image as wide as the area.
  EXPECT_EQ(FApp->BackgroundShape(), nullptr);
  ASSERT_NE(FApp->Background(), nullptr);
  EXPECT_EQ(FApp->Background()->DrawStyle(), kDrawTile);
  EXPECT_EQ(FApp->Background()->Width(), 800);
  EXPECT_EQ(FApp->Background()->Frames().Count(), 1);
}

// The wallpaper is decoded and composed beside the cutting of the pieces; what the game then shows
// is what composing it in place gives, in every draw style, and nothing is composed twice.
TEST_F(JigsawApplication, BackgroundMadeBesideThePiecesIsTheOneMadeInPlace) {
  TBMPData& wall = FProject.AddPicture(1);
  const std::vector<std::uint8_t> jpeg = EncodeJpeg(MakePicture(300, 170));
  wall.Data.WriteBuffer(jpeg.data(), static_cast<std::int64_t>(jpeg.size()));
  FProject.WallpaperIndex = static_cast<std::int32_t>(FProject.Pictures.size() - 1);
  for (const std::uint8_t style : {kDrawTopLeft, kDrawCenter, kDrawTile, kDrawStretch}) {
    SCOPED_TRACE(int(style));
    // Each style starts from a single setting for the wallpaper.
    std::erase_if(FProject.WallpaperSettings, [&](const TWallpaperSetting& w) { return w.ID == wall.ID; });
    FProject.WallpaperSettings.push_back({wall.ID, style, 0, 0});
    Prepare();
    FApp->NewGame();
    TVnGUIAnimatedImage* prepared = FApp->Background();
    ASSERT_NE(prepared, nullptr);
    ASSERT_EQ(prepared->DrawStyle(), style);
    // Taken from the thread: its first step is done and its picture composed.
    EXPECT_EQ(prepared->FrameCounter(), 1);
    const Bitmap32 shown = prepared->Picture();
    const Bitmap32 frame = prepared->FrameBitmap();
    // A picture that counts as composed is left alone by the next repaint: a mark survives.
    prepared->Picture().SetPixel(0, 0, 0x12345678u);
    prepared->Compose();
    EXPECT_EQ(prepared->Picture().Pixel(0, 0), 0x12345678u) << "composed again";

    FApp->CreateBackground();  // in place, as after a skin change
    TVnGUIAnimatedImage* inPlace = FApp->Background();
    ASSERT_NE(inPlace, nullptr);
    // A background built in place has not stepped yet, so it takes one NextFrame and a Compose to
    // reach the state the prepared one arrived in.
    EXPECT_EQ(inPlace->FrameCounter(), 0);
    inPlace->NextFrame();
    inPlace->Compose();
    EXPECT_EQ(inPlace->Picture().Width(), 800);
    EXPECT_TRUE(SamePixels(inPlace->FrameBitmap(), frame));
    EXPECT_TRUE(SamePixels(inPlace->Picture(), shown));
    // Each style runs a fresh game.
    FApp->CloseGame();
  }
}

TEST_F(JigsawApplication, GuideShowsTheOutlinesInItsMode) {
  FProject.GuideMode = kGuideColor;
  // In BGR the pixel's red channel should be near 0x56 and its blue near 0x12; the 40 allowance
  // leaves room for blending.
  FProject.GuideColor = 0x00123456;  // BGR
  FProject.GuideAlpha = 200;
  FProject.Options.Include(TProjectOption::GuideVisible);
  Prepare();
  FApp->NewGame();
  TVnGUIAnimatedImage* guide = FApp->GuideImage();
  ASSERT_NE(guide, nullptr);
  const Bitmap32& fitted = FApp->PieceCollection().FittedPicture;
  EXPECT_EQ(guide->Width(), fitted.Width());
  // GuideAlpha becomes the picture's master alpha.
  EXPECT_EQ(guide->Picture().MasterAlpha, 200);
  EXPECT_TRUE(guide->Visible());
  // The middle of the first piece lies inside its outline: the guide colour shows there.
  const int cx = FApp->PieceCollection().CellWidth() / 2, cy = FApp->PieceCollection().CellHeight() / 2;
  const TColor32 c = guide->Picture().Pixel(cx, cy);
  EXPECT_EQ(c >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 0x56, 40);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 0x12, 40);
  // ToggleGuide returns the new visibility: it hides the shown guide, then shows it again.
  EXPECT_FALSE(FApp->ToggleGuide());
  EXPECT_TRUE(FApp->ToggleGuide());

  // Start centres the guide in the client area.
  FApp->Start();
  // The guide is centred using integer halves of the space left.
  EXPECT_EQ(guide->Left(), (800 - guide->Width()) / 2);
  EXPECT_EQ(guide->Top(), (600 - guide->Height()) / 2);
}

// A hidden guide costs nothing until it is shown, and then looks and sits as one drawn at once.
TEST_F(JigsawApplication, HiddenGuideIsDrawnWhenFirstShown) {
  FProject.GuideMode = kGuideGreyPicture;
  FProject.Options.Include(TProjectOption::GuideVisible);
  Prepare();
  // Both games use seed 99, so their pieces and guides match; only the guide's visibility differs.
  FFunc.Seed(99);
  FApp->NewGame();
  FApp->Start();
  const Bitmap32 eager = FApp->GuideImage()->Picture();
  const TPoint eagerAt{FApp->GuideImage()->Left(), FApp->GuideImage()->Top()};
  ASSERT_FALSE(eager.Empty());

  FApp->CloseGame();
  FProject.Options.Exclude(TProjectOption::GuideVisible);
  Prepare();
  FFunc.Seed(99);
  FApp->NewGame();
  FApp->Start();
  TVnGUIWorkspace& ws = *FApp->Workspace();
  // With the preview at the top and the board next, the third child is the guide.
  auto* unseen = dynamic_cast<TVnGUIAnimatedImage*>(ws.GetChild(2));
  ASSERT_NE(unseen, nullptr);
  EXPECT_FALSE(unseen->Visible());
  EXPECT_TRUE(unseen->Picture().Empty()) << "drawn before it was asked for";

  EXPECT_TRUE(FApp->ToggleGuide());
  EXPECT_EQ(FApp->GuideImage(), unseen);
  EXPECT_TRUE(unseen->Visible());
  // Once shown, the late guide matches the one drawn at once in both pixels and place.
  EXPECT_TRUE(SamePixels(unseen->Picture(), eager));
  EXPECT_EQ(unseen->Left(), eagerAt.X);
  EXPECT_EQ(unseen->Top(), eagerAt.Y);
}

TEST_F(JigsawApplication, TransparentGuideStaysEmpty) {
  FProject.GuideMode = kGuideTransparent;
  Prepare();
  FApp->NewGame();
  const Bitmap32& g = FApp->GuideImage()->Picture();
  // Only the outlines and bevels are drawn: the middle of every cell stays clear.
  const TVnJigsawPieceCollection& pc = FApp->PieceCollection();
  for (int r = 0; r < pc.Rows(); ++r)
    for (int c = 0; c < pc.Columns(); ++c) {
      const int x = c * pc.CellWidth() + pc.CellWidth() / 2, y = r * pc.CellHeight() + pc.CellHeight() / 2;
      // Cell centres have alpha 0 in transparent mode.
      EXPECT_EQ(g.Pixel(x, y) >> 24, 0u) << x << "," << y;
    }
  // Without the GuideVisible option the guide starts hidden.
  EXPECT_FALSE(FApp->GuideImage()->Visible());
}

TEST_F(JigsawApplication, ClockCountsUpAndReportsOnlyWhileTheBoardRuns) {
  Prepare();
  int ticks = 0;
  FApp->OnTick = [&](TObject*) { ++ticks; };
  FApp->NewGame();
  FApp->Start();
  EXPECT_TRUE(FApp->GameTimer().Enabled());
  EXPECT_EQ(FApp->GameTimer().Interval(), 1000u);
  EXPECT_FALSE(FApp->ShowPicture());
  // OnSecond is called directly instead of waiting on the 1000 ms timer.
  FApp->OnSecond();
  FApp->OnSecond();
  EXPECT_EQ(FApp->GameTime(), 2);
  EXPECT_EQ(ticks, 2);
  FApp->Pause();
  EXPECT_FALSE(FApp->GameTimer().Enabled());
  EXPECT_EQ(FApp->Board()->LayerState(), kLayerPaused);
  // While paused, a second neither counts nor reaches OnTick.
  FApp->OnSecond();
  EXPECT_EQ(ticks, 2);
  FApp->Resume();
  EXPECT_TRUE(FApp->GameTimer().Enabled());
  EXPECT_EQ(FApp->Board()->LayerState(), kLayerRunning);
  FApp->Stop();
  // Stop sets the clock back to 0 and shows the picture again.
  EXPECT_EQ(FApp->GameTime(), 0);
  EXPECT_TRUE(FApp->ShowPicture());
  EXPECT_FALSE(FApp->GameTimer().Enabled());
}

TEST_F(JigsawApplication, TimeLimitRunsOutIntoALoss) {
  FProject.TimeLimited = 1;
  FProject.TimeLimit = 60;
  Prepare();
  int losses = 0;
  FApp->OnLose = [&](TObject*) { ++losses; };
  FApp->NewGame();
  EXPECT_TRUE(FApp->TimeLimited());
  // A limited game counts down from the limit.
  EXPECT_EQ(FApp->GameTime(), 60);
  FApp->Start();
  FApp->Sounds.clear();
  for (int i = 0; i < 59; ++i) FApp->OnSecond();
  EXPECT_EQ(FApp->GameTime(), 1);
  EXPECT_EQ(losses, 0);
  FApp->OnSecond();
  EXPECT_EQ(losses, 1);
  EXPECT_EQ(FApp->GameTime(), 0);
  EXPECT_TRUE(FApp->ShowPicture());
  EXPECT_EQ(FApp->Board()->LayerState(), kLayerStopped);
  // The sixtieth second stops the board, then plays event 106 once.
  EXPECT_EQ(FApp->Sounds, (std::vector<std::string>{"stop", "play 106 1"}));
  // The board no longer runs: no second loss.
  FApp->OnSecond();
  EXPECT_EQ(losses, 1);
}

TEST_F(JigsawApplication, SolvedWithHelpMeansNoWinMusic) {
  Prepare();
  FApp->Sounds.clear();
  // Without help, event 107 loops.
  FApp->SendGameMessage(1024, 0xFFFE, 107);
  EXPECT_EQ(FApp->Sounds, (std::vector<std::string>{"play 107 -1"}));
  FApp->Sounds.clear();
  FApp->CheatCount = 1;
  FApp->SendGameMessage(1024, 0xFFFE, 107);
  FApp->SendGameMessage(1024, 0xFFFF, 107);
  FApp->SendGameMessage(1024, 0xFFFE, 1);
  // With CheatCount set, the two requests for event 107 give one single play between them, while
  // event 1 still loops.
  EXPECT_EQ(FApp->Sounds, (std::vector<std::string>{"play 107 1", "play 1 -1"}));
}

TEST_F(JigsawApplication, ToolbarFollowsThePointerAfterHalfASecond) {
  int shown = 0, hidden = 0;
  FApp->OnShowToolbar = [&](TObject*) { ++shown; };
  FApp->OnHideToolbar = [&](TObject*) { ++hidden; };
  auto move = [&](int Y) {
    // Message 512 is a mouse move with x in P1 and y in P2; no game is needed for the toolbar.
    std::int32_t x = 100, y = Y;
    FApp->HandleMessage(512, x, y);
  };
  auto ticks = [&](int N) {
    // Each Tick stands for one step of the base timer; 50 of them make the half second.
    for (int i = 0; i < N; ++i) FApp->Tick();
  };
  // In and out again quickly: never shown.
  move(5);
  ticks(20);
  move(200);
  ticks(100);
  EXPECT_EQ(shown, 0);
  EXPECT_FALSE(FApp->ToolbarShown());
  // Hides raised in the first phase are not checked.
  hidden = 0;

  move(5);
  ticks(49);
  EXPECT_EQ(shown, 0);
  ticks(1);
  // After 50 ticks in the top strip the toolbar is shown.
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(FApp->ToolbarShown());
  // While shown, y = 31 still counts as inside and y = 32 as outside, and hiding also waits 50
  // ticks.
  move(31);
  ticks(100);
  EXPECT_EQ(hidden, 0);
  move(32);
  ticks(49);
  EXPECT_EQ(hidden, 0);
  ticks(1);
  EXPECT_EQ(hidden, 1);
  EXPECT_FALSE(FApp->ToolbarShown());
}

TEST_F(JigsawApplication, EdgesOnlyHidesInnerLoosePieces) {
  Prepare(480, 360);
  // Band 1 on a 480 x 360 picture gives at least a 3 x 3 grid, so inner pieces exist.
  FApp->DifficultyIndex = 1;
  FApp->NewGame();
  FApp->Start();
  TVnJigsawBoard& board = *FApp->Board();
  ASSERT_GE(board.Rows, 3);
  ASSERT_GE(board.Columns, 3);
  board.Pieces[1][1]->Joined = 1;
  FApp->SetEdgesOnly(true);
  EXPECT_TRUE(FApp->EdgesOnly());
  for (int r = 0; r < board.Rows; ++r)
    for (int c = 0; c < board.Columns; ++c) {
      const bool inner = r > 0 && c > 0 && r < board.Rows - 1 && c < board.Columns - 1;
      // Only inner pieces that are not joined are hidden; edges, corners and the joined piece at
      // (1, 1) stay visible.
      const bool hidden = inner && !(r == 1 && c == 1);
      EXPECT_EQ(board.Pieces[r][c]->Visible, hidden ? 0 : 1) << r << "," << c;
    }
  FApp->SetEdgesOnly(false);
  for (const auto& row : board.Pieces)
    for (const auto& p : row) EXPECT_EQ(p->Visible, 1);
  // Not while the board is paused.
  FApp->Pause();
  FApp->SetEdgesOnly(true);
  // While the board is paused the request is ignored.
  EXPECT_FALSE(FApp->EdgesOnly());
}

TEST_F(JigsawApplication, PreviewFollowsTheOptionAndHidesWhilePaused) {
  FProject.PreviewSize = 5;
  Prepare(321, 240);
  FApp->NewGame();
  FApp->Start();
  TVnGUIForm* preview = FApp->PreviewForm();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->Caption(), "Preview");
  EXPECT_TRUE(preview->Visible());  // a new project shows its preview
  EXPECT_EQ(preview->Left(), 20);
  // Size 5 scales the 321-wide picture by 0.5: RoundHalfEven(160.5) = 160, plus 8 for the frame
  // gives 168. The height is 120 for the picture plus 36.
  EXPECT_EQ(preview->Width(), RoundHalfEven(321 * 5 * 0.1) + 8);
  EXPECT_EQ(preview->Height(), 120 + 36);
  EXPECT_EQ(FApp->PreviewImage()->Width(), preview->Width() - 8);
  EXPECT_EQ(FApp->PreviewImage()->Left(), 4);
  // The picture sits 4 pixels in from the side and 31 from the top.
  EXPECT_EQ(FApp->PreviewImage()->Top(), 31);
  EXPECT_TRUE(FApp->Workspace()->Enabled());
  FApp->Pause();
  EXPECT_FALSE(preview->Visible());
  EXPECT_TRUE(FApp->PreviewHidden());
  FApp->Resume();
  EXPECT_TRUE(preview->Visible());
  EXPECT_FALSE(FApp->PreviewHidden());
}

// On a 200% screen a picture with more detail than the game's fitted picture gives the board its
// sharper copy, and the preview is made at the screen's size; a small picture has nothing to give.
TEST_F(JigsawApplication, ScaledScreenGetsThePicturesDetail) {
  guitest::TEngineScope scope(800, 600);
  scope.Engine().SetSize(0, 0);
  scope.PaintBox().SetDeviceScale(2.0);
  scope.Engine().SetSize(800, 600);
  for (const bool large : {true, false}) {
    SCOPED_TRACE(large);
    Prepare(large ? 1600 : 320, large ? 1200 : 240);
    FApp->NewGame();
    FApp->Start();
    ASSERT_NE(FApp->Board(), nullptr);
    // A 1600-wide picture gives the board a detail factor of 2 on the 200% screen; a 320-wide one
    // gives 0.
    EXPECT_EQ(FApp->Board()->DetailFactor(), large ? 2 : 0);
    const TVnGUIImage* image = FApp->PreviewImage();
    ASSERT_NE(image, nullptr);
    // In both cases the preview picture holds twice the pixels of its logical size.
    EXPECT_EQ(image->Picture().Width(), 2 * image->Width());
    EXPECT_EQ(image->Picture().Height(), 2 * image->Height());
    FApp->CloseGame();
  }
}

TEST_F(JigsawApplication, PreviewNeverCoversMoreThanAThirdOfThePlayArea) {
  // Play area 800 x 600: the window may be 266 x 200, its picture 258 x 164.
  struct TCase {
    int W, H, Size;
    int ImageW, ImageH;
  };
  // The limits cut and truncate: 1200 x 900 at size 7 is held to height 164, so the width is 164 *
  // 1200 / 900 = 218.67, kept as 218; 2000 x 300 at size 3 is held to width 258, so the height is
  // 258 * 300 / 2000 = 38.7, kept as 38.
  for (const TCase& c : {TCase{321, 240, 5, 160, 120}, TCase{1200, 900, 7, 218, 164}, TCase{450, 800, 7, 92, 164},
                         TCase{2000, 300, 3, 258, 38}}) {
    SCOPED_TRACE(c.W);
    FProject.PreviewSize = c.Size;
    Prepare(c.W, c.H);
    FApp->NewGame();
    FApp->Start();
    TVnGUIForm* preview = FApp->PreviewForm();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(FApp->PreviewImage()->Width(), c.ImageW);
    EXPECT_EQ(FApp->PreviewImage()->Height(), c.ImageH);
    EXPECT_LE(preview->Width(), 800 / 3);
    EXPECT_LE(preview->Height(), 600 / 3);
    FApp->CloseGame();
  }
}

TEST_F(JigsawApplication, RestoringReproducesTheSavedLayout) {
  // Rotation is on so that a saved rotation can be checked.
  FProject.NoRotation = 0;
  Prepare();
  FApp->NewGame();
  const int columns = FApp->PieceCollection().Columns(), rows = FApp->PieceCollection().Rows();
  TJigsawFile saved = SavedOfCurrentGame();
  saved.Records[0].X = 7;
  saved.Records[0].Y = 9;
  saved.Records[0].Rotation = 3;
  saved.Records[1].Joined = 1;
  saved.GameTime = 321;
  const Bitmap32 guideBefore = FApp->GuideImage()->Picture();

  FApp->CloseGame();
  EXPECT_EQ(FApp->Board(), nullptr);
  EXPECT_TRUE(FApp->Pieces().empty());
  // CloseGame removes the board, the pieces and every workspace child.
  EXPECT_EQ(FApp->Workspace()->ChildCount(), 0);
  // The picture is set again before each NewGame.
  FApp->Picture = MakePicture(320, 240);
  FApp->SavedGame = &saved;
  FApp->NewGame();
  // NewGame takes the saved time and every record's position, turn, join state, sides and size.
  EXPECT_TRUE(FApp->Restoring());
  EXPECT_EQ(FApp->GameTime(), 321);
  const std::vector<TJigsawArrayData> now = PiecesToRecords(FApp->Pieces(), columns, rows);
  ASSERT_EQ(now.size(), saved.Records.size());
  for (std::size_t i = 0; i < now.size(); ++i) {
    EXPECT_EQ(now[i].X, saved.Records[i].X) << i;
    EXPECT_EQ(now[i].Y, saved.Records[i].Y) << i;
    EXPECT_EQ(now[i].Rotation, saved.Records[i].Rotation) << i;
    EXPECT_EQ(now[i].Joined, saved.Records[i].Joined) << i;
    EXPECT_EQ(now[i].TopSide, saved.Records[i].TopSide) << i;
    EXPECT_EQ(now[i].HomeX, saved.Records[i].HomeX) << i;
    EXPECT_EQ(now[i].Width, saved.Records[i].Width) << i;
  }
  // The piece images are rendered again from the templates: the same outlines.
  EXPECT_TRUE(SamePixels(FApp->GuideImage()->Picture(), guideBefore));

  // Fewer records than the grid cannot be restored.
  FApp->CloseGame();
  // One record short of the grid makes NewGame throw, yet the progress still ends with its end
  // stage.
  saved.Records.pop_back();
  FApp->Picture = MakePicture(320, 240);
  FApp->SavedGame = &saved;
  std::vector<TProgressStage> stages;
  FApp->OnProgress = [&](TObject*, TProgressStage S, std::uint8_t, bool, const TRect&, const std::string&) {
    stages.push_back(S);
  };
  EXPECT_THROW(FApp->NewGame(), EVnError);
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.back(), TProgressStage::psEnding);
}

TEST_F(JigsawApplication, LayersStackFromBackgroundToWindows) {
  Prepare();
  FApp->NewGame();
  FApp->Start();
  FApp->ShowConfirm("Quit", "Sure?", nullptr);
  TVnGUIWorkspace& ws = *FApp->Workspace();
  ASSERT_EQ(ws.ChildCount(), 5);
  // Index 0 is the topmost child.
  EXPECT_EQ(ws.GetChild(0), FApp->ConfirmForm());
  EXPECT_EQ(ws.GetChild(1), FApp->PreviewForm());
  EXPECT_EQ(ws.GetChild(2), FApp->Board());
  EXPECT_EQ(ws.GetChild(3), FApp->GuideImage());
  EXPECT_EQ(ws.GetChild(4), FApp->BackgroundShape());
  // Rebuilding the background keeps it at the bottom.
  FApp->CreateBackground();
  EXPECT_EQ(ws.GetChild(4), FApp->BackgroundShape());
}

TEST_F(JigsawApplication, APressOnAPieceReachesTheBoard) {
  // The preview is switched off so it does not lie over the piece under test.
  FProject.Options.Exclude(TProjectOption::PreviewVisible);
  Prepare();
  FApp->NewGame();
  FApp->Start();
  FApp->Sounds.clear();
  TVnJigsawBoard& board = *FApp->Board();
  ASSERT_FALSE(board.ZOrder.empty());
  const TZPos top = board.ZOrder.front();
  const TPiece& p = *board.Pieces[top.Row][top.Column];
  // ZOrder's first entry is the topmost piece; its centre is turned into client coordinates by
  // adding the board's offset.
  const int x = board.Left() + p.X + p.Width / 2, y = board.Top() + p.Y + p.Height / 2;
  FPaintBox.OnMouseDown(&FPaintBox, TMouseButton::mbLeft, ssLeft, x, y);
  // The board answers the press by playing event 100 once.
  EXPECT_EQ(FApp->Sounds, (std::vector<std::string>{"play 100 1"}));
}

TEST_F(JigsawApplication, AProjectThatGoesAwayIsForgotten) {
  FApp->SetClientArea(&FPaintBox);
  auto project = std::make_unique<TJigsawProject2>();
  const auto& block = LibraryBlock();
  project->TemplateLibrary.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
  project->Language = {"Finish=Fertig"};
  FApp->SetProject(project.get());
  // Keys match without regard to case.
  EXPECT_EQ(FApp->Translate("finish"), "Fertig");
  project.reset();
  EXPECT_EQ(FApp->Project(), nullptr);
  EXPECT_EQ(FApp->JigsawProject(), nullptr);
  // With the project gone, Translate gives back its input unchanged.
  EXPECT_EQ(FApp->Translate("Finish"), "Finish");
  // The templates stay with the piece collection: a game can still be built.
  FApp->Picture = MakePicture(320, 240);
  FApp->NewGame();
  EXPECT_NE(FApp->Board(), nullptr);
  // The piece collection keeps its templates, so a game still builds, but no guide is made without
  // a project.
  EXPECT_EQ(FApp->GuideImage(), nullptr);
}

TEST_F(JigsawApplication, SavedClockAndPositionsFromAnywhereStayInRange) {
  const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  Prepare();
  FApp->NewGame();
  TJigsawFile saved = SavedOfCurrentGame();
  saved.Records[0].X = kMin;
  saved.Records[0].Y = kMin;
  saved.Records[1].X = kMax;
  int losses = 0;
  FApp->OnLose = [&](TObject*) { ++losses; };
  // Saved clocks: -1 once gave a loss in a game without a time limit, the largest overflowed.
  const struct {
    std::int32_t Saved;
    std::int32_t Started;
  } cases[] = {{-1, 0}, {kMin, 0}, {kMax, TVnJigsawApplication::kMaxGameTime}, {321, 321}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Saved);
    FApp->CloseGame();
    FApp->Picture = MakePicture(320, 240);
    saved.GameTime = c.Saved;
    FApp->SavedGame = &saved;
    FApp->NewGame();
    FApp->SavedGame = nullptr;
    EXPECT_EQ(FApp->GameTime(), c.Started);
    FApp->Start();
    FApp->OnSecond();
    FApp->OnSecond();
    // The clock never passes kMaxGameTime, and a game without a limit never loses.
    EXPECT_EQ(FApp->GameTime(), std::min(c.Started + 2, TVnJigsawApplication::kMaxGameTime));
    EXPECT_EQ(losses, 0);
  }
  // Far-away pieces are brought near, and the board paints them without overflowing.
  const TPiece& far = *FApp->Pieces()[0][0];
  // Pieces saved at the extremes come back within 2^20 of the origin, and the repaint must run
  // through without overflowing.
  EXPECT_GE(far.X, -(1 << 20));
  EXPECT_GE(far.Y, -(1 << 20));
  EXPECT_LE(FApp->Pieces()[0][1]->X, 1 << 20);
  FApp->Workspace()->Repaint();
}

TEST_F(JigsawApplication, SavedClockOfATimeLimitedGameKeepsToTheLimit) {
  FProject.TimeLimited = 1;
  FProject.TimeLimit = 60;
  Prepare();
  FApp->NewGame();
  TJigsawFile saved = SavedOfCurrentGame();
  // In a 60-second game, saved clocks of -1 and 0 start at 1 and anything above the limit starts
  // at 60.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{-1, 1}, {0, 1}, {30, 30}, {1000, 60}};
  for (const auto& [given, started] : cases) {
    FApp->CloseGame();
    FApp->Picture = MakePicture(320, 240);
    saved.GameTime = given;
    FApp->SavedGame = &saved;
    FApp->NewGame();
    FApp->SavedGame = nullptr;
    EXPECT_EQ(FApp->GameTime(), started) << given;
    // TimeTaken is the limit minus the time left.
    EXPECT_EQ(FApp->TimeTaken(), 60 - started) << given;
  }
}

TEST_F(JigsawApplication, SoundsComeFromTheFirstSoundOfEachRole) {
  auto addSound = [&](std::int32_t ID, int Bytes, std::uint8_t Format) {
    auto s = std::make_unique<TWaveData>();
    s->ID = ID;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(Bytes), 1);
    s->Data.WriteBuffer(data.data(), Bytes);
    FProject.Sounds.push_back(std::move(s));
    FProject.SoundFormats.Entries.emplace_back(ID, Format);
  };
  addSound(11, 10, 2);
  addSound(12, 20, 1);
  addSound(13, 30, 4);
  addSound(14, 40, 1);
  FProject.IdGroups.resize(10);
  FProject.IdGroups[0].Values = {11};
  // In a group only the first value counts; sound 13 still serves in group 6.
  FProject.IdGroups[9].Values = {12, 13};  // only the first counts
  FProject.IdGroups[6].Values = {13};
  FProject.IdGroups[4].Values = {14};      // no game role
  Prepare();
  FApp->NewGame();
  using T = std::tuple<std::int32_t, int, std::uint8_t>;
  // Group 0 becomes event 1, group 9 event 100 and group 6 event 107, each with its sound's size
  // and format; group 4 gives nothing.
  EXPECT_EQ(FApp->Loaded, (std::vector<T>{{1, 10, 2}, {100, 20, 1}, {107, 30, 4}}));
  EXPECT_EQ(FApp->MusicEvent(), 1);
  FApp->CloseGame();
  // CloseGame clears the music event and the loaded sounds.
  EXPECT_EQ(FApp->MusicEvent(), -1);
  EXPECT_TRUE(FApp->Loaded.empty());
}

}  // namespace
}  // namespace tessellon
