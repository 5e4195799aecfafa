// The headless side of the autosave: the file's name and folder, when joins save, what the continue
// question reads from a file, and the background writer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "data/uAppendedGame.h"
#include "data/uAutosave.h"
#include "data/uExecTrailer.h"
#include "data/uExecData.h"
#include "support/TempDir.h"

using namespace tessellon;
using testsupport::TTempDir;

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& File, const std::vector<std::uint8_t>& Bytes) {
  std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()),
                                              static_cast<std::streamsize>(Bytes.size()));
}

// Sets or clears environment variables for one scope and puts back what was there.
class TEnvScope {
public:
  void Set(const char* Name, const char* Value) {
    const char* old = std::getenv(Name);
    FSaved.push_back({Name, old ? std::optional<std::string>(old) : std::nullopt});
    if (Value) ::setenv(Name, Value, 1);
    else ::unsetenv(Name);
  }
  ~TEnvScope() {
    for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
};

// A 4 x 3 game of the given picture.
TJigsawFile MakeGame(std::int32_t PictureID, std::int32_t Columns = 4, std::int32_t Rows = 3) {
  TJigsawFile file;
  file.Columns = Columns;
  file.Rows = Rows;
  file.VersionStamp = 3.0f;
  file.GameTime = 3725;
  file.ExeName = "/usr/games/tessellon";
  file.PictureID = PictureID;
  file.Difficulty = 2;
  file.CheatCount = 1;
  file.Records.resize(static_cast<std::size_t>(Columns * Rows));
  for (std::size_t i = 0; i < file.Records.size(); ++i) {
    file.Records[i].X = static_cast<std::int32_t>(10 * i);
    file.Records[i].Rotation = static_cast<std::uint8_t>(i % 4);
    file.Records[i].Joined = static_cast<std::uint8_t>(i % 2);
  }
  file.SetKeepRecords(true);
  return file;
}

// Two puzzle pictures and a wallpaper.
struct TProjectFixture {
  TJigsawProject2 Project;
  std::int32_t First = 0, Second = 0, Wallpaper = 0;
  TProjectFixture() {
    TBMPData& a = Project.AddPicture(0);
    a.Name = "Harbour";
    TBMPData& b = Project.AddPicture(0);
    b.Name = "Caf\xe9 at night";  // Windows-1252, as projects hold it
    TBMPData& w = Project.AddPicture(1);
    w.Name = "Wallpaper";
    First = a.ID;
    Second = b.ID;
    Wallpaper = w.ID;
  }
};

// --- Names and places ------------------------------------------------------------------------------

TEST(AutosaveName, IsTheHashOfTheProjectsBytes) {
  // The published FNV-1a 64 values.
  EXPECT_EQ(Fnv1a64("", 0), 0xCBF29CE484222325ull);
  EXPECT_EQ(Fnv1a64("a", 1), 0xAF63DC4C8601EC8Cull);
  EXPECT_EQ(Fnv1a64("foobar", 6), 0x85944171F73967E8ull);
  // Hashed in pieces (a project read from a file in chunks, then its extra pictures) it is the same.
  EXPECT_EQ(Fnv1a64("bar", 3, Fnv1a64("foo", 3)), Fnv1a64("foobar", 6));

  const std::vector<std::uint8_t> one(5000, 7);
  std::vector<std::uint8_t> other = one;
  other[4321] = 8;
  const std::string a = AutosaveFileName(Fnv1a64(one.data(), one.size()));
  EXPECT_EQ(a, AutosaveFileName(Fnv1a64(one.data(), one.size())));
  EXPECT_NE(a, AutosaveFileName(Fnv1a64(other.data(), other.size())));
  EXPECT_EQ(AutosaveFileName(0x0123456789ABCDEFull), "autosave-0123456789abcdef.jsw");
  EXPECT_EQ(AutosaveFileName(1), "autosave-0000000000000001.jsw");
}

// A game appended to a program is named by its project's bytes, as the same project given as a
// file is: two programs carrying different games keep two autosaves.
TEST(AutosaveName, AppendedGameIsNamedByItsProject) {
  TTempDir dir;
  WriteAll(dir / "program", std::vector<std::uint8_t>(300, 0x90));
  std::vector<std::uint64_t> hashes;
  for (const char* name : {"Harbour", "Lighthouse"}) {
    TJigsawProject2 source;
    source.Title = name;
    TMemoryStream project, block;
    source.SaveToStream(project);
    project.SetPosition(0);
    const std::string exe = dir / name;
    ASSERT_TRUE(WriteExecutable(dir / "program", exe, project, block));
    const TAppendedGame game = ReadAppendedGame(exe);
    ASSERT_FALSE(game.Error);
    ASSERT_TRUE(game.Found);
    ASSERT_TRUE(game.Project);
    EXPECT_EQ(game.Project->Title, name);
    EXPECT_EQ(game.ProjectHash, Fnv1a64(project.Memory(), static_cast<std::size_t>(project.Size())));
    hashes.push_back(game.ProjectHash);
  }
  EXPECT_NE(hashes[0], hashes[1]);
  // A program without a game has none, and says so without an error.
  const TAppendedGame none = ReadAppendedGame(dir / "program");
  EXPECT_FALSE(none.Found);
  EXPECT_FALSE(none.Error);
}

TEST(AutosaveName, FolderFollowsTheDataHomeRules) {
  const struct {
    const char* DataHome;
    const char* Home;
    std::string Folder;
  } cases[] = {
      {"/data/me", "/home/me", "/data/me/tessellon"},
      {nullptr, "/home/me", "/home/me/.local/share/tessellon"},
      {"", "/home/me", "/home/me/.local/share/tessellon"},
      // A relative data home is to be ignored.
      {"share", "/home/me", "/home/me/.local/share/tessellon"},
      {nullptr, nullptr, ""},
      {nullptr, "relative", ""},
  };
  for (const auto& c : cases) {
    TEnvScope env;
    env.Set("XDG_DATA_HOME", c.DataHome);
    env.Set("HOME", c.Home);
    SCOPED_TRACE(std::string(c.DataHome ? c.DataHome : "(unset)") + " " + (c.Home ? c.Home : "(unset)"));
    EXPECT_EQ(AutosaveFolder(), c.Folder);
    EXPECT_EQ(AutosavePath(1), c.Folder.empty() ? "" : c.Folder + "/autosave-0000000000000001.jsw");
  }
  EXPECT_EQ(AutosavePath(2, "/x"), "/x/autosave-0000000000000002.jsw");
}

TEST(AutosaveInterval, ComesFromTheEnvironmentWhenItMakesSense) {
  const struct {
    const char* Value;
    std::int64_t Interval;
  } cases[] = {
      {nullptr, 10000}, {"", 10000}, {"250", 250}, {"0", 0}, {"86400000", 86400000},
      {"86400001", 10000}, {"-5", 10000}, {"12x", 10000}, {"ten", 10000}, {"99999999999999999999", 10000},
  };
  for (const auto& c : cases) {
    TEnvScope env;
    env.Set("TESSELLON_AUTOSAVE_INTERVAL_MS", c.Value);
    EXPECT_EQ(AutosaveIntervalMs(), c.Interval) << (c.Value ? c.Value : "(unset)");
  }
}

// --- When joins save -------------------------------------------------------------------------------

TEST(AutosaveThrottle, OneSaveAtMostPerIntervalAndNoJoinLost) {
  TAutosaveThrottle t(10000);
  // The first join of a game saves at once.
  auto d = t.Joined(1000);
  EXPECT_TRUE(d.SaveNow);
  t.Saved(1000);
  // Inside the interval: one save at its end...
  d = t.Joined(4000);
  EXPECT_FALSE(d.SaveNow);
  EXPECT_TRUE(d.Schedule);
  EXPECT_EQ(d.DueAt, 11000);
  EXPECT_TRUE(t.Pending());
  // ...and further joins add nothing to it.
  d = t.Joined(9000);
  EXPECT_FALSE(d.SaveNow);
  EXPECT_FALSE(d.Schedule);
  EXPECT_EQ(d.DueAt, 11000);
  t.Saved(11000);
  EXPECT_FALSE(t.Pending());
  // A join an interval after the last save saves at once.
  EXPECT_TRUE(t.Joined(21000).SaveNow);
  t.Saved(21000);
  // A save for another reason (focus lost) starts a new interval and settles a pending one.
  d = t.Joined(22000);
  EXPECT_TRUE(d.Schedule);
  t.Saved(23000);
  EXPECT_FALSE(t.Pending());
  d = t.Joined(24000);
  EXPECT_TRUE(d.Schedule);
  EXPECT_EQ(d.DueAt, 33000);
  // A new game's first join saves at once again.
  t.Reset();
  EXPECT_FALSE(t.Pending());
  EXPECT_TRUE(t.Joined(24001).SaveNow);
}

TEST(AutosaveThrottle, IntervalZeroSavesEveryJoin) {
  TAutosaveThrottle t(0);
  for (std::int64_t now : {5, 5, 6, 100}) {
    EXPECT_TRUE(t.Joined(now).SaveNow) << now;
    t.Saved(now);
  }
}

// --- What the continue question reads ------------------------------------------------------------

TEST(AutosaveSummary, NamesThePicturePiecesAndTime) {
  TTempDir dir;
  TProjectFixture f;
  TJigsawFile game = MakeGame(f.Second);
  game.SaveToFile(dir / "a.jsw");
  TJigsawFile loaded;
  const TAutosaveSummary s = ReadAutosaveSummary(dir / "a.jsw", f.Project, &loaded);
  EXPECT_EQ(s.PictureName, "Caf\xe9 at night");
  EXPECT_EQ(s.PictureIndex, 1);
  EXPECT_EQ(s.Pieces, 12);
  EXPECT_EQ(s.GameTime, 3725);
  EXPECT_EQ(loaded.Records, game.Records);
  EXPECT_EQ(loaded.CheatCount, 1);
}

TEST(AutosaveSummary, DamagedOrForeignFilesAreClearErrors) {
  TTempDir dir;
  TProjectFixture f;
  TJigsawFile good = MakeGame(f.First);
  const std::vector<std::uint8_t> bytes = SavedGameBytes(good);
  const auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n); };
  auto bigGrid = bytes;
  bigGrid[8] = 0xFF;  // Columns: far more records than the file holds
  bigGrid[9] = 0xFF;
  TJigsawFile empty = MakeGame(f.First, 0, 0);
  TJigsawFile foreign = MakeGame(f.First + 1000);
  TJigsawFile wallpaper = MakeGame(f.Wallpaper);
  const struct {
    const char* Case;
    std::vector<std::uint8_t> Bytes;
    const char* Message;
  } cases[] = {
      {"empty file", {}, "damaged"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "damaged"},
      {"header only", cut(20), "damaged"},
      {"cut in the records", cut(bytes.size() - 17), "damaged"},
      {"grid beyond the file", bigGrid, "damaged"},
      {"no pieces", SavedGameBytes(empty), "no pieces"},
      {"another game's picture", SavedGameBytes(foreign), "not in this game"},
      {"a wallpaper's identifier", SavedGameBytes(wallpaper), "not in this game"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const std::string file = dir / "bad.jsw";
    WriteAll(file, c.Bytes);
    try {
      ReadAutosaveSummary(file, f.Project);
      ADD_FAILURE() << "read without an error";
    } catch (const EJigsawFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ReadAutosaveSummary(dir / "missing.jsw", f.Project), EJigsawFileError);
}

TEST(AutosaveBytes, AreWhatSaveGameWrites) {
  TTempDir dir;
  TJigsawFile game = MakeGame(7);
  game.SaveToFile(dir / "saved.jsw");
  EXPECT_EQ(SavedGameBytes(game), ReadAll(dir / "saved.jsw"));
}

// --- The writer ------------------------------------------------------------------------------------

TEST(AutosaveWriter, WritesAndRemovesInTheOrderAsked) {
  TTempDir dir;
  const std::string file = dir / "sub/folder/autosave-1.jsw";
  TAutosaveWriter writer;
  std::vector<std::string> errors;
  writer.OnError = [&](const std::string& Message) { errors.push_back(Message); };
  // The folder is made with the first write.
  writer.Write(file, {1, 2, 3});
  writer.Wait();
  EXPECT_EQ(ReadAll(file), (std::vector<std::uint8_t>{1, 2, 3}));
  // A removal after writes wins, however the worker's turns fall.
  for (int round = 0; round < 50; ++round) {
    writer.Write(file, {4});
    writer.Write(file, {5, 6});
    writer.Remove(file);
    if (round % 2) writer.Write(file, {9});
    writer.Wait();
    EXPECT_EQ(std::filesystem::exists(file), round % 2 == 1) << round;
  }
  writer.Remove(dir / "never-written.jsw");
  writer.Wait();
  EXPECT_TRUE(errors.empty()) << errors.front();
  // Only the files themselves: no temporary file is left beside them.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "sub/folder")) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(AutosaveWriter, AFolderThatCannotBeWrittenIsReportedOnceUntilASaveWorks) {
  TTempDir dir;
  WriteAll(dir / "plain-file", {0});
  TAutosaveWriter writer;
  std::vector<std::string> errors;
  writer.OnError = [&](const std::string& Message) { errors.push_back(Message); };
  for (int i = 0; i < 3; ++i) {
    writer.Write(dir / "plain-file/autosave.jsw", {1});
    writer.Wait();
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("could not be saved"), std::string::npos) << errors[0];
  writer.Write(dir / "autosave.jsw", {1});
  writer.Write(dir / "plain-file/autosave.jsw", {1});
  writer.Wait();
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(writer.Done(), 5u);
}

TEST(AutosaveWriter, FinishesWhatIsQueuedWhenItGoes) {
  TTempDir dir;
  {
    TAutosaveWriter writer;
    for (int i = 0; i < 20; ++i) writer.Write(dir / ("f" + std::to_string(i)), {static_cast<std::uint8_t>(i)});
  }
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(ReadAll(dir / ("f" + std::to_string(i))), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(i)}));
  // One that never wrote has no thread to stop.
  TAutosaveWriter idle;
  idle.Wait();
}

TEST(AutosaveTemps, OnlyOldLeftoversOfThisFileGo) {
  TTempDir dir;
  const std::string file = dir / "autosave-00000000000000aa.jsw";
  const auto make = [](const std::string& Name, int AgeSeconds) {
    WriteAll(Name, {1});
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(AgeSeconds);
    std::filesystem::last_write_time(Name, when);
  };
  make(file, 600);
  make(file + ".Ab12Cd", 600);     // a killed save: goes
  make(file + ".Zz99Yy", 5);       // maybe a save running now: stays
  make(file + ".toolong1", 600);   // not one of ours
  make(dir / "autosave-00000000000000bb.jsw.Ab12Cd", 600);  // another game's
  std::filesystem::create_directory(file + ".Dir123");
  EXPECT_EQ(RemoveStaleAutosaveTemps(file), 1);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(file + ".Ab12Cd"));
  EXPECT_TRUE(std::filesystem::exists(file + ".Zz99Yy"));
  EXPECT_TRUE(std::filesystem::exists(file + ".toolong1"));
  EXPECT_TRUE(std::filesystem::exists(dir / "autosave-00000000000000bb.jsw.Ab12Cd"));
  EXPECT_TRUE(std::filesystem::is_directory(file + ".Dir123"));
  EXPECT_EQ(RemoveStaleAutosaveTemps(dir / "missing-folder/autosave.jsw"), 0);
}

}  // namespace
