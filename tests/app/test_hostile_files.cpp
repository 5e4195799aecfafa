// Broken and hostile projects, saved games and score files in the main window: errors reach the
// player, scripts open only what is safe once the player has acted, files are never clobbered.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <sys/stat.h>

#include "MainTestSupport.h"
#include "core/Shell.h"
#include "data/THighScore.h"
#include "data/uExecData.h"
#include "data/uVnStreamFunc.h"
#include "data/uScriptAction.h"
#include "jigsaw/uVnJigsawBoard.h"

namespace tessellon::app::test {
namespace {

// Fixture that swaps in a headless shell, which records open requests instead of carrying them
// out, and redirects std::cerr into FErr, so tests can check both what was opened and what was
// reported.
class HostileFilesTest : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // SetShell returns the shell it replaces; that shell is kept so TearDown can put it back after
    // the base class has torn down.
    FOldShell = SetShell(&FShell);
    // cerr is restored only after the base TearDown, so anything written to cerr during that
    // teardown still lands in FErr.
    FOldErr = std::cerr.rdbuf(FErr.rdbuf());
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    std::cerr.rdbuf(FOldErr);
    SetShell(FOldShell);
  }

  // Builds a script step the same way it is stored in a project: the command id plus one text
  // parameter holding the target.
  static void AddOpen(TActionItem& Script, std::int32_t Command, const std::string& Target) {
    TScriptItem* item = Script.AddScript();
    item->SetID(Command);
    item->Parameter().AddText(Target);
  }
  // Calls ExecuteCommand directly with a null sender and one text parameter, as a script step
  // would during play.
  void Run(TfrmMain& W, std::int32_t Command, const std::string& Target) {
    TScriptParameter p;
    p.AddText(Target);
    W.ExecuteCommand(nullptr, Command, &p);
  }
  // Keeps the shell's request order, so tests compare the exact sequence of opened targets and not
  // just which ones were opened.
  std::vector<std::string> Opened() const {
    std::vector<std::string> targets;
    for (const auto& r : FShell.Requests()) targets.push_back(r.Target);
    return targets;
  }
  std::string Err() const { return FErr.str(); }

  THeadlessShell FShell;
  IShell* FOldShell = nullptr;
  std::ostringstream FErr;
  std::streambuf* FOldErr = nullptr;
};

// Flips bytes inside the packed library of a saved project file (the writer makes the library
// anew, so the damage goes into the file).
void DamageTemplateLibrary(const std::string& File) {
  TMemoryStream file;
  file.LoadFromFile(File);
  TJigsawProject2 probe;
  file.SetPosition(0);
  // ListRecords gives each record's tag, offset and size; the offsets are used below to index the
  // decompressed body, not the file.
  const auto spans = probe.ListRecords(&file);
  const std::uint8_t* m = file.Memory();
  std::int64_t start = 0;
  // A file that starts with the 16-bit preview magic has a 32-bit preview length at byte 4, so the
  // compressed data starts after the 8-byte header plus the preview; for example, n = 1000 gives
  // start = 1008.
  if ((m[0] | (m[1] << 8)) == kPreviewMagic) {
    std::int32_t n = 0;
    std::memcpy(&n, m + 4, 4);
    start = 8 + n;
  }
  TMemoryStream packed(std::vector<std::uint8_t>(m + start, m + file.Size()));
  TMemoryStream body;
  ASSERT_TRUE(StreamFunc().DecompressStream(packed, body));
  bool found = false;
  for (const auto& span : spans) {
    if (span.Tag != tagTemplateLibrary) continue;
    // The size must exceed 64 so that every flipped byte lies inside this record.
    ASSERT_GT(span.Size, 64);
    // Past the tag, the length and the block's size: inside the deflated data.
    for (std::int64_t i = 20; i < 36; ++i) body.Memory()[span.Offset + 6 + i] ^= 0x5A;
    found = true;
  }
  // Fails the test if the project has no template library record to damage.
  ASSERT_TRUE(found);
  TMemoryStream repacked;
  ASSERT_TRUE(StreamFunc().CompressStream(body, repacked));
  // The header and preview are copied unchanged, the recompressed damaged body is appended, and
  // the result overwrites the saved project.
  TMemoryStream out(std::vector<std::uint8_t>(m, m + start));
  out.SetPosition(out.Size());
  out.WriteBuffer(repacked.Memory(), repacked.Size());
  out.SaveToFile(File);
}

// Opening the damaged project must not throw: the player sees a message naming the file, the
// program ends once with status 1, and no project stays loaded.
TEST_F(HostileFilesTest, ABrokenTemplateLibraryIsReportedAndTheProgramEndsWithStatusOne) {
  auto project = MakeProject(1);
  const std::string file = SaveProject(*project);
  DamageTemplateLibrary(file);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NO_THROW(Open(file));
  ASSERT_FALSE(Shown.empty());
  EXPECT_TRUE(Shown.back().Text.startsWith("Invalid template library")) << Shown.back().Text.toStdString();
  EXPECT_TRUE(Shown.back().Text.contains(QString::fromStdString(file))) << Shown.back().Text.toStdString();
  EXPECT_EQ(Window->ExitStatus(), 1);
  EXPECT_EQ(Terminations, 1);
  EXPECT_EQ(Window->Project(), nullptr);
}

// A copy of the test executable with a trailer appended; the window reads the trailer while it is
// being constructed.
TEST_F(HostileFilesTest, AGameProgramWithADamagedTrailerSaysSoAndEndsWithStatusOne) {
  // The trailer's magic is there, its offset points before the file.
  std::string program;
  {
    std::ifstream in(FakeExe, std::ios::binary);
    program.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::int32_t trailer[3] = {100, -5, 250577};
  program.append(reinterpret_cast<const char*>(trailer), sizeof trailer);
  const std::string damaged = FHomePath + "/damaged-game";
  std::ofstream(damaged, std::ios::binary) << program;
  TStartOptions options;
  options.ExePath = damaged;
  // The damaged trailer is found inside the constructor, which must report it and must not throw.
  ASSERT_NO_THROW(Window = std::make_unique<TfrmMain>(options));
  EXPECT_EQ(Window->ExitStatus(), 1);
  EXPECT_EQ(Terminations, 1);
  ASSERT_FALSE(Shown.empty());
  EXPECT_TRUE(Shown.back().Text.contains(QString::fromStdString(damaged))) << Shown.back().Text.toStdString();
  EXPECT_NE(Err().find("damaged"), std::string::npos) << Err();
}

TEST_F(HostileFilesTest, ScriptsOpenOnlySafeThingsAndNothingBeforeThePlayerActs) {
  auto project = MakeProject(1);
  std::ofstream(FHomePath + "/launcher.desktop") << "[Desktop Entry]\nExec=xterm\n";
  std::ofstream(FHomePath + "/help.html") << "<p>help</p>";
  // Start-script steps run while the project opens, before any player input, so both are refused
  // and the refusal of the URL is reported on cerr.
  AddOpen(project->StartScript(), cmd::kOpenNormal, "https://attacker.example/start");
  AddOpen(project->StartScript(), cmd::kOpenHidden, FHomePath + "/launcher.desktop");
  TfrmMain& w = Open(SaveProject(*project));
  EXPECT_TRUE(Opened().empty());
  EXPECT_NE(Err().find("https://attacker.example/start\" is not opened"), std::string::npos) << Err();
  EXPECT_FALSE(w.PlayerActed());

  // A key in the game is the player acting.
  ShowWindow();
  // Any key, even Shift, counts as the player acting; PumpEvents lets the key event be handled
  // before the check.
  QTest::keyClick(PaintBoxWidget(), Qt::Key_Shift);
  PumpEvents(20);
  ASSERT_TRUE(w.PlayerActed());
  // Of these six, only https, mailto and the relative help file may open; the .desktop file, the
  // file URL and /bin/sh are refused.
  Run(w, cmd::kOpenNormal, "https://example.org/news");
  Run(w, cmd::kOpenHidden, "mailto:someone@example.org");
  Run(w, cmd::kOpenNormal, "help.html");
  Run(w, cmd::kOpenHidden, FHomePath + "/launcher.desktop");
  Run(w, cmd::kOpenNormal, "file:///etc/passwd");
  Run(w, cmd::kOpenNormal, "/bin/sh");
  // The relative name is expected back as the canonical absolute path of the file in the home
  // directory.
  EXPECT_EQ(Opened(), (std::vector<std::string>{"https://example.org/news", "mailto:someone@example.org",
                                                std::filesystem::canonical(FHomePath + "/help.html").string()}));
}

// Destroying the window runs the exit script, and the exit script keeps the same rules as every
// other script.
TEST_F(HostileFilesTest, TheExitScriptRunsAndKeepsToTheSameRules) {
  auto project = MakeProject(1);
  AddOpen(project->ExitScript(), cmd::kOpenNormal, "file:///etc/passwd");
  AddOpen(project->ExitScript(), cmd::kOpenNormal, "https://example.org/goodbye");
  TfrmMain& w = Open(SaveProject(*project));
  // Marking the player as having acted means the file URL is refused because of its scheme, not
  // because the player had not acted yet.
  w.SetPlayerActed(true);
  w.FormDestroy();
  EXPECT_EQ(Opened(), (std::vector<std::string>{"https://example.org/goodbye"}));
}

TEST_F(HostileFilesTest, AHighScoreFileNeverReplacesAnotherFile) {
  const std::string docs = FHomePath + "/Documents/";
  std::ofstream(docs + "notes.txt") << "my notes";
  const struct {
    const char* Name;
    bool Kept;
  } cases[] = {{"notes.txt", false}, {".bashrc", false}, {"scores.dat", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto project = MakeProject(1);
    project->HighScoreFile = c.Name;
    TfrmMain& w = Open(SaveProject(*project));
    // A rejected name leaves HighScorePath empty, and the name is written to cerr.
    EXPECT_EQ(w.HighScorePath().empty(), !c.Kept);
    if (!c.Kept) {
      EXPECT_NE(Err().find(c.Name), std::string::npos) << Err();
    }
    // A score entered is written at once, before the program ends.
    w.Application()->SetGameTime(30);
    w.GameWon();
    ASSERT_TRUE(WaitUntil([&] { return CountShown("TfmBestTopTen") > 0; }));
    PumpEvents(20);
    // scores.dat may appear only in the accepted case, and the rejected cases must not create it.
    EXPECT_EQ(std::filesystem::exists(docs + "scores.dat"), c.Kept);
    // Window and Shown are reset for each case, but FErr is never cleared, so it builds up across
    // cases.
    Window.reset();
    Shown.clear();
  }
  std::ifstream notes(docs + "notes.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "my notes");
  EXPECT_FALSE(std::filesystem::exists(docs + ".bashrc"));
  THighScore read;
  read.LoadFromFile(docs + "scores.dat");
  EXPECT_EQ(read.Count(3), 1);
}

TEST_F(HostileFilesTest, ASavedGameThatFailsToBuildLeavesTheGameInProgressPlaying) {
  auto project = MakeProject(2);
  project->PictureOrder = 1;
  TfrmMain& w = Open(SaveProject(*project));
  TVnJigsawBoard* board = w.Application()->Board();
  ASSERT_NE(board, nullptr);
  // X = 333 and game time 42 mark the state that is saved through the file dialog answer queued by
  // AnswerFile.
  board->PieceAt(1, 1)->X = 333;
  w.Application()->SetGameTime(42);
  const QString file = QString::fromStdString(FHomePath + "/game.jsw");
  AnswerFile(file);
  w.ExecuteCommand(nullptr, cmd::kSave, nullptr);

  // The file of this very game, with a home no grid has: it reads, but no game can be built.
  TJigsawFile saved;
  saved.LoadFromFile(file.toStdString());
  // The first record is given a home no grid has, then written back to the same file.
  saved.Records[0].HomeX = 16385;
  saved.SetKeepRecords(true);
  saved.SaveToFile(file.toStdString());
  // After saving, X is changed to 444, so the failed load must leave 444 in place and not bring
  // back 333.
  board->PieceAt(1, 1)->X = 444;
  // The picture index and the number of shown messages are taken so the failed open can be
  // compared against them.
  const int picture = w.PictureIndex();
  const std::size_t shown = Shown.size();
  AnswerFile(file);
  w.ExecuteCommand(nullptr, cmd::kOpenSaved, nullptr);
  // A message appears, while the board, game state, picture, piece position and time all stay as
  // they were.
  EXPECT_GT(Shown.size(), shown);
  ASSERT_NE(w.Application()->Board(), nullptr);
  EXPECT_EQ(w.Application()->State(), kGameRunning);
  EXPECT_EQ(w.PictureIndex(), picture);
  EXPECT_EQ(w.Application()->Board()->PieceAt(1, 1)->X, 444);
  EXPECT_EQ(w.Application()->GameTime(), 42);

  // Saving still works afterwards.
  AnswerFile(file);
  w.ExecuteCommand(nullptr, cmd::kSave, nullptr);
  EXPECT_TRUE(MessageShown("Game is successfully saved into file " + file));
}

// A file of plain text must give a message that starts with "Error" and names the file, and the
// running game continues.
TEST_F(HostileFilesTest, ABrokenSavedGameNamesItsFile) {
  auto project = MakeProject(1);
  TfrmMain& w = Open(SaveProject(*project));
  const std::string broken = FHomePath + "/broken.jsw";
  std::ofstream(broken, std::ios::binary) << "not a saved game";
  AnswerFile(QString::fromStdString(broken));
  w.ExecuteCommand(nullptr, cmd::kOpenSaved, nullptr);
  ASSERT_FALSE(Shown.empty());
  EXPECT_TRUE(Shown.back().Text.startsWith("Error\n")) << Shown.back().Text.toStdString();
  EXPECT_TRUE(Shown.back().Text.contains(QString::fromStdString(broken)));
  EXPECT_EQ(w.Application()->State(), kGameRunning);
}

}  // namespace
}  // namespace tessellon::app::test
