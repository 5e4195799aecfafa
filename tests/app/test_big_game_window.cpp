// Big games in the main window: the difficulty dialog's big choices, kept in our settings and never
// in the project, and a build cancelled from the progress window bringing the game before it back.
#include <QComboBox>
#include <QTimer>

#include "MainTestSupport.h"
#include "jigsaw/uVnBigGames.h"
#include "jigsaw/uVnDifficulty.h"
#include "jigsaw/uVnJigsawBoard.h"
#include "jigsaw/uVnJigsawSprites.h"
#include "services/uVnConfig.h"

namespace tessellon::app::test {
namespace {

class MainBigGameTest : public MainWindowTest {
protected:
  // One picture large enough for about 1,000 pieces of the smallest cells (38 x 38), and no more.
  std::unique_ptr<TJigsawProject2> MakeBigProject() {
    auto project = MakeProject(0);
    TBMPData& picture = project->AddPicture(0);
    picture.Name = "Big";
    SaveJpeg(TestPicture(90, 1240, 1180), picture.Data, 90);
    return project;
  }
  // Picks dialog item Item of the next difficulty dialog; the count of its items goes to Items.
  void ChooseNext(int Item, int* Items = nullptr) {
    Script("TfrmDifficulty", [Item, Items](QDialog& d) {
      auto& dialog = static_cast<TfrmDifficulty&>(d);
      if (Items) *Items = dialog.ComboBox1->count();
      dialog.ComboBox1->setCurrentIndex(Item);
      return int(QDialog::Accepted);
    });
  }
  // The player's Cancel, pressed once a build is under way (the progress window lets the event
  // loop run between its steps); Timer stops once it has pressed.
  static void CancelOnceUnderWay(TfrmMain& W, QTimer& Timer) {
    Timer.setInterval(0);
    QObject::connect(&Timer, &QTimer::timeout, [&W, &Timer] {
      if (!W.Application()->ProgressCancellable()) return;
      W.Application()->CancelProgress();
      Timer.stop();
    });
    Timer.start();
  }
  std::vector<TJigsawArrayData> Records(TfrmMain& W) {
    const TVnJigsawBoard* board = W.Application()->Board();
    return board ? PiecesToRecords(board->Pieces, board->Columns, board->Rows) : std::vector<TJigsawArrayData>{};
  }
};

TEST_F(MainBigGameTest, ABigChoiceIsThePlayersAndACancelledBuildBringsTheGameBack) {
  auto project = MakeBigProject();
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_NE(w.Application()->Board(), nullptr);
  ASSERT_FALSE(w.Application()->BigGame());
  const std::vector<TJigsawArrayData> bandGame = Records(w);
  ASSERT_FALSE(bandGame.empty());

  // About 1,000 pieces, cancelled while the pieces are made: the band's game is back as it was,
  // and the choice is not kept.
  int items = 0;
  ChooseNext(kDifficultyCount, &items);
  QTimer cancel;
  CancelOnceUnderWay(w, cancel);
  w.ExecuteCommand(nullptr, cmd::kDifficulty, nullptr);
  EXPECT_FALSE(cancel.isActive());
  EXPECT_EQ(items, kDifficultyCount + 1);
  ASSERT_NE(w.Application()->Board(), nullptr);
  EXPECT_FALSE(w.Application()->BigGame());
  EXPECT_EQ(Records(w), bandGame);
  EXPECT_EQ(w.Application()->State(), kGameRunning);
  EXPECT_EQ(ReadBigChoice(AppConfig(), w.ProjectHash(), w.PictureID()), 0);

  // The same, built: a big game, the choice kept in the settings, the project's range untouched.
  ChooseNext(kDifficultyCount);
  w.ExecuteCommand(nullptr, cmd::kDifficulty, nullptr);
  EXPECT_FALSE(w.BuildCancelled());
  ASSERT_NE(w.Application()->Board(), nullptr);
  EXPECT_TRUE(w.Application()->BigGame());
  const int pieces = w.Application()->Board()->Columns * w.Application()->Board()->Rows;
  EXPECT_LE(std::abs(pieces - 1000), 100);
  EXPECT_EQ(ReadBigChoice(AppConfig(), w.ProjectHash(), w.PictureID()), 1000);
  EXPECT_EQ(w.Project()->PiecesMin, 0);
  EXPECT_EQ(w.Project()->PiecesMax, 24);

  // A new game of the picture is big again; a band chosen afterwards ends the big choice.
  EXPECT_EQ(w.BigChoiceOf(w.PictureIndex()), 1000);
  ChooseNext(1);
  w.ExecuteCommand(nullptr, cmd::kDifficulty, nullptr);
  EXPECT_FALSE(w.Application()->BigGame());
  EXPECT_EQ(ReadBigChoice(AppConfig(), w.ProjectHash(), w.PictureID()), 0);
  EXPECT_EQ(w.Project()->PiecesMax, 50);
}

// A big game left at the end comes back at the next start: every piece where it was, and the
// player's view of the table with it.
TEST_F(MainBigGameTest, ABigGameComesBackWithItsPiecesAndItsView) {
  auto project = MakeBigProject();
  const std::string file = SaveProject(*project);
  TfrmMain& w = Open(file);
  ChooseNext(kDifficultyCount);
  w.ExecuteCommand(nullptr, cmd::kDifficulty, nullptr);
  ASSERT_TRUE(w.Application()->BigGame());
  TVnJigsawBoard& board = *w.Application()->Board();
  board.PieceAt(3, 2)->X += 17;
  board.SetView({1.5, -200, -120});
  const TBoardView view = board.View();
  ASSERT_FALSE(view.IsIdentity());
  const std::vector<TJigsawArrayData> before = Records(w);
  ASSERT_GE(before.size(), 900u);
  Window.reset();

  Script("TfrmContinuePuzzle", [](QDialog&) { return int(QDialog::Accepted); });
  TfrmMain& again = Open(file);
  EXPECT_EQ(CountShown("TfrmContinuePuzzle"), 1);
  ASSERT_NE(again.Application()->Board(), nullptr);
  EXPECT_TRUE(again.Application()->BigGame());
  EXPECT_EQ(Records(again), before);
  EXPECT_EQ(again.Application()->Board()->View(), view);
  // The settings live on in this process: the next test starts without the big choice.
  WriteBigChoice(AppConfig(), again.ProjectHash(), again.PictureID(), 0);
}

// The same cancel when a project's script plays the picture (a banner's or a page's command).
TEST_F(MainBigGameTest, ACancelledBuildAScriptStartedBringsTheGameBack) {
  auto project = MakeBigProject();
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_NE(w.Application()->Board(), nullptr);
  const std::vector<TJigsawArrayData> bandGame = Records(w);
  ASSERT_FALSE(bandGame.empty());
  WriteBigChoice(AppConfig(), w.ProjectHash(), w.PictureID(), 1000);
  QTimer cancel;
  CancelOnceUnderWay(w, cancel);
  TScriptParameter first;
  first.AddInteger(0);
  w.ExecuteCommand(nullptr, cmd::kPlayPicture, &first);
  EXPECT_FALSE(cancel.isActive());
  ASSERT_NE(w.Application()->Board(), nullptr);
  EXPECT_FALSE(w.Application()->BigGame());
  EXPECT_EQ(Records(w), bandGame);
  EXPECT_EQ(w.Application()->State(), kGameRunning);
}

}  // namespace
}  // namespace tessellon::app::test
