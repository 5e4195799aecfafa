// The game in progress kept in the background: written after joins, on focus loss and at the end,
// offered at the next start of the same game, gone once the game is won or lost.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <tuple>

#include <QEvent>
#include <QLabel>

#include "MainTestSupport.h"
#include "app/uQuitSignals.h"
#include "data/uAutosave.h"
#include "data/uScriptAction.h"
#include "jigsaw/uVnJigsawBoard.h"
#include "support/PieceBody.h"

namespace tessellon::app::test {
namespace {

// One piece as a saved game keeps it.
using TPieceState = std::tuple<int, int, int, int>;  // X, Y, Rotation, Joined

class AutosaveTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    FOldInterval = qgetenv("TESSELLON_AUTOSAVE_INTERVAL_MS");
    qunsetenv("TESSELLON_AUTOSAVE_INTERVAL_MS");
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    if (FOldInterval.isNull()) qunsetenv("TESSELLON_AUTOSAVE_INTERVAL_MS");
    else qputenv("TESSELLON_AUTOSAVE_INTERVAL_MS", FOldInterval);
  }

  TVnJigsawBoard& Board() {
    TVnJigsawBoard* board = Window->Application()->Board();
    EXPECT_NE(board, nullptr);
    return *board;
  }

  // Lays the pieces apart on the left of the board.
  void LayOut() {
    int i = 0;
    for (auto& line : Board().Pieces)
      for (auto& p : line) {
        p->X = 10 + (i % 4) * 110;
        p->Y = 10 + (i / 4) * 110;
        ++i;
      }
  }

  // Puts the left neighbour of (Column, Row) at LeftAt and drags the piece with the mouse to its
  // place beside it: one join.
  void JoinWithLeftNeighbour(int Column, int Row, TPoint LeftAt) {
    TVnJigsawBoard& board = Board();
    TPiece& left = *board.PieceAt(Column - 1, Row);
    TPiece& piece = *board.PieceAt(Column, Row);
    piece.Rotation = left.Rotation;
    left.X = LeftAt.X;
    left.Y = LeftAt.Y;
    const TPoint cl = board.TurnedCorner(left);
    const TPoint corner = board.TurnedCorner(piece);
    const TPoint body = testsupport::PieceBody(piece);
    const QPoint from(piece.X + body.X, piece.Y + body.Y);
    const QPoint to(LeftAt.X + corner.X - cl.X + body.X, LeftAt.Y + corner.Y - cl.Y + body.Y);
    QWidget* box = PaintBoxWidget();
    ASSERT_NE(box, nullptr);
    QTest::mouseMove(box, from);
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(box, (from + to) / 2);
    QTest::mouseMove(box, to);
    QTest::mouseRelease(box, Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_TRUE(board.Connected(piece, left));
  }

  std::vector<TPieceState> Pieces() {
    std::vector<TPieceState> out;
    for (auto& line : Board().Pieces)
      for (auto& p : line) out.emplace_back(p->X, p->Y, p->Rotation, p->Joined);
    return out;
  }

  // The player goes to another window.
  void LoseFocus() {
    QWidget other;
    other.resize(50, 50);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(Window->isActiveWindow());
  }

  bool AutosaveExists() {
    Window->FlushAutosave();
    return std::filesystem::exists(Window->AutosaveFile());
  }

  // The autosave as the command-line tools would read it.
  TJigsawFile ReadAutosave(const std::string& File) {
    TJigsawFile saved;
    saved.LoadFromFile(File);
    return saved;
  }

  // A project with turning pieces, so rotations are kept too.
  std::unique_ptr<TJigsawProject2> TurningProject(int Pictures = 1) {
    auto project = MakeProject(Pictures);
    project->NoRotation = 0;
    return project;
  }

  QByteArray FOldInterval;
};

TEST_F(AutosaveTest, ContinueRestoresPiecesGroupsRotationsAndTime) {
  auto project = TurningProject();
  const std::string file = SaveProject(*project);
  TfrmMain& w = Open(file);
  ShowWindow();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  ASSERT_EQ(w.Application()->State(), kGameRunning);
  const std::string autosave = w.AutosaveFile();
  EXPECT_EQ(autosave, FHomePath + "/.local/share/tessellon/" + AutosaveFileName(w.ProjectHash()));
  EXPECT_FALSE(AutosaveExists());

  // The first join saves at once; the rest of the interval only schedules.
  LayOut();
  JoinWithLeftNeighbour(1, 0, {480, 60});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(AutosaveExists());
  EXPECT_EQ(ReadAutosave(autosave).Records.size(), 9u);
  JoinWithLeftNeighbour(2, 1, {480, 220});
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(w.AutosaveScheduled());

  // Focus lost: the game as it is now, the scheduled save with it.
  w.Application()->SetGameTime(77);
  Board().PieceAt(2, 2)->Rotation = 3;
  LoseFocus();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(w.AutosaveScheduled());
  w.FlushAutosave();
  EXPECT_EQ(ReadAutosave(autosave).GameTime, 77);

  // The end keeps the last state (nothing lets the clock tick in between), the view with it.
  Board().PieceAt(0, 2)->X += 13;
  Board().SetView({2, -100, -50});
  const TBoardView view = Board().View();
  ASSERT_FALSE(view.IsIdentity());
  const std::vector<TPieceState> before = Pieces();
  const std::int32_t time = w.Application()->GameTime();
  const std::int32_t picture = w.PictureID();
  Window.reset();
  ASSERT_TRUE(std::filesystem::exists(autosave));

  QString question;
  Script("TfrmContinuePuzzle", [&](QDialog& d) {
    question = static_cast<TfrmContinuePuzzle&>(d).lblQuestion->text();
    return int(QDialog::Accepted);
  });
  TfrmMain& again = Open(file);
  EXPECT_EQ(CountShown("TfrmContinuePuzzle"), 1);
  EXPECT_EQ(Shown.front().Title, "Continue Puzzle");
  EXPECT_EQ(question, QString("Continue your puzzle? Picture 1, 9 pieces, ") + FormatTime(time));
  ASSERT_EQ(again.Application()->State(), kGameRunning);
  EXPECT_EQ(again.PictureID(), picture);
  EXPECT_EQ(again.Application()->GameTime(), time);
  EXPECT_EQ(Pieces(), before);
  TVnJigsawBoard& board = Board();
  EXPECT_TRUE(board.Connected(*board.PieceAt(1, 0), *board.PieceAt(0, 0)));
  EXPECT_TRUE(board.Connected(*board.PieceAt(2, 1), *board.PieceAt(1, 1)));
  EXPECT_EQ(board.PieceAt(2, 2)->Rotation, 3);
  EXPECT_EQ(board.View(), view);
}

// The three ways out of the question: Continue plays the kept puzzle, New game removes it, and
// closing the question starts as today but keeps the file (an accidental close loses nothing).
TEST_F(AutosaveTest, NewGameRemovesTheAutosaveAndClosingTheQuestionKeepsIt) {
  auto project = MakeProject(1);
  const std::string file = SaveProject(*project);
  const struct {
    const char* Case;
    int Answer;
    bool Resumed;
    bool Kept;
  } cases[] = {
      {"continue", QDialog::Accepted, true, true},
      {"new game", TfrmContinuePuzzle::kNewGame, false, false},
      {"closed", QDialog::Rejected, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    Open(file);
    Window->Application()->SetGameTime(500);
    Window->AutosaveNow();
    const std::string autosave = Window->AutosaveFile();
    Window.reset();
    ASSERT_TRUE(std::filesystem::exists(autosave));

    Script("TfrmContinuePuzzle", [&](QDialog&) { return c.Answer; });
    TfrmMain& w = Open(file);
    w.FlushAutosave();
    EXPECT_EQ(w.Application()->State(), kGameRunning);
    EXPECT_EQ(w.Application()->GameTime() >= 500, c.Resumed) << w.Application()->GameTime();
    EXPECT_EQ(std::filesystem::exists(autosave), c.Kept);
    Window.reset();
  }
}

TEST_F(AutosaveTest, AWonOrLostGameRemovesItsAutosave) {
  for (const bool win : {true, false}) {
    SCOPED_TRACE(win ? "won" : "lost");
    auto project = MakeProject(1);
    project->TimeLimited = win ? 0 : 1;
    project->TimeLimit = 90;
    TfrmMain& w = Open(SaveProject(*project));
    ShowWindow();
    w.AutosaveNow();
    ASSERT_TRUE(AutosaveExists());
    if (win) {
      // Pieces fly home and join on the way (each join may save) until the puzzle is whole.
      w.ExecuteCommand(nullptr, cmd::kAutoSolveNoConfirm, nullptr);
      ASSERT_TRUE(WaitUntil([&] { return CountShown("TfrmWin") > 0; }, 20000));
    } else {
      Script("TfrmPlayAgain", [](QDialog&) { return int(QDialog::Rejected); });
      w.Application()->SetGameTime(1);
      ASSERT_TRUE(WaitUntil([&] { return CountShown("TfrmPlayAgain") > 0; }));
    }
    EXPECT_FALSE(AutosaveExists());
    // Neither focus nor the end brings it back.
    LoseFocus();
    Window->close();
    PumpEvents(20);
    Window->FlushAutosave();
    EXPECT_FALSE(std::filesystem::exists(Window->AutosaveFile()));
    Window.reset();
    Shown.clear();
  }
}

TEST_F(AutosaveTest, EveryGameKeepsItsOwnAutosave) {
  auto first = MakeProject(1);
  auto second = MakeProject(1);
  second->Title = "Another Puzzle";
  const std::string fileA = SaveProject(*first, "a.prj");
  const std::string fileB = SaveProject(*second, "b.prj");
  std::string autosaveA, autosaveB;
  for (const auto& [file, time, autosave] :
       {std::tuple{fileA, 111, &autosaveA}, std::tuple{fileB, 222, &autosaveB}}) {
    Open(file);
    Window->Application()->SetGameTime(time);
    *autosave = Window->AutosaveFile();
    Window.reset();
  }
  EXPECT_NE(autosaveA, autosaveB);
  EXPECT_EQ(ReadAutosave(autosaveA).GameTime, 111);
  EXPECT_EQ(ReadAutosave(autosaveB).GameTime, 222);

  // The same bytes under another name are the same game.
  std::filesystem::copy_file(fileA, FHomePath + "/copy.prj");
  TfrmMain& w = Open(FHomePath + "/copy.prj");
  EXPECT_EQ(w.AutosaveFile(), autosaveA);
  EXPECT_EQ(CountShown("TfrmContinuePuzzle"), 1);
  EXPECT_EQ(w.Application()->GameTime(), 111);
}

TEST_F(AutosaveTest, ASavedGameOnTheCommandLineSkipsTheQuestion) {
  auto project = MakeProject(1);
  const std::string file = SaveProject(*project);
  TfrmMain& w = Open(file);
  w.Application()->SetGameTime(300);
  const std::string saved = FHomePath + "/mine.jsw";
  AnswerFile(QString::fromStdString(saved));
  w.ExecuteCommand(nullptr, cmd::kSave, nullptr);
  w.Application()->SetGameTime(600);
  const std::string autosave = w.AutosaveFile();
  Window.reset();
  // What Save Game writes and what the autosave holds are the same kind of file.
  EXPECT_EQ(ReadAutosave(autosave).GameTime, 600);
  EXPECT_EQ(ReadAutosave(saved).GameTime, 300);

  TStartOptions options;
  options.ExePath = FakeExe;
  options.Args = {file, saved};
  Shown.clear();
  Window = std::make_unique<TfrmMain>(options);
  EXPECT_EQ(CountShown("TfrmContinuePuzzle"), 0);
  EXPECT_EQ(Window->Application()->GameTime(), 300);
  EXPECT_TRUE(std::filesystem::exists(autosave));
}

TEST_F(AutosaveTest, ADamagedOrForeignAutosaveIsReportedRemovedAndTheStartGoesOn) {
  auto project = MakeProject(1);
  const std::string file = SaveProject(*project);
  Open(file);
  const std::string autosave = Window->AutosaveFile();
  // The game's records taken now: its pieces go with the window.
  TJigsawFile foreign;
  Window->DescribeGame(foreign);
  SavedGameBytes(foreign);
  foreign.SetPieces(nullptr);
  foreign.SetKeepRecords(true);
  foreign.PictureID += 1000;
  Window.reset();
  std::filesystem::remove(autosave);

  const struct {
    const char* Case;
    std::function<void()> Make;
    QString Message;
  } cases[] = {
      {"damaged", [&] { std::ofstream(autosave, std::ios::binary) << "80303 and then nonsense"; },
       "The saved puzzle is damaged or is not a saved game. A new game starts."},
      {"another picture", [&] { foreign.SaveToFile(autosave); },
       "The saved puzzle's picture is not in this game. A new game starts."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    c.Make();
    Shown.clear();
    TfrmMain& w = Open(file);
    EXPECT_TRUE(MessageShown(c.Message)) << (Shown.empty() ? "nothing shown" : Shown.front().Text.toStdString());
    EXPECT_EQ(CountShown("TfrmContinuePuzzle"), 0);
    EXPECT_EQ(w.Application()->State(), kGameRunning);
    EXPECT_FALSE(AutosaveExists());
    Window.reset();
  }
}

// Joins inside the interval ask for one save at its end (the interval from the environment).
TEST_F(AutosaveTest, AJoinInsideTheIntervalSavesAtItsEnd) {
  qputenv("TESSELLON_AUTOSAVE_INTERVAL_MS", "400");
  auto project = MakeProject(1);
  TfrmMain& w = Open(SaveProject(*project));
  ShowWindow();
  LayOut();
  JoinWithLeftNeighbour(1, 0, {480, 60});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(AutosaveExists());
  const auto first = std::filesystem::last_write_time(w.AutosaveFile());
  JoinWithLeftNeighbour(2, 2, {480, 220});
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<TPieceState> after = Pieces();
  EXPECT_TRUE(w.AutosaveScheduled());
  w.FlushAutosave();
  EXPECT_EQ(std::filesystem::last_write_time(w.AutosaveFile()), first);
  ASSERT_TRUE(WaitUntil([&] { return !w.AutosaveScheduled(); }, 3000));
  w.FlushAutosave();
  const TJigsawFile saved = ReadAutosave(w.AutosaveFile());
  int i = 0;
  for (const TJigsawArrayData& r : saved.Records) {
    EXPECT_EQ(std::get<0>(after[static_cast<std::size_t>(i)]), r.X) << i;
    EXPECT_EQ(std::get<3>(after[static_cast<std::size_t>(i)]), r.Joined) << i;
    ++i;
  }
}

// Nothing is kept while no game is in progress: the chooser before the first game, a start script
// that ends the program, a project without pictures.
TEST_F(AutosaveTest, NothingIsKeptWithoutAGameInProgress) {
  {
    auto project = MakeProject(2);
    const std::string file = SaveProject(*project);
    Script("TfrmChooseBitmap", [&](QDialog&) {
      if (TfrmMain* w = TfrmMain::Instance()) {
        QEvent change(QEvent::ActivationChange);
        QCoreApplication::sendEvent(w, &change);
        w->AutosaveNow();
      }
      return int(QDialog::Rejected);
    });
    TfrmMain& w = Open(file);
    EXPECT_FALSE(AutosaveExists()) << "chooser";
    // Closed without a picture: no game.
    if (!w.Application()->Board()) {
      w.AutosaveNow();
      EXPECT_FALSE(AutosaveExists()) << "no game";
    }
    Window.reset();
  }
  {
    auto project = MakeProject(1);
    project->StartScript().AddScript()->SetID(cmd::kExitNoConfirm);
    Open(SaveProject(*project, "script.prj"));
    const std::string autosave = Window->AutosaveFile();
    EXPECT_EQ(Terminations, 1);
    Window.reset();
    EXPECT_FALSE(std::filesystem::exists(autosave)) << "start script";
  }
  {
    auto project = MakeProject(0);
    Open(SaveProject(*project, "empty.prj"));
    Window->AutosaveNow();
    Window.reset();
    EXPECT_FALSE(std::filesystem::exists(FHomePath + "/.local/share/tessellon")) << "no pictures";
  }
}

// SIGTERM or SIGHUP: the handler only wakes the main thread, which keeps the game and ends the
// program through its normal end.
TEST_F(AutosaveTest, ASignalKeepsTheGameAndEndsTheProgram) {
  auto project = MakeProject(1);
  TfrmMain& w = Open(SaveProject(*project));
  w.Application()->SetGameTime(321);
  std::vector<int> received;
  {
    TQuitSignals watcher([&](int Signal) {
      received.push_back(Signal);
      if (TfrmMain* window = TfrmMain::Instance()) window->EndBySignal();
    });
    ASSERT_FALSE(watcher.Failed());
    std::raise(SIGHUP);
    std::raise(SIGTERM);
    ASSERT_TRUE(WaitUntil([&] { return received.size() == 2; }));
  }
  EXPECT_EQ(received, (std::vector<int>{SIGHUP, SIGTERM}));
  EXPECT_EQ(Terminations, 1);
  EXPECT_TRUE(w.Terminated());
  ASSERT_TRUE(std::filesystem::exists(w.AutosaveFile()));
  EXPECT_EQ(ReadAutosave(w.AutosaveFile()).GameTime, 321);
  // Gone with the watcher: the signals have their former action again.
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace tessellon::app::test

namespace tessellon::app::test {
namespace {

// The view is in the settings file on the disk once the autosave is, with the window still open
// (a kill now would keep it), and a later autosave replaces it there.
TEST_F(AutosaveTest, TheViewReachesTheDiskWithTheAutosave) {
  TfrmMain& w = Open(SaveProject(*TurningProject()));
  ShowWindow();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const std::string settings = TVnCustomConfig::RegistryFileName(AppConfig().AppName());
  ASSERT_FALSE(settings.empty());
  auto onDisk = [&] {
    TVnConfig read;
    read.LoadFromRegistry(AppConfig().AppName());
    return read.ReadString(AutosaveViewKey(w.ProjectHash()), "");
  };
  for (const TBoardView& want : {TBoardView{2, -100, -50}, TBoardView{1.25, -30, -20}}) {
    Board().SetView(want);
    const std::string text = Board().View().ToText();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    LoseFocus();
    ASSERT_FALSE(HasFatalFailure());
    w.FlushAutosave();
    ASSERT_TRUE(std::filesystem::exists(w.AutosaveFile()));
    EXPECT_EQ(onDisk(), text);
  }
}

}  // namespace
}  // namespace tessellon::app::test
