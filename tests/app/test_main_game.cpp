// Whole games in the main window: played with the mouse on the paint box, won, scored, saved and
// opened again, played in order, ended by a win script.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "MainTestSupport.h"
#include "core/ImageCodecs.h"
#include "data/THighScore.h"
#include "data/uExecTrailer.h"
#include "data/uScriptAction.h"
#include "support/PieceBody.h"
#include "jigsaw/uVnJigsawBoard.h"

namespace tessellon::app::test {
namespace {

// Plays whole games through TfrmMain, built from saved test projects or from programs that carry
// an appended project. It checks wins, scores, saved games, picture order, difficulty, start-up
// arguments and the dialogs each step shows. The fixture adds Board, which returns the
// application's running board, and SolveByDragging, which completes a 3 by 3 board with real mouse
// drags on the paint box widget, so the win comes from the window's own drop handling. Dialogs are
// answered by handlers queued with Script and recorded in Shown, and file dialogs by AnswerFile;
// WaitUntil lets queued win handling finish before checks. Programs with a game are written by
// WriteExecutable from FakeExe and a packed project, then started by giving their path as ExePath.
class MainGameTest : public MainWindowTest {
protected:
  TVnJigsawBoard& Board() {
    TVnJigsawBoard* board = Window->Application()->Board();
    EXPECT_NE(board, nullptr);
    return *board;
  }

  // Lays the pieces apart on the left and the first piece on the right, then drags every other
  // piece with the mouse to its place beside it.
  void SolveByDragging() {
    TVnJigsawBoard& board = Board();
    ASSERT_EQ(board.Columns, 3);
    ASSERT_EQ(board.Rows, 3);
    // Every piece is unjoined and laid on a grid four wide in steps of 110 from (10,10). Piece 5,
    // for example, lands at (120,120).
    int i = 0;
    for (int r = 0; r < board.Rows; ++r)
      for (int c = 0; c < board.Columns; ++c, ++i) {
        TPiece& p = *board.PieceAt(c, r);
        p.Joined = 0;
        p.X = 10 + (i % 4) * 110;
        p.Y = 10 + (i / 4) * 110;
      }
    const TPoint origin{480, 40};
    // The first piece is placed at the origin plus its TurnedCorner, and the drags below use the
    // same sum for every other piece, so all of them end in one layout.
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
        const TPoint body = testsupport::PieceBody(p);
        // Each drag starts and ends at the same PieceBody offset from the piece's position, so the
        // piece moves exactly by to minus from.
        const QPoint from(p.X + body.X, p.Y + body.Y);
        const QPoint to(origin.X + corner.X + body.X, origin.Y + corner.Y + body.Y);
        QTest::mouseMove(box, from);
        QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, from);
        // A press, a move halfway, the final move and a release together make the drag.
        QTest::mouseMove(box, (from + to) / 2);
        QTest::mouseMove(box, to);
        QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, to);
      }
  }
};

TEST_F(MainGameTest, PuzzleSolvedWithTheMouseIsScoredAndTheScoreFileWritten) {
  auto project = MakeProject(1);
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_FALSE(HasFatalFailure());
  ShowWindow();
  ASSERT_EQ(w.Application()->State(), kGameRunning);
  EXPECT_EQ(w.windowTitle(), "Test Puzzle");
  // The paint box covers the play area and shows the game.
  QWidget* box = PaintBoxWidget();
  ASSERT_NE(box, nullptr);
  // The paint box and the client control's buffer are both sized to the play area.
  EXPECT_EQ(box->size(), w.PlayArea()->size());
  EXPECT_EQ(FEngine.ClientControl()->Buffer().Width(), w.PlayArea()->width());
  EXPECT_EQ(FEngine.ClientControl()->Buffer().Height(), w.PlayArea()->height());

  // The clock is set to 65 before the win, so the stored time can be bounded from 65 to 67,
  // leaving room for seconds that pass during the test.
  w.Application()->SetGameTime(65);
  // The top-ten handler types the player's name and accepts.
  Script("TfmBestTopTen", [](QDialog& d) {
    static_cast<TfmBestTopTen&>(d).Edit1->setText("Ada");
    return int(QDialog::Accepted);
  });
  SolveByDragging();
  ASSERT_FALSE(HasFatalFailure());
  // The high-score list comes after the name entry and the win dialog, so waiting for it waits for
  // the whole win sequence.
  ASSERT_TRUE(WaitUntil([&] { return CountShown("TfmHighScore") > 0; }));
  ASSERT_GE(Shown.size(), 3u);
  EXPECT_EQ(Shown[0].Class, "TfmBestTopTen");
  EXPECT_EQ(Shown[1].Class, "TfrmWin");
  EXPECT_EQ(Shown[1].Title, "Win");
  EXPECT_EQ(Shown[1].Text, "You Win!");
  EXPECT_EQ(w.PlayerName(), "Ada");
  EXPECT_EQ(w.Level(), 3);  // 0..24 pieces: very easy
  const THighScoreData entry = w.HighScore()->Entry(3, 0);
  EXPECT_EQ(entry.Name, "Ada");
  EXPECT_GE(entry.Time, 65);
  EXPECT_LE(entry.Time, 67);

  // The score is written when it is entered, not only at the end.
  const std::string scores = FHomePath + "/Documents/JigsawHighScore.dat";
  EXPECT_TRUE(std::filesystem::exists(scores));
  // After close the file is read back, and its first level-3 entry must equal the one the window
  // holds.
  w.close();
  PumpEvents(50);
  ASSERT_TRUE(std::filesystem::exists(scores));
  THighScore read;
  read.LoadFromFile(scores);
  EXPECT_EQ(read.Entry(3, 0), entry);
}

TEST_F(MainGameTest, SavedGameOpensAgainWithTheSamePiecesAndTime) {
  auto project = MakeProject(2);
  // Pictures are played in order, so the first game plays picture 0.
  project->PictureOrder = 1;
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_EQ(w.Application()->State(), kGameRunning);
  TVnJigsawBoard& board = Board();
  // Moving one piece and setting the clock make the saved state differ from a fresh game.
  board.PieceAt(1, 1)->X = 333;
  board.PieceAt(1, 1)->Y = 222;
  w.Application()->SetGameTime(42);
  const std::int32_t pictureID = w.PictureID();
  std::vector<TPoint> before;
  for (auto& row : board.Pieces)
    for (auto& p : row) before.push_back({p->X, p->Y});

  const QString file = QString::fromStdString(FHomePath + "/game.jsw");
  AnswerFile(file);
  w.ExecuteCommand(nullptr, cmd::kSave, nullptr);
  ASSERT_EQ(FileRequests.size(), 1u);
  EXPECT_EQ(FileRequests[0].Title, "Save Jigsaw Data");
  EXPECT_EQ(FileRequests[0].Filter, "Jigsaw Saved Data (*.jsw)|*.jsw");
  EXPECT_TRUE(MessageShown("Game is successfully saved into file " + file))
      << (Shown.empty() ? std::string("no dialog") : Shown.back().Text.toStdString());
  EXPECT_EQ(w.Application()->State(), kGameRunning);

  // Another picture is played meanwhile; the saved game brings the first one back.
  TScriptParameter second;
  second.AddInteger(1);
  w.ExecuteCommand(nullptr, cmd::kPlayPicture, &second);
  ASSERT_NE(w.PictureID(), pictureID);
  AnswerFile(file);
  w.ExecuteCommand(nullptr, cmd::kOpenSaved, nullptr);
  ASSERT_EQ(FileRequests.size(), 2u);
  EXPECT_EQ(FileRequests[1].Title, "Open Jigsaw Saved Data");
  EXPECT_EQ(w.PictureID(), pictureID);
  EXPECT_EQ(w.Application()->GameTime(), 42);
  EXPECT_EQ(w.Application()->State(), kGameRunning);
  std::vector<TPoint> after;
  for (auto& row : Board().Pieces)
    for (auto& p : row) after.push_back({p->X, p->Y});
  // Every piece position, read row by row, matches the saved one.
  EXPECT_EQ(after, before);
}

// A saved game given on the command line goes on where it was left: in the program that carries
// its game, and in the program without one through the program the file names, or one of that name
// beside the file when both were moved. Without its game it is refused with a message.
TEST_F(MainGameTest, SavedGameGivenToTheProgramOpensInItsGame) {
  auto project = MakeProject(2);
  project->PictureOrder = 1;
  // The packed project is appended to FakeExe with an empty picture block, which makes a program
  // that carries the game.
  TMemoryStream packed;
  project->SaveToStream(packed);
  packed.SetPosition(0);
  TMemoryStream noBlock;
  const std::string carrier = FHomePath + "/carrier";
  ASSERT_TRUE(WriteExecutable(FakeExe, carrier, packed, noBlock));

  // start replaces the window with one launched as Exe with Args, as a program started from the
  // command line would be.
  const auto start = [this](const std::string& Exe, std::vector<std::string> Args) -> TfrmMain& {
    Window.reset();
    TStartOptions options;
    options.ExePath = Exe;
    options.Args = std::move(Args);
    Window = std::make_unique<TfrmMain>(options);
    return *Window;
  };
  const auto positions = [this] {
    std::vector<TPoint> out;
    for (auto& row : Board().Pieces)
      for (auto& p : row) out.push_back({p->X, p->Y});
    return out;
  };

  TfrmMain& w = start(carrier, {});
  ASSERT_EQ(w.Application()->State(), kGameRunning);
  Board().PieceAt(1, 1)->X = 333;
  Board().PieceAt(1, 1)->Y = 222;
  w.Application()->SetGameTime(42);
  const std::int32_t pictureID = w.PictureID();
  const std::vector<TPoint> before = positions();
  const std::string saved = FHomePath + "/game.jsw";
  AnswerFile(QString::fromStdString(saved));
  w.ExecuteCommand(nullptr, cmd::kSave, nullptr);
  ASSERT_TRUE(std::filesystem::exists(saved));

  std::filesystem::create_directory(FHomePath + "/moved");
  const struct {
    const char* Case;
    std::string Exe;
    std::vector<std::string> Args;
  } cases[] = {
      {"the program carrying the game", carrier, {saved}},
      {"the program without a game", FakeExe, {saved, "-T"}},
      {"both moved", FakeExe, {FHomePath + "/moved/game.jsw"}},
      {"after its project file", FakeExe, {FHomePath + "/game.prj", saved}},
  };
  // The project file is saved before the loop for the case that names it ahead of the save.
  SaveProject(*project);
  for (const auto& c : cases) {
    // The moved case copies the save into moved/ and moves the carrier beside it, so FakeExe has
    // to find the carrier next to the file. The carrier stays there for the rest of the test.
    if (c.Args[0] == FHomePath + "/moved/game.jsw") {
      std::filesystem::copy_file(saved, c.Args[0]);
      std::filesystem::rename(carrier, FHomePath + "/moved/carrier");
    }
    const std::size_t shown = Shown.size();
    TfrmMain& again = start(c.Exe, c.Args);
    ASSERT_EQ(again.Application()->State(), kGameRunning) << c.Case;
    EXPECT_EQ(again.PictureID(), pictureID) << c.Case;
    EXPECT_EQ(again.Application()->GameTime(), 42) << c.Case;
    EXPECT_EQ(positions(), before) << c.Case;
    // Straight into the game: no picture chooser, no message.
    EXPECT_EQ(Shown.size(), shown) << c.Case << ": " << Shown.back().Class;
    // -T deletes project files only.
    EXPECT_TRUE(std::filesystem::exists(c.Args[0])) << c.Case;
  }

  // One of another picture is refused as from the menu, and a new game starts instead.
  TJigsawFile other;
  // This is a one-piece save whose PictureID differs from the game's.
  other.Columns = 1;
  other.Rows = 1;
  other.PictureID = pictureID + 1000;
  other.Records.resize(1);
  other.SetKeepRecords(true);
  const std::string otherFile = FHomePath + "/other.jsw";
  other.SaveToFile(otherFile);
  // Given to the moved carrier, the save is refused with the same message as the menu's open
  // command, and a new game runs.
  start(FHomePath + "/moved/carrier", {otherFile});
  EXPECT_EQ(Window->Application()->State(), kGameRunning);
  bool refused = false;
  for (const auto& shown : Shown) refused = refused || shown.Text.startsWith("Unable to load JSW file. ");
  EXPECT_TRUE(refused);

  // With its game nowhere to be found it is refused, naming the game it belongs to.
  std::filesystem::remove(FHomePath + "/moved/carrier");
  start(FakeExe, {saved});
  // No project is loaded, and the last dialog names the game the save belongs to.
  EXPECT_EQ(Window->Project(), nullptr);
  ASSERT_FALSE(Shown.empty());
  EXPECT_TRUE(Shown.back().Text.startsWith("The saved game " + QString::fromStdString(saved) + " belongs to the game"))
      << Shown.back().Text.toStdString();
}

TEST_F(MainGameTest, SavedGameOfAnotherPictureIsRefusedAndTheGameGoesOn) {
  auto project = MakeProject(1);
  TfrmMain& w = Open(SaveProject(*project));
  TJigsawFile other;
  other.Columns = 1;
  other.Rows = 1;
  // A PictureID one off the played picture makes the file belong to another picture.
  other.PictureID = w.PictureID() + 1;
  other.Records.resize(1);
  other.SetKeepRecords(true);
  const std::string file = FHomePath + "/other.jsw";
  other.SaveToFile(file);
  // The board pointer is kept to show that a refused load leaves the same board in place.
  TVnJigsawBoard* board = w.Application()->Board();
  AnswerFile(QString::fromStdString(file));
  w.ExecuteCommand(nullptr, cmd::kOpenSaved, nullptr);
  ASSERT_FALSE(Shown.empty());
  EXPECT_TRUE(Shown.back().Text.startsWith("Unable to load JSW file. " + QString::fromStdString(file) +
                                           " was not generated by this application or"));
  EXPECT_EQ(w.Application()->Board(), board);
  EXPECT_EQ(w.Application()->State(), kGameRunning);

  // A path that does not exist gives the not-found message.
  AnswerFile(QString::fromStdString(FHomePath + "/missing.jsw"));
  w.ExecuteCommand(nullptr, cmd::kOpenSaved, nullptr);
  EXPECT_TRUE(MessageShown("File " + QString::fromStdString(FHomePath + "/missing.jsw") + " not found."));
  EXPECT_EQ(w.Application()->State(), kGameRunning);

  // A file that is not a saved game at all is reported and the game goes on.
  const std::string broken = FHomePath + "/broken.jsw";
  {
    std::ofstream out(broken, std::ios::binary);
    out << "not a saved game";
  }
  const std::size_t shownBefore = Shown.size();
  AnswerFile(QString::fromStdString(broken));
  w.ExecuteCommand(nullptr, cmd::kOpenSaved, nullptr);
  EXPECT_GT(Shown.size(), shownBefore);
  EXPECT_EQ(w.Application()->Board(), board);
  EXPECT_EQ(w.Application()->State(), kGameRunning);
}

TEST_F(MainGameTest, FailedSaveIsReportedAndTheGameGoesOn) {
  auto project = MakeProject(1);
  TfrmMain& w = Open(SaveProject(*project));
  // The path lies inside folders that do not exist, so every write to it fails.
  const QString unwritable = QString::fromStdString(FHomePath + "/no/such/folder/out");
  const struct {
    std::int32_t Command;
    QString Message;
  } cases[] = {
      {cmd::kSave, "Unable to save game"},
      {cmd::kSavePicture, "Unable to save picture"},
  };
  // Both commands report their failure and leave the game running.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message.toStdString());
    AnswerFile(unwritable);
    w.ExecuteCommand(nullptr, c.Command, nullptr);
    EXPECT_TRUE(MessageShown(c.Message));
    EXPECT_EQ(w.Application()->State(), kGameRunning);
  }
}

TEST_F(MainGameTest, PicturesInOrderWrapToTheFirstAfterTheLast) {
  auto project = MakeProject(2);
  project->PictureOrder = 1;
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_EQ(w.PictureIndex(), 0);
  const std::int32_t first = w.PictureID();
  for (int round = 0; round < 2; ++round) {
    // Each round answers the next-picture dialog with kNext.
    Script("TfrmNextBitmap", [](QDialog&) { return TfrmNextBitmap::kNext; });
    const std::size_t shown = Shown.size();
    // GameWon is called directly instead of solving the board.
    w.GameWon();
    ASSERT_TRUE(WaitUntil([&] { return CountShown("TfrmNextBitmap") == round + 1; }));
    EXPECT_GT(Shown.size(), shown);
    EXPECT_EQ(w.Application()->State(), kGameRunning);
    // With two pictures the index goes 0, then 1, then back to 0, wrapping after the last.
    EXPECT_EQ(w.PictureIndex(), round == 0 ? 1 : 0) << "round " << round;
  }
  EXPECT_EQ(w.PictureID(), first);
  EXPECT_EQ(w.SequenceIndex(), 0);

  // "Stop" ends the program without asking.
  Script("TfrmNextBitmap", [](QDialog&) { return int(QDialog::Rejected); });
  w.GameWon();
  // The count of three includes the dialogs of both earlier rounds.
  ASSERT_TRUE(WaitUntil([&] { return !w.isVisible() && CountShown("TfrmNextBitmap") == 3; }));
  EXPECT_TRUE(w.NoConfirmClose());
}

TEST_F(MainGameTest, WinScriptOfPlayAgainShowsTheWinDialogThenAsks) {
  auto project = MakeProject(1);
  // The win script's only command is kPlayAgainMarker.
  project->WinScript().AddScript()->SetID(cmd::kPlayAgainMarker);
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();
  // A solve command makes it a cheat: no high score, the win dialog says so.
  w.tbxOnePieceSolveClick();
  EXPECT_EQ(w.Application()->CheatCount, 1);
  // The play-again question is answered Yes.
  Script("QMessageBox", [](QDialog&) { return int(QMessageBox::Yes); });
  w.GameWon();
  ASSERT_TRUE(WaitUntil([&] { return MessageShown("Play again?"); }));
  ASSERT_GE(Shown.size(), 2u);
  // A cheated win shows no top-ten dialog.
  EXPECT_EQ(CountShown("TfmBestTopTen"), 0);
  EXPECT_EQ(Shown[0].Class, "TfrmWin");
  EXPECT_EQ(Shown[0].Title, "Win with cheat");
  EXPECT_EQ(Shown[0].Text, "You win but you cheat 1X");
  EXPECT_EQ(Shown.back().Text, "Play again?");
  // Yes: a new game of the same picture runs, fresh.
  EXPECT_EQ(w.Application()->State(), kGameRunning);
  // Yes starts a fresh game, so the cheat count is back to 0.
  EXPECT_EQ(w.Application()->CheatCount, 0);
  EXPECT_TRUE(w.isVisible());

  // No closes the window; the question is asked once per win, twice in all.
  Script("QMessageBox", [](QDialog&) { return int(QMessageBox::No); });
  w.GameWon();
  ASSERT_TRUE(WaitUntil([&] { return !w.isVisible(); }));
  EXPECT_EQ(std::count_if(Shown.begin(), Shown.end(), [](const TShownDialog& d) { return d.Text == "Play again?"; }), 2);
}

TEST_F(MainGameTest, ChangingTheDifficultyStartsWithTheRangeOfThePicture) {
  auto project = MakeProject(1);
  // The project range is 25 to 50. The picture's range is created as 151 to 200 and then narrowed
  // to 0 to 24 before saving, so the game opens in band 0.
  project->PiecesMin = 25;
  project->PiecesMax = 50;
  project->PieceRanges.push_back({project->Pictures[0]->ID, 151, 200, 0, 0});
  // The picture's own range gives the game; keep it small for the start.
  project->PieceRanges.back().PiecesMin = 0;
  project->PieceRanges.back().PiecesMax = 24;
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_EQ(w.Application()->DifficultyIndex, 0);
  // After opening, the picture's range is set back to 151 to 200 to see which band the dialog
  // shows for it.
  w.Project()->FindPieceRange(w.PictureID())->PiecesMin = 151;
  w.Project()->FindPieceRange(w.PictureID())->PiecesMax = 200;

  // Cancel: the range is shown as its band and the game goes on.
  int selected = -1;
  Script("TfrmDifficulty", [&](QDialog& d) {
    selected = static_cast<TfrmDifficulty&>(d).ComboBox1->currentIndex();
    return int(QDialog::Rejected);
  });
  TVnJigsawBoard* board = w.Application()->Board();
  w.ExecuteCommand(nullptr, cmd::kDifficulty, nullptr);
  // A range of 151 to 200 is shown as band index 4.
  EXPECT_EQ(selected, 4);
  EXPECT_EQ(w.Application()->State(), kGameRunning);
  EXPECT_EQ(w.Application()->Board(), board);

  // OK with the first band: project and picture take it, and the picture is played again.
  Script("TfrmDifficulty", [](QDialog& d) {
    static_cast<TfrmDifficulty&>(d).ComboBox1->setCurrentIndex(0);
    return int(QDialog::Accepted);
  });
  w.ExecuteCommand(nullptr, cmd::kDifficulty, nullptr);
  // Band 0 puts 0 to 24 into both the project and the picture's range and replays the picture, and
  // that range gives the 3 by 3 board of 9 pieces.
  EXPECT_EQ(w.Project()->PiecesMin, 0);
  EXPECT_EQ(w.Project()->PiecesMax, 24);
  EXPECT_EQ(w.Project()->FindPieceRange(w.PictureID())->PiecesMax, 24);
  EXPECT_EQ(w.Application()->State(), kGameRunning);
  EXPECT_EQ(w.Application()->Board()->Columns * w.Application()->Board()->Rows, 9);
}

TEST_F(MainGameTest, ChangingTheDifficultyOfAPictureWithoutItsOwnRangeTakesEffect) {
  // Per-picture ranges, but none for the picture played (as for a picture added to a made game).
  auto project = MakeProject(2);
  project->PictureOrder = 1;
  // Only the second picture has its own range, and playing in order starts with the first, which
  // has none.
  project->PieceRanges.push_back({project->Pictures[1]->ID, 0, 24, 0, 0});
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_EQ(w.PictureIndex(), 0);
  ASSERT_EQ(w.Application()->DifficultyIndex, 0);

  Script("TfrmDifficulty", [](QDialog& d) {
    static_cast<TfrmDifficulty&>(d).ComboBox1->setCurrentIndex(1);
    return int(QDialog::Accepted);
  });
  w.ExecuteCommand(nullptr, cmd::kDifficulty, nullptr);
  // Band 1 creates a range of 25 to 50 for the played picture and sets DifficultyIndex to 1.
  ASSERT_NE(w.Project()->FindPieceRange(w.PictureID()), nullptr);
  EXPECT_EQ(w.Project()->FindPieceRange(w.PictureID())->PiecesMin, 25);
  EXPECT_EQ(w.Project()->FindPieceRange(w.PictureID())->PiecesMax, 50);
  EXPECT_EQ(w.Application()->DifficultyIndex, 1);
  EXPECT_EQ(w.Application()->State(), kGameRunning);
}

TEST_F(MainGameTest, HighScoreFileStaysInTheDocumentsFolder) {
  auto project = MakeProject(1);
  TfrmMain& w = Open(SaveProject(*project));
  // Only the last part of the given path is kept, split on / or \, and it is placed under
  // Documents. A last part that is empty, is .., or starts with a dot gives an empty name. Both
  // sides go through weakly_canonical, and an empty result is compared as it is.
  const std::string docs = std::filesystem::weakly_canonical(FHomePath + "/Documents").string() + "/";
  const struct {
    const char* Given;
    std::string Expected;
  } cases[] = {
      {"TessellonHighScore.dat", docs + "TessellonHighScore.dat"},
      {"../../.profile", ""},
      {".bashrc", ""},
      {"/etc/scores.dat", docs + "scores.dat"},
      {"old\\windows\\scores.dat", docs + "scores.dat"},
      {"..", ""},
      {"games/", ""},
  };
  for (const auto& c : cases) {
    w.Project()->HighScoreFile = c.Given;
    const std::string got = w.HighScoreFileName();
    EXPECT_EQ(got.empty() ? got : std::filesystem::weakly_canonical(got).string(), c.Expected) << c.Given;
  }
}

TEST_F(MainGameTest, ProjectWithoutPicturesEndsTheProgram) {
  // A project with no pictures shows the message and ends the program exactly once.
  auto project = MakeProject(0);
  Open(SaveProject(*project));
  EXPECT_TRUE(MessageShown("Project doesn't contain any bitmap."));
  EXPECT_EQ(Terminations, 1);
  EXPECT_TRUE(Window->Terminated());
}

TEST_F(MainGameTest, ProgramWithAGamePlaysItAndSaysSoWhenGivenAProjectFile) {
  auto own = MakeProject(1);
  own->Title = "Own Game";
  TMemoryStream ownBytes, noBlock;
  own->SaveToStream(ownBytes);
  ownBytes.SetPosition(0);
  const std::string program = FHomePath + "/carrier";
  // The carrier program holds the project titled "Own Game".
  ASSERT_TRUE(WriteExecutable(FakeExe, program, ownBytes, noBlock));
  auto other = MakeProject(2);
  other->Title = "Other Game";
  const std::string otherFile = SaveProject(*other, "other.prj");

  struct Case {
    std::vector<std::string> Args;
    bool Complains;
  };
  // Given another project file, the carrier still plays its own game and writes to standard error
  // a text containing the searched-for program name and the file; with no argument it writes
  // neither.
  const Case cases[] = {{{otherFile}, true}, {{}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args.empty() ? "no argument" : c.Args[0]);
    std::ostringstream err;
    // cerr is redirected to a string stream only while the window is built, and restored right
    // after.
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    TStartOptions options;
    options.ExePath = program;
    options.Args = c.Args;
    Window = std::make_unique<TfrmMain>(options);
    std::cerr.rdbuf(old);
    ASSERT_NE(Window->Project(), nullptr);
    EXPECT_TRUE(Window->Embedded());
    EXPECT_EQ(Window->Project()->Title, "Own Game");
    const std::string text = err.str();
    EXPECT_EQ(text.find("tessellon-bare") != std::string::npos, c.Complains) << text;
    if (c.Complains) {
      EXPECT_NE(text.find(otherFile), std::string::npos) << text;
    }
    Window.reset();
  }
}

TEST_F(MainGameTest, NoProjectAndNoArgumentEndsSilently) {
  TStartOptions options;
  options.ExePath = FakeExe;
  // FakeExe carries no game and no argument is given, so the program ends with no dialog and no
  // project.
  Window = std::make_unique<TfrmMain>(options);
  EXPECT_EQ(Terminations, 1);
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Window->Project(), nullptr);
}

TEST_F(MainGameTest, LostGameShowsTheTimeLimitAndStopEndsTheProgram) {
  auto project = MakeProject(1);
  project->TimeLimited = 1;
  project->TimeLimit = 90;
  TfrmMain& w = Open(SaveProject(*project));
  // The play-again dialog is rejected, which ends the program without confirmation.
  Script("TfrmPlayAgain", [](QDialog&) { return int(QDialog::Rejected); });
  w.GameLost();
  // Exactly two dialogs appear: the lose message, then play again.
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[0].Title, "Lose");
  EXPECT_EQ(Shown[0].Text, "You Lose!");
  EXPECT_EQ(Shown[1].Class, "TfrmPlayAgain");
  EXPECT_TRUE(w.NoConfirmClose());
  EXPECT_FALSE(w.isVisible());
}


TEST_F(MainGameTest, TheFirstPictureChooserAlreadyCarriesTheGamesName) {
  auto project = MakeProject(2);
  project->Title = "Holiday Photos";
  // A display name is set first, so the chooser has to replace it with the project title even the
  // first time it is shown.
  QApplication::setApplicationDisplayName("Pelmarine Jigsaw");
  QStringList names;
  // Two handlers are queued: one for the chooser shown at start-up and one for the new game below.
  for (int i = 0; i < 2; ++i)
    Script("TfrmChooseBitmap", [&](QDialog&) {
      names << QApplication::applicationDisplayName();
      return int(QDialog::Accepted);
    });
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_FALSE(HasFatalFailure());
  w.ExecuteCommand(nullptr, cmd::kNewGame, nullptr);
  EXPECT_EQ(names, QStringList({"Holiday Photos", "Holiday Photos"}));
}

// The chooser's picture is decoded while the player looks at it; the game plays the picture the
// player took, decoded as it always was, whichever row that is.
TEST_F(MainGameTest, ThePictureTakenInTheChooserIsThePictureDecoded) {
  auto project = MakeProject(3);
  TfrmMain& w = Open(SaveProject(*project));
  ASSERT_FALSE(HasFatalFailure());
  // The rows are visited out of order.
  for (const int row : {2, 0, 1}) {
    SCOPED_TRACE(row);
    Script("TfrmChooseBitmap", [&](QDialog& D) {
      auto& dialog = dynamic_cast<TfrmChooseBitmap&>(D);
      // The handler selects the row and clicks Play, then returns the result that click set.
      dialog.ListBox1->setCurrentRow(row);
      dialog.btnPlay->click();
      return dialog.result();
    });
    w.ExecuteCommand(nullptr, cmd::kNewGame, nullptr);
    ASSERT_EQ(w.PictureIndex(), row);
    TBMPData& data = *w.Project()->Pictures[static_cast<std::size_t>(row)];
    // The expected picture is decoded straight from the stored JPEG data, and the played bitmap
    // must equal it byte for byte.
    const Bitmap32 expected = LoadJpeg(data.Data.Memory(), data.Data.Bytes().size());
    const Bitmap32& played = w.Picture();
    ASSERT_EQ(played.Width(), expected.Width());
    ASSERT_EQ(played.Height(), expected.Height());
    EXPECT_EQ(std::memcmp(played.Bits(), expected.Bits(), sizeof(TColor32) * std::size_t(played.Width()) * played.Height()), 0);
    EXPECT_EQ(w.Application()->State(), kGameRunning);
  }
}

TEST_F(MainGameTest, ScoresAndTheWinShowTheTimeTakenAlsoWhenTheClockCountsDown) {
  struct TCase {
    bool Limited;
    std::int32_t Clock;  // what the clock shows at the win
    std::int32_t Taken;
  };
  // With no limit, a clock of 65 means 65 taken. Counting down from 600, a clock of 480 means 120
  // taken, and a clock of 1 means 599 taken.
  for (const TCase& c : {TCase{false, 65, 65}, TCase{true, 480, 120}, TCase{true, 1, 599}}) {
    SCOPED_TRACE(c.Clock);
    auto project = MakeProject(1);
    project->TimeLimited = c.Limited;
    project->TimeLimit = 600;
    TfrmMain& w = Open(SaveProject(*project));
    ASSERT_FALSE(HasFatalFailure());
    // Yesterday's slow player, who took 300 seconds (300 left on the count-down clock).
    const_cast<THighScore*>(w.HighScore())->ClearLevel(3);
    const_cast<THighScore*>(w.HighScore())->Add({"Slow", 300, 3});
    w.Application()->SetGameTime(c.Clock);
    EXPECT_EQ(w.Application()->TimeTaken(), c.Taken);
    Script("TfmBestTopTen", [](QDialog& d) {
      static_cast<TfmBestTopTen&>(d).Edit1->setText("Fast");
      return int(QDialog::Accepted);
    });
    w.CheckHighScore();
    const THighScoreData first = w.HighScore()->Entry(3, 0);
    // The new entry ranks first only when it took less than the existing 300; otherwise the old
    // entry stays first with 300.
    EXPECT_EQ(first.Name, c.Taken < 300 ? "Fast" : "Slow");
    EXPECT_EQ(first.Time, std::min(c.Taken, 300));
    QString shown;
    Script("TfrmWin", [&](QDialog& d) {
      shown = static_cast<TfrmWin&>(d).pnlClock->text();
      return int(QDialog::Accepted);
    });
    // The win dialog's clock shows the time taken, not the clock reading.
    w.ShowWinDialog(3);
    EXPECT_EQ(shown, FormatTime(c.Taken));
    Window.reset();
  }
}

}  // namespace
}  // namespace tessellon::app::test
