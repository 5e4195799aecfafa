/*
 * Tests the high-score table: how it writes and reads its HGSC stream, how it orders and looks up
 * entries, which times qualify, and how it saves and reads files. Each fixture is built with
 * ByteWriter: the magic, then sections of code, size and count, each followed by a counted name, a
 * time and a level per entry, then the end code 4320. Fixtures are compared byte for byte with
 * what SaveToStream writes. Loads go through a memory stream, and file tests work inside a
 * temporary folder made for each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "data/THighScore.h"
#include "FilesTestSupport.h"

using namespace tessellon;
using filestest::ByteWriter;
using filestest::Bytes;
using filestest::StreamOf;

namespace {

Bytes SaveBytes(THighScore& h) {
  TMemoryStream out;
  h.SaveToStream(&out);
  return out.Bytes();
}

// Feeds the bytes to LoadFromStream through a memory stream; any exception from the load reaches
// the test unchanged.
void Load(THighScore& h, const Bytes& b) {
  TMemoryStream in = StreamOf(b);
  h.LoadFromStream(&in);
}

// Shorthand entry; the level defaults to 0, the first level (Easy).
THighScoreData E(const std::string& Name, std::int32_t Time, std::uint8_t Level = 0) { return {Name, Time, Level}; }

// Names of one level in table order, read through Count and Entry.
std::vector<std::string> Names(const THighScore& h, std::int32_t Level) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < h.Count(Level); ++i) names.push_back(h.Entry(Level, i).Name);
  return names;
}

// One section: code, size, count, entries.
ByteWriter& Section(ByteWriter& w, std::uint16_t Code, const std::vector<THighScoreData>& Entries) {
  // The size counts the 4-byte entry count plus, per entry, a 4-byte length, the name, a 4-byte
  // time and a 1-byte level: for one entry "Ann" that is 4 + 3 + 9 = 16, the size expected in the
  // first test.
  std::int32_t size = 4;
  for (const auto& e : Entries) size += std::int32_t(e.Name.size()) + 9;
  w.U16(Code).I32(size).I32(std::int32_t(Entries.size()));
  for (const auto& e : Entries) w.Counted(e.Name).I32(e.Time).U8(e.Level);
  return w;
}

}  // namespace

TEST(HighScore, WritesTheDocumentedBytes) {
  THighScore h;
  // An empty table is the magic followed by the end code 4320 (0x10E0, low byte first); no section
  // is written for an empty level.
  EXPECT_EQ(SaveBytes(h), (Bytes{'H', 'G', 'S', 'C', 0xE0, 0x10}));

  h.Add(E("Ann", 75));
  // One entry at level 0 gives a single section 4321 with a count of 1.
  EXPECT_EQ(SaveBytes(h), ByteWriter().Chars("HGSC").U16(4321).I32(16).I32(1).I32(3).Chars("Ann").I32(75).U8(0).U16(4320).Get());

  // Levels go in the order Easy, Normal, Hard, Very Easy, whatever order they were filled in.
  THighScore all;
  all.Add(E("v", 9, 3));
  all.Add(E("h", 8, 2));
  all.Add(E("n", 7, 1));
  all.Add(E("e", 6, 0));
  all.Add(E("ee", 5, 0));
  ByteWriter w;
  w.Chars("HGSC");
  // Within level 0, ee (time 5) comes before e (time 6) although it was added later, because
  // entries are kept sorted by time.
  Section(w, 4321, {E("ee", 5, 0), E("e", 6, 0)});
  Section(w, 4322, {E("n", 7, 1)});
  Section(w, 4323, {E("h", 8, 2)});
  Section(w, 4324, {E("v", 9, 3)});
  w.U16(4320);
  EXPECT_EQ(SaveBytes(all), w.Get());

  // Read into a fresh table and written again: the same bytes.
  THighScore back;
  Load(back, w.Get());
  EXPECT_EQ(SaveBytes(back), w.Get());
}

TEST(HighScore, AddKeepsTimesAscendingAndEqualTimesInArrivalOrder) {
  THighScore h;
  EXPECT_FALSE(h.Modified());
  // sixty-b ties sixty-a and goes after it, and ninety, added first, ends up last.
  h.Add(E("ninety", 90));
  h.Add(E("sixty-a", 60));
  h.Add(E("sixty-b", 60));
  EXPECT_TRUE(h.Modified());
  EXPECT_EQ(Names(h, 0), (std::vector<std::string>{"sixty-a", "sixty-b", "ninety"}));
  EXPECT_EQ(h.Count(1), 0);

  // Nothing is cut off.
  for (int i = 0; i < 20; ++i) h.Add(E("x", 100 + i));
  // 3 + 20 = 23 entries: Add keeps every entry, with no cap at ten.
  EXPECT_EQ(h.Count(0), 23);

  // Level 4 is past the four known levels, so Add throws EHighScoreError.
  EXPECT_THROW(h.Add(E("bad", 1, 4)), EHighScoreError);
}

TEST(HighScore, EntriesOutsideTheListAreEmpty) {
  THighScore h;
  h.Add(E("a", 10, 2));
  EXPECT_EQ(h.Entry(2, 0), E("a", 10, 2));
  // Each of these returns an entry with an empty name and time -1: a place past the end, a
  // negative place, an empty level, a level above 3 and a level below 0.
  for (const auto& [level, pos] : std::vector<std::pair<int, int>>{{2, 1}, {2, -1}, {0, 0}, {7, 0}, {-1, 0}}) {
    const THighScoreData e = h.Entry(level, pos);
    EXPECT_EQ(e.Name, "");
    EXPECT_EQ(e.Time, -1);
  }
}

TEST(HighScore, QualificationLooksAtTheFirstTenPlaces) {
  auto table = [](int Count) {
    THighScore h;
    // Times are 100 + 10 * i, so with ten entries the tenth place holds 190, and an eleventh entry
    // holds 200.
    for (int i = 0; i < Count; ++i) h.Add(E("p", 100 + 10 * i, 1));  // 100, 110, ...
    return h;
  };
  struct Case {
    int entries;
    std::int32_t time;
    bool qualifies;
    std::int32_t position;
  };
  // For example, 105 falls after 100 and before 110, so it takes place 1; 189 beats the tenth
  // (190) and takes place 9.
  const Case cases[] = {
      {0, 5000, true, 0},
      {9, 5000, true, 9},   // fewer than ten: any time has a place
      {9, 105, true, 1},
      {10, 190, false, -1},  // equal to the tenth
      {10, 189, true, 9},
      {10, 100, true, 1},   // equal to the first goes after it
      {10, 99, true, 0},
      {11, 195, false, -1},  // the eleventh (200) is not looked at
      {11, 189, true, 9},
  };
  for (const Case& c : cases) {
    const THighScore h = table(c.entries);
    // Starting pos at 1234 shows that IsHighScore writes the place in every case, including -1
    // when the time does not qualify.
    std::int32_t pos = 1234;
    EXPECT_EQ(h.IsHighScore(1, c.time, pos), c.qualifies) << c.entries << " entries, time " << c.time;
    EXPECT_EQ(pos, c.position) << c.entries << " entries, time " << c.time;
  }

  // An empty place (-1) inside the first ten is free; an unknown level has ten empty places.
  THighScore h;
  ByteWriter w;
  w.Chars("HGSC");
  // The gap entry at index 2 has time -1, so a time of 1000, slower than a, b and c, still takes
  // index 2.
  Section(w, 4321, {E("a", 1), E("b", 2), E("gap", -1), E("c", 3)});
  w.U16(4320);
  Load(h, w.Get());
  std::int32_t pos = 0;
  EXPECT_TRUE(h.IsHighScore(0, 1000, pos));
  EXPECT_EQ(pos, 2);
  // Level 9 has no list, so the first place is free.
  EXPECT_TRUE(h.IsHighScore(9, 1000, pos));
  EXPECT_EQ(pos, 0);
}

TEST(HighScore, LoadingFillsEachLevelFromItsOwnSection) {
  THighScore h;
  // Levels 1 and 3 are filled first. This shows that a section replaces its level (level 1 loses
  // stale) and that a level without a section keeps its entries (level 3 keeps kept).
  h.Add(E("stale", 1, 1));
  h.Add(E("kept", 1, 3));
  ByteWriter w;
  w.Chars("HGSC");
  Section(w, 4323, {E("hard", 30, 2)});
  Section(w, 0x7777, {E("from a newer program", 1, 0)});  // unknown sections are skipped
  Section(w, 4322, {E("n2", 50, 1), E("n1", 20, 1)});   // kept in file order
  Section(w, 4321, {});
  w.U16(4320);
  // Bytes after the end code are never read.
  w.Chars("anything after the end");
  Load(h, w.Get());
  // A successful load clears the modified flag that Add set.
  EXPECT_FALSE(h.Modified());
  EXPECT_EQ(Names(h, 0), std::vector<std::string>{});
  EXPECT_EQ(Names(h, 1), (std::vector<std::string>{"n2", "n1"}));
  EXPECT_EQ(Names(h, 2), std::vector<std::string>{"hard"});
  EXPECT_EQ(Names(h, 3), std::vector<std::string>{"kept"});  // no section: left as it was
}

TEST(HighScore, BadFilesNeverCrash) {
  // Not a high-score file: nothing changes, no error.
  for (const Bytes& b : {Bytes{}, Bytes{'H', 'G', 'S'}, ByteWriter().Chars("HGSX").U16(4320).Get()}) {
    THighScore h;
    h.Add(E("x", 5));
    Load(h, b);
    EXPECT_EQ(h.Count(0), 1);
    EXPECT_TRUE(h.Modified());
  }

  ByteWriter full;
  full.Chars("HGSC");
  Section(full, 4321, {E("abc", 1), E("de", 2)});
  full.U16(4320);
  const Bytes good = full.Get();
  // Every cut after the magic ends inside the table: the stream read error.
  for (std::size_t n = 4; n < good.size(); ++n) {
    THighScore h;
    // Cuts shorter than 4 bytes are the not-a-file cases above; from 4 bytes on the magic matches,
    // and the reader runs out of data somewhere inside the table.
    EXPECT_THROW(Load(h, Bytes(good.begin(), good.begin() + std::ptrdiff_t(n))), EReadError) << "length " << n;
  }

  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Counts, name lengths and section sizes that are negative or point past the data each end in
  // EReadError.
  const Case cases[] = {
      {"huge count", ByteWriter().Chars("HGSC").U16(4321).I32(4).I32(0x7FFFFFFF).U16(4320).Get()},
      {"negative count", ByteWriter().Chars("HGSC").U16(4321).I32(4).I32(-1).U16(4320).Get()},
      {"huge name", ByteWriter().Chars("HGSC").U16(4321).I32(13).I32(1).I32(0x7FFFFFF0).I32(1).U8(0).U16(4320).Get()},
      {"unknown section with negative size", ByteWriter().Chars("HGSC").U16(1).I32(-4).U16(4320).Get()},
      {"unknown section past the end", ByteWriter().Chars("HGSC").U16(1).I32(1000).U16(4320).Get()},
  };
  for (const Case& c : cases) {
    THighScore h;
    EXPECT_THROW(Load(h, c.bytes), EReadError) << c.what;
  }
}

TEST(HighScore, ModifiedFollowsChangesAndLoads) {
  THighScore h;
  // Clearing a level that is already empty still sets the modified flag.
  h.ClearLevel(2);
  EXPECT_TRUE(h.Modified());
  Load(h, Bytes{'H', 'G', 'S', 'C', 0xE0, 0x10});
  EXPECT_FALSE(h.Modified());
  h.Add(E("a", 3));
  SaveBytes(h);
  EXPECT_TRUE(h.Modified());  // saving is not a load
  h.ClearLevel(0);
  EXPECT_EQ(h.Count(0), 0);

  // Missing streams do nothing.
  h.SaveToStream(nullptr);
  h.LoadFromStream(nullptr);
  EXPECT_TRUE(h.Modified());
}

TEST(HighScore, LoadingAfterASaveReadsTheNewFile) {
  // A table that saved (or loaded) before must read the file it is given, not its old image.
  THighScore h;
  h.Add(E("saved", 10));
  SaveBytes(h);
  THighScore other;
  other.Add(E("other", 20));
  // h has already saved once; this load still replaces its entries with those of other.
  Load(h, SaveBytes(other));
  EXPECT_EQ(Names(h, 0), std::vector<std::string>{"other"});
  // 30 is the size of other's file: magic 4, code 2, size 4, count 4, name length 4, "other" 5,
  // time 4, level 1 and end code 2.
  EXPECT_EQ(h.Image().Size(), 30);

  // A table that has only ever read files reads its first one.
  THighScore fresh;
  Load(fresh, SaveBytes(other));
  EXPECT_EQ(Names(fresh, 0), std::vector<std::string>{"other"});
}

TEST(HighScore, FilesRoundTrip) {
  testsupport::TTempDir dir;
  const std::string name = dir / "JigsawHighScore.dat";
  THighScore h;
  // A level 3 name holding a byte above 127, and an empty name with time 0 at level 0, both
  // survive the file round trip.
  h.Add(E("Zo\xEB", 3600 + 61, 3));
  h.Add(E("", 0, 0));
  // The file starts as 100 bytes, longer than the table, so the check below shows that saving
  // replaces the whole file instead of writing over its start.
  testsupport::WriteBytes(name, Bytes(100, 0x55));
  h.SaveToFile(name);
  EXPECT_EQ(testsupport::ReadBytes(name), SaveBytes(h));
  THighScore back;
  back.LoadFromFile(name);
  EXPECT_EQ(back.Entry(3, 0), E("Zo\xEB", 3661, 3));
  EXPECT_EQ(back.Entry(0, 0), E("", 0, 0));
  // A missing file and a missing folder both raise EFOpenError.
  EXPECT_THROW(back.LoadFromFile(dir / "missing.dat"), EFOpenError);
  EXPECT_THROW(h.SaveToFile(dir / "no/folder.dat"), EFOpenError);
}

TEST(HighScore, OnlyATableOrNothingIsEverWrittenOver) {
  testsupport::TTempDir dir;
  THighScore h;
  h.Add(E("Ada", 61, 3));
  const std::string table = dir / "table.dat";
  h.SaveToFile(table);
  const std::string big = dir / "big.dat";
  {
    Bytes header = SaveBytes(h);
    // A real table header, padded with zeros to one byte above kMaxFileSize.
    header.resize(THighScore::kMaxFileSize + 1, 0);
    testsupport::WriteBytes(big, header);
  }
  testsupport::WriteBytes(dir / "notes.txt", Bytes{'n', 'o', 't', 'e', 's'});
  testsupport::WriteBytes(dir / "empty.dat", Bytes{});
  testsupport::WriteBytes(dir / "hg.dat", Bytes{'H', 'G'});
  std::filesystem::create_directories(dir / "folder");
  std::filesystem::create_symlink(table, dir / "link.dat");
  // Only a table file, an absent file and an empty file are not foreign. Text, a two-byte partial
  // magic, an oversized table, a folder and a symbolic link are foreign, even though the link
  // points at table.dat.
  const std::pair<std::string, bool> cases[] = {
      {"table.dat", false}, {"missing.dat", false}, {"empty.dat", false}, {"notes.txt", true},
      {"hg.dat", true},     {"big.dat", true},      {"folder", true},     {"link.dat", true},
  };
  for (const auto& [name, foreign] : cases) EXPECT_EQ(THighScore::IsForeignFile(dir / name), foreign) << name;

  // The table is small: a huge file is refused before it is read.
  THighScore read;
  // Reading the oversized file throws EHighScoreError and leaves level 3 empty.
  EXPECT_THROW(read.LoadFromFile(big), EHighScoreError);
  EXPECT_EQ(read.Count(3), 0);
}

TEST(HighScore, SavingLeavesNoTemporaryFileAndAFailedSaveKeepsTheOldTable) {
  testsupport::TTempDir dir;
  const std::string name = dir / "JigsawHighScore.dat";
  THighScore h;
  h.Add(E("Ada", 61, 3));
  h.SaveToFile(name);
  const Bytes first = testsupport::ReadBytes(name);
  h.Add(E("Bob", 62, 3));
  // Mode 0500 removes write permission from the folder; the check below skips the failing half
  // when the process can still write there, as root can.
  std::filesystem::permissions(dir.Path(), std::filesystem::perms(0500));
  if (::access(dir.Path().c_str(), W_OK) != 0) {
    // The save into the read-only folder throws EFOpenError, and the file keeps the first table's
    // bytes.
    EXPECT_THROW(h.SaveToFile(name), EFOpenError);
    EXPECT_EQ(testsupport::ReadBytes(name), first);
  }
  std::filesystem::permissions(dir.Path(), std::filesystem::perms(0700));
  h.SaveToFile(name);
  EXPECT_EQ(testsupport::ReadBytes(name), SaveBytes(h));
  // A single directory entry after the save means no temporary file was left beside the table.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

TEST(HighScore, LevelNamesAndSections) {
  EXPECT_STREQ(HighScoreLevelName(0), "Easy");
  EXPECT_STREQ(HighScoreLevelName(1), "Normal");
  EXPECT_STREQ(HighScoreLevelName(2), "Hard");
  EXPECT_STREQ(HighScoreLevelName(3), "Very Easy");
  EXPECT_STREQ(HighScoreLevelName(4), "");
  // Section codes run from 4321 for level 0 to 4324 for level 3, the same order the sections take
  // in a saved file.
  EXPECT_EQ(HighScoreSectionCode(0), 4321);
  EXPECT_EQ(HighScoreSectionCode(3), 4324);
}
