// Whole games played through the paint box's input events, as the shell will feed them.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/MainThread.h"
#include "core/PaintBox.h"
#include "gui/uVnBufferGraphicEngine.h"
#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnJigsawApplication.h"
#include "jigsaw/uVnJigsawBoard.h"
#include "services/uVnConfig.h"
#include "support/PieceBody.h"

namespace tessellon {
namespace {

class TSilentApp : public TVnJigsawApplication {
public:
  void PlaySoundEvent(std::int32_t ID, std::int32_t) override { Played.push_back(ID); }
  void StopSounds() override {}
  std::vector<std::int32_t> Played;
};

class GameEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    FPrevLoop = SetMainThread(&FLoop);
    FPrevEngine = SetGraphicEngine(&FEngine);
    FEngine.CreateControl(nullptr);
    FEngine.SetSize(1920, 1080);
    StandardFunc().Seed(99);
    const std::vector<std::uint8_t> block = TemplateLibraryBlock();
    FProject.TemplateLibrary.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
    FApp = TVnCustomApplicationClient::Create<TSilentApp>();
  }
  void TearDown() override {
    FApp.reset();
    SetGraphicEngine(FPrevEngine);
    SetMainThread(FPrevLoop);
  }

  IPaintBox& Box() { return *FEngine.ClientControl(); }

  void StartGame(int Band, bool Rotation) {
    FProject.NoRotation = Rotation ? 0 : 1;
    // The preview window would sit over some of the pieces and take their clicks.
    FProject.Options.Exclude(TProjectOption::PreviewVisible);
    FApp->SetClientArea(&Box());
    FApp->SetProject(&FProject);
    FApp->DifficultyIndex = static_cast<std::uint8_t>(Band);
    FApp->BoardRect = TRect{0, 0, 1920, 1080};
    Bitmap32 picture(640, 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) picture.SetPixel(x, y, Color32(std::uint8_t(x / 3), std::uint8_t(y / 2), 90));
    FApp->Picture = picture;
    FApp->OnWin = [this](TObject*) { ++FWins; };
    FApp->NewGame();
    FApp->Start();
    ASSERT_NE(FApp->Board(), nullptr);
  }

  // A left-button drag from one point to another through the paint box's events.
  void Drag(TPoint From, TPoint To) {
    Box().OnMouseMove(&Box(), 0, From.X, From.Y);
    Box().OnMouseDown(&Box(), TMouseButton::mbLeft, ssLeft, From.X, From.Y);
    Box().OnMouseMove(&Box(), ssLeft, (From.X + To.X) / 2, (From.Y + To.Y) / 2);
    Box().OnMouseMove(&Box(), ssLeft, To.X, To.Y);
    Box().OnMouseUp(&Box(), TMouseButton::mbLeft, 0, To.X, To.Y);
  }

  // Lays every piece apart in the left part of the board, turned as asked, then drags each one
  // to its place next to the first piece, which waits on the right. Returns the wins after each drop.
  std::vector<int> Assemble(std::uint8_t Rotation) {
    TVnJigsawBoard& board = *FApp->Board();
    const int columns = board.Columns, rows = board.Rows;
    int i = 0;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c, ++i) {
        TPiece& p = *board.PieceAt(c, r);
        p.Rotation = Rotation;
        p.Joined = 0;
        p.X = 10 + (i % 8) * 125;
        p.Y = 10 + (i / 8) * 125;
      }
    // The finished puzzle goes to the right of the scattered pieces, whatever its turn.
    int minX = 1 << 30, minY = 1 << 30;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        const TPoint corner = board.TurnedCorner(*board.PieceAt(c, r));
        minX = std::min(minX, corner.X);
        minY = std::min(minY, corner.Y);
      }
    const TPoint anchor{1160 - minX, 60 - minY};
    TPiece& first = *board.PieceAt(0, 0);
    const TPoint c0 = board.TurnedCorner(first);
    first.X = anchor.X + c0.X;
    first.Y = anchor.Y + c0.Y;
    std::vector<int> wins;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        TPiece& p = *board.PieceAt(c, r);
        if (&p == &first) continue;
        const TPoint corner = board.TurnedCorner(p);
        const TPoint body = testsupport::PieceBody(p);
        const TPoint middle{p.X + body.X, p.Y + body.Y};
        const TPoint to{middle.X + anchor.X + corner.X - p.X, middle.Y + anchor.Y + corner.Y - p.Y};
        Drag(middle, to);
        wins.push_back(FWins);
      }
    return wins;
  }

  TSimpleMainLoop FLoop;
  IMainThread* FPrevLoop = nullptr;
  TVnBufferGraphicEngine FEngine;
  TVnCustomGraphicEngine* FPrevEngine = nullptr;
  TJigsawProject2 FProject;
  std::unique_ptr<TSilentApp> FApp;
  int FWins = 0;
};

void ExpectWonOnce(const std::vector<int>& Wins, const TVnJigsawBoard& Board, int& Failures) {
  for (std::size_t i = 0; i + 1 < Wins.size(); ++i) EXPECT_EQ(Wins[i], 0) << "after drop " << i;
  EXPECT_EQ(Wins.back(), 1);
  for (int r = 0; r < Board.Rows; ++r)
    for (int c = 0; c < Board.Columns; ++c)
      if (Board.PieceAt(c, r)->Joined != 1) ++Failures;
  EXPECT_EQ(Failures, 0) << "pieces left unjoined";
}

TEST_F(GameEndToEnd, BandTwoPuzzleDraggedTogetherWinsOnce) {
  StartGame(2, false);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GE(FApp->Board()->Columns * FApp->Board()->Rows, 50);
  int unjoined = 0;
  ExpectWonOnce(Assemble(0), *FApp->Board(), unjoined);
}

TEST_F(GameEndToEnd, BandTwoPuzzleTurnedHalfWayWinsOnce) {
  StartGame(2, true);
  ASSERT_FALSE(HasFatalFailure());
  int unjoined = 0;
  ExpectWonOnce(Assemble(2), *FApp->Board(), unjoined);
}

// Each game ends with Stop and CloseGame before the next NewGame, as the main window does.
TEST_F(GameEndToEnd, SecondGameOnTheSameApplicationPlays) {
  StartGame(2, false);
  ASSERT_FALSE(HasFatalFailure());
  int unjoined = 0;
  ExpectWonOnce(Assemble(0), *FApp->Board(), unjoined);
  FApp->Stop();
  FApp->CloseGame();
  FWins = 0;
  StartGame(2, false);
  ASSERT_FALSE(HasFatalFailure());
  unjoined = 0;
  ExpectWonOnce(Assemble(0), *FApp->Board(), unjoined);
}

}  // namespace
}  // namespace tessellon
