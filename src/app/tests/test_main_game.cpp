// Whole games in the main window: played with the mouse on the paint box, won, scored, saved and
// opened again, played in order, ended by a win script.
#include <algorithm>
#include <filesystem>

#include <QLineEdit>

#include "MainTestSupport.h"
#include "data/THighScore.h"
#include "data/uScriptAction.h"
#include "jigsaw/uVnJigsawBoard.h"

namespace tessellon::app::test {
namespace {

class MainGameTest : public MainWindowTest {
protected:
  TVnJigsawBoard& Board() {
    TVnJigsawBoard* board = Window->FApplication->Board();
    EXPECT_NE(board, nullptr);
    return *board;
  }

  // Lays the pieces apart on the left and the first piece on the right, then drags every other
  // piece with the mouse to its place beside it.
  void SolveByDragging() {
    TVnJigsawBoard& board = Board();
    ASSERT_EQ(board.Columns, 3);
    ASSERT_EQ(board.Rows, 3);
    int i = 0;
    for (int r = 0; r < board.Rows; ++r)
      for (int c = 0; c < board.Columns; ++c, ++i) {
        TPiece& p = *board.PieceAt(c, r);
        p.Joined = 0;
        p.X = 10 + (i % 4) * 110;
        p.Y = 10 + (i / 4) * 110;
      }
    const TPoint origin{480, 40};
    TPiece& first = *board.PieceAt(0, 0);
    const TPoint c0 = board.TurnedCorner(first);
    first.X = origin.X + c0.X;
    first.Y = origin.Y + c0.Y;
    QWidget* box = PaintBoxWidget();
    ASSERT_NE(box, nullptr);
    for (int r = 0; r < board.Rows; ++r)
      for (int c = 0; c < board.Columns; ++c) {
        TPiece& p = *board.PieceAt(c, r);
        if (&p == &first) continue;
        const TPoint corner = board.TurnedCorner(p);
        const QPoint from(p.X + p.Width / 2, p.Y + p.Height / 2);
        const QPoint to(origin.X + corner.X + p.Width / 2, origin.Y + corner.Y + p.Height / 2);
        QTest::mouseMove(box, from);
        QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(box, (from + to) / 2);
        QTest::mouseMove(box, to);
        QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, to);
      }
  }
};

TEST_F(MainGameTest, PuzzleSolvedWithTheMouseIsScoredAndTheScoreFileWrittenOnClose) {
  auto project = MakeProject(1);
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_FALSE(HasFatalFailure());
  ShowWindow();
  ASSERT_EQ(w.FApplication->State(), kGameRunning);
  EXPECT_EQ(w.windowTitle(), "Test Puzzle");
  // The paint box covers the play area and shows the game.
  QWidget* box = PaintBoxWidget();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->size(), w.ImageBack->size());
  EXPECT_EQ(FEngine.ClientControl()->Buffer().Width(), w.ImageBack->width());
  EXPECT_EQ(FEngine.ClientControl()->Buffer().Height(), w.ImageBack->height());

  w.FApplication->SetGameTime(65);
  Script("TfmBestTopTen", [](QDialog& d) {
    static_cast<TfmBestTopTen&>(d).Edit1->setText("Ada");
    return int(QDialog::Accepted);
  });
  SolveByDragging();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitUntil([&] { return CountShown("TfmHighScore") > 0; }));
  ASSERT_GE(Shown.size(), 3u);
  EXPECT_EQ(Shown[0].Class, "TfmBestTopTen");
  EXPECT_EQ(Shown[1].Class, "TfrmWin");
  EXPECT_EQ(Shown[1].Title, "Win");
  EXPECT_EQ(Shown[1].Text, "You Win!");
  EXPECT_EQ(w.FPlayerName, "Ada");
  EXPECT_EQ(w.FLevel, 3);  // 0..24 pieces: very easy
  const THighScoreData entry = w.FHighScore->Entry(3, 0);
  EXPECT_EQ(entry.Name, "Ada");
  EXPECT_GE(entry.Time, 65);
  EXPECT_LE(entry.Time, 67);

  const std::string scores = FHomePath + "/Documents/JigsawHighScore.dat";
  EXPECT_FALSE(std::filesystem::exists(scores));
  w.close();
  PumpEvents(50);
  ASSERT_TRUE(std::filesystem::exists(scores));
  THighScore read;
  read.LoadFromFile(scores);
  EXPECT_EQ(read.Entry(3, 0), entry);
}

}  // namespace
}  // namespace tessellon::app::test
