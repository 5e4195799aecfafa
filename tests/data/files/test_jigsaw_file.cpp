/*
 * Tests TJigsawFile's saved-game format: the 40-byte piece record, writing version 6, reading
 * versions 1 to 6, rejecting bad input, file saves and resaves, and the hook that turns live
 * pieces into records. BuildFile writes the expected bytes on its own from a SavedGame: a header
 * of five i32 values, then fields that depend on the version, then the records and, up to version
 * 5, an embedded BMP picture. Loads and saves go through memory streams. Each failed load is
 * expected to raise EJigsawFileError with the message "Error".
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "core/ImageCodecs.h"
#include "data/TJigsawFile.h"
#include "FilesTestSupport.h"

using namespace tessellon;
using filestest::ByteWriter;
using filestest::Bytes;
using filestest::StreamOf;

namespace {

// Distinct values in every field, negatives included, so a field out of place shows.
std::vector<TJigsawArrayData> MakeRecords(int Count) {
  std::vector<TJigsawArrayData> r(static_cast<std::size_t>(Count));
  for (int i = 0; i < Count; ++i) {
    TJigsawArrayData& d = r[static_cast<std::size_t>(i)];
    d.LeftSide = std::uint8_t(i + 1);
    d.TopSide = std::uint8_t(i + 2);
    d.RightSide = std::uint8_t(200 + i);
    d.BottomSide = std::uint8_t(i * 3);
    d.X = -1000 - i;
    d.Y = 2000 + i;
    // HomeX fills all four bytes, so a byte-order mistake in the i32 fields shows up.
    d.HomeX = 0x01020304 + i;
    d.HomeY = -7;
    d.StartX = 55 * i;
    d.StartY = 66 * i;
    d.Width = 70 + i;
    d.Height = 80 + i;
    // Rotation and StartRotation stay within 0 to 3, and Joined is 0 or 1.
    d.Rotation = std::uint8_t(i % 4);
    d.StartRotation = std::uint8_t((i + 1) % 4);
    d.Joined = std::uint8_t(i % 2);
  }
  return r;
}

// The record as the format table lays it out, built field by field.
Bytes RecordBytes(const TJigsawArrayData& d) {
  // 4 side bytes, eight i32 fields and 4 trailing bytes give 4 + 32 + 4 = 40 bytes.
  return ByteWriter()
      .U8(d.LeftSide).U8(d.TopSide).U8(d.RightSide).U8(d.BottomSide)
      .I32(d.X).I32(d.Y).I32(d.HomeX).I32(d.HomeY).I32(d.StartX).I32(d.StartY).I32(d.Width).I32(d.Height)
      .U8(d.Rotation).U8(d.StartRotation).U8(d.Joined).U8(d.Reserved)
      .Get();
}

Bitmap32 MakePicture() {
  // A 3 by 2 picture with varied red and green channels, so a pixel out of place shows after
  // loading.
  Bitmap32 b(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.SetPixel(x, y, Color32(std::uint8_t(x * 80), std::uint8_t(y * 200), 17));
  return b;
}

// Field values of one saved game, with the defaults most tests use; the 6 records fill the 3 by 2
// grid, and Picture is MakePicture encoded as a 24-bit BMP.
struct SavedGame {
  std::int32_t Version = 6;
  std::int32_t Columns = 3;
  std::int32_t Rows = 2;
  float VersionStamp = 3.0f;
  std::int32_t GameTime = 754;
  std::string ExeName = "C:\\Games\\Puzzle.exe";
  std::int32_t PictureID = 4097;
  std::uint8_t Difficulty = 5;
  std::uint16_t CheatCount = 0x1234;
  std::vector<TJigsawArrayData> Records = MakeRecords(6);
  Bytes Picture = EncodeBmp(MakePicture(), TBmpFormat::bf24);
};

// A saved game of any version, from the documented layout.
Bytes BuildFile(const SavedGame& g) {
  ByteWriter w;
  // The 20-byte header: magic, version, columns, rows, and the float stamp stored as its raw 32
  // bits.
  w.I32(80303).I32(g.Version).I32(g.Columns).I32(g.Rows).I32(std::bit_cast<std::int32_t>(g.VersionStamp));
  // Each later version adds fields: game time from 2, the counted exe name from 3, the picture id
  // from 4, and difficulty and cheat count only in 6.
  if (g.Version >= 2) w.I32(g.GameTime);
  if (g.Version >= 3) w.Counted(g.ExeName);
  if (g.Version >= 4) w.I32(g.PictureID);
  if (g.Version == 6) w.U8(g.Difficulty).U16(g.CheatCount);
  for (const TJigsawArrayData& d : g.Records) w.Raw(RecordBytes(d));
  // Versions 1 to 5 end with the picture; version 6 has no picture.
  if (g.Version <= 5) w.Raw(g.Picture);
  return w.Get();
}

// Returns the message of the EJigsawFileError that a load throws, or "(loaded)" when the load
// succeeds; other exception types pass through to the test.
std::string LoadError(const Bytes& File) {
  TJigsawFile f;
  TMemoryStream in = StreamOf(File);
  try {
    f.LoadFromStream(in);
  } catch (const EJigsawFileError& e) {
    return e.what();
  }
  return "(loaded)";
}

Bytes SaveBytes(TJigsawFile& f) {
  TMemoryStream out;
  f.SaveToStream(out);
  return out.Bytes();
}

}  // namespace

TEST(JigsawArrayData, HasTheFortyByteLayout) {
  // Record 3 from MakeRecords, with Reserved set to 0 so WriteTo and RecordBytes agree on every
  // byte.
  TJigsawArrayData d = MakeRecords(4)[3];
  d.Reserved = 0;
  std::uint8_t bytes[40];
  d.WriteTo(bytes);
  EXPECT_EQ(Bytes(bytes, bytes + 40), RecordBytes(d));
  // The in-memory record is the file record on this (little-endian) host.
  EXPECT_EQ(std::memcmp(bytes, &d, 40), 0);

  // A record written by hand, with X at -1 and Height at INT32_MAX, read back through ReadFrom to
  // check field positions and signs.
  const Bytes hand = ByteWriter()
                         .U8(1).U8(2).U8(3).U8(4)
                         .I32(-1).I32(2).I32(3).I32(4).I32(5).I32(6).I32(7).I32(0x7FFFFFFF)
                         .U8(3).U8(2).U8(1).U8(0)
                         .Get();
  TJigsawArrayData r;
  r.ReadFrom(hand.data());
  EXPECT_EQ(r.LeftSide, 1);
  EXPECT_EQ(r.BottomSide, 4);
  EXPECT_EQ(r.X, -1);
  EXPECT_EQ(r.StartY, 6);
  EXPECT_EQ(r.Height, 0x7FFFFFFF);
  EXPECT_EQ(r.Rotation, 3);
  EXPECT_EQ(r.StartRotation, 2);
  EXPECT_EQ(r.Joined, 1);
}

TEST(JigsawFile, WritesVersionSixByteForByte) {
  SavedGame g;
  // A 3 by 3 grid needs nine records, 360 bytes.
  g.Columns = 3;
  g.Rows = 3;
  g.Records = MakeRecords(9);
  TJigsawFile f;
  f.Columns = 3;
  f.Rows = 3;
  f.VersionStamp = 3.0f;
  f.GameTime = g.GameTime;
  f.ExeName = g.ExeName;
  f.PictureID = g.PictureID;
  f.Difficulty = g.Difficulty;
  f.CheatCount = g.CheatCount;
  f.Records = g.Records;
  const Bytes written = SaveBytes(f);
  // Header 20, game time 4, name length 4 plus its 19 characters, picture id 4, difficulty 1,
  // cheat count 2, and 9 records of 40 bytes: 414 bytes in all.
  EXPECT_EQ(written.size(), 20 + 4 + 4 + g.ExeName.size() + 4 + 1 + 2 + 360);
  EXPECT_EQ(written, BuildFile(g));
  EXPECT_EQ(Bytes(written.begin() + 16, written.begin() + 20), (Bytes{0x00, 0x00, 0x40, 0x40}));  // 3.0

  // Read back and written again: the same bytes.
  TJigsawFile back;
  TMemoryStream in = StreamOf(written);
  back.LoadFromStream(in);
  EXPECT_EQ(back.Version, 6);
  EXPECT_EQ(back.Records, g.Records);
  // Version 6 carries no picture, so the loaded Picture is empty.
  EXPECT_TRUE(back.Picture.Empty());
  EXPECT_EQ(SaveBytes(back), written);
}

TEST(JigsawFile, ReadsEveryVersion) {
  const Bitmap32 picture = MakePicture();
  for (std::int32_t version = 1; version <= 6; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    SavedGame g;
    g.Version = version;
    TJigsawFile f;
    // Versions 1 and 2 take their grid too, but leave the stamp as it was and report version 0.
    f.Columns = 91;
    f.Rows = 92;
    f.VersionStamp = 9.5f;
    f.Version = 93;
    TMemoryStream in = StreamOf(BuildFile(g));
    f.LoadFromStream(in);

    EXPECT_EQ(f.Records, g.Records);
    EXPECT_EQ(f.Columns, 3);
    EXPECT_EQ(f.Rows, 2);
    if (version >= 3) {
      EXPECT_EQ(f.VersionStamp, 3.0f);
      EXPECT_EQ(f.Version, version);
      EXPECT_EQ(f.ExeName, g.ExeName);
    } else {
      EXPECT_EQ(f.VersionStamp, 9.5f);
      EXPECT_EQ(f.Version, 0);
      EXPECT_EQ(f.ExeName, "");
    }
    // Fields missing from a version are reset: GameTime and PictureID to 0, Difficulty to 3 and
    // CheatCount to 0.
    EXPECT_EQ(f.GameTime, version >= 2 ? 754 : 0);
    EXPECT_EQ(f.PictureID, version >= 4 ? 4097 : 0);
    EXPECT_EQ(f.Difficulty, version == 6 ? 5 : 3);
    EXPECT_EQ(f.CheatCount, version == 6 ? 0x1234 : 0);
    // Up to version 5 the embedded BMP decodes back to the same 3 by 2 pixels.
    if (version <= 5) {
      ASSERT_EQ(f.Picture.Width(), 3);
      ASSERT_EQ(f.Picture.Height(), 2);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(f.Picture.Pixel(x, y), picture.Pixel(x, y));
    } else {
      EXPECT_TRUE(f.Picture.Empty());
    }
  }
}

TEST(JigsawFile, OlderFileWithoutPictureOrRecordsLoads) {
  SavedGame g;
  g.Version = 4;
  // Zero columns with five rows means no records, and with the picture also empty the file ends
  // right after the picture id.
  g.Columns = 0;
  g.Rows = 5;
  g.Records.clear();
  g.Picture.clear();
  TJigsawFile f;
  TMemoryStream in = StreamOf(BuildFile(g));
  f.LoadFromStream(in);
  EXPECT_TRUE(f.Records.empty());
  EXPECT_TRUE(f.Picture.Empty());
  EXPECT_EQ(f.Rows, 5);
}

TEST(JigsawFile, EveryBadFileIsError) {
  auto with = [](auto change) {
    SavedGame g;
    change(g);
    return BuildFile(g);
  };
  // Writes v low byte first over the four bytes at offset at in a copy of b.
  auto patched = [](Bytes b, std::size_t at, std::int32_t v) {
    ByteWriter w;
    w.I32(v);
    std::copy(w.Get().begin(), w.Get().end(), b.begin() + std::ptrdiff_t(at));
    return b;
  };
  const Bytes good = BuildFile(SavedGame{});
  // exeAt is where the name length sits, after the 20-byte header and the 4-byte game time.
  // cheatEnd = 24 + 4 + 19 + 7 = 54 marks the end of the picture id, difficulty and cheat count in
  // the default version 6 file.
  const std::size_t exeAt = 24, cheatEnd = 24 + 4 + SavedGame{}.ExeName.size() + 7;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Patching rows to 3 asks for 9 records where 6 are present; 65536 by 65536 is 2^32, past 32
  // bits; the records-cut case stops one byte before the last record ends.
  const Case cases[] = {
      {"empty", {}},
      {"wrong magic", patched(good, 0, 80302)},
      {"version 0", with([](SavedGame& g) { g.Version = 0; })},
      {"version 7", with([](SavedGame& g) { g.Version = 7; })},
      {"version -1", patched(good, 4, -1)},
      {"negative columns", patched(good, 8, -3)},
      {"negative rows", patched(good, 12, -2)},
      {"both negative", patched(patched(good, 8, -3), 12, -2)},
      {"product overflows 32 bits", patched(patched(good, 8, 65536), 12, 65536)},
      {"largest product", patched(patched(good, 8, INT32_MAX), 12, INT32_MAX)},
      {"more records than the file holds", patched(good, 12, 3)},
      {"negative name length", patched(good, exeAt, -1)},
      {"name past the end", patched(good, exeAt, 0x7FFFFFFF)},
      {"records cut short", Bytes(good.begin(), good.begin() + std::ptrdiff_t(cheatEnd + 6 * 40 - 1))},
      {"unreadable picture", with([](SavedGame& g) {
         g.Version = 5;
         g.Picture = Bytes{'B', 'M', 1, 2, 3};
       })},
      {"picture cut short", with([](SavedGame& g) {
         g.Version = 2;
         g.Picture.resize(g.Picture.size() - 10);
       })},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.bytes), "Error") << c.what;

  // Every cut of a version 6 file fails the same way.
  for (std::size_t n = 0; n < good.size(); ++n)
    EXPECT_EQ(LoadError(Bytes(good.begin(), good.begin() + std::ptrdiff_t(n))), "Error") << "length " << n;
}

TEST(JigsawFile, FailedLoadLeavesTheFieldsAlone) {
  TJigsawFile f;
  TMemoryStream in = StreamOf(BuildFile(SavedGame{}));
  f.LoadFromStream(in);
  SavedGame other;
  other.Version = 3;
  other.ExeName = "other";
  other.GameTime = 1;
  other.Picture = Bytes{'B', 'M'};
  TMemoryStream bad = StreamOf(BuildFile(other));
  // This file fails only at its two-byte picture, yet every field keeps the first load's value, so
  // nothing read before the failure is kept.
  EXPECT_THROW(f.LoadFromStream(bad), EJigsawFileError);
  EXPECT_EQ(f.ExeName, SavedGame{}.ExeName);
  EXPECT_EQ(f.GameTime, 754);
  EXPECT_EQ(f.Version, 6);
  EXPECT_EQ(f.Records.size(), 6u);
}

TEST(JigsawFile, FilesLoadSaveAndResave) {
  testsupport::TTempDir dir;
  // Missing files and folders fail like any other bad file.
  TJigsawFile missing;
  try {
    missing.LoadFromFile(dir / "none.jsw");
    ADD_FAILURE() << "loaded a missing file";
  } catch (const EJigsawFileError& e) {
    EXPECT_STREQ(e.what(), "Error");
  }
  // The folder path itself also fails as a bad file.
  EXPECT_THROW(missing.LoadFromFile(dir / ""), EJigsawFileError);

  // Resave turns a version 3 file into version 6 with the same records and the newer fields
  // at their defaults.
  SavedGame v3;
  v3.Version = 3;
  const std::string name = dir / "old.jsw";
  testsupport::WriteBytes(name, BuildFile(v3));
  TJigsawFile f;
  // Resave loads the file and writes it back as version 6, and KeepRecords is false afterwards.
  f.Resave(name);
  EXPECT_FALSE(f.KeepRecords());
  SavedGame v6 = v3;
  v6.Version = 6;
  // The expected result has picture id 0, difficulty 3, cheat count 0, and no picture, since
  // version 6 has none.
  v6.PictureID = 0;
  v6.Difficulty = 3;
  v6.CheatCount = 0;
  EXPECT_EQ(testsupport::ReadBytes(name), BuildFile(v6));

  // A version 1 file keeps its grid and records when resaved.
  SavedGame v1;
  v1.Version = 1;
  const std::string first = dir / "first.jsw";
  testsupport::WriteBytes(first, BuildFile(v1));
  TJigsawFile r1;
  r1.Resave(first);
  TJigsawFile back1;
  back1.LoadFromFile(first);
  EXPECT_EQ(back1.Version, 6);
  EXPECT_EQ(back1.Columns, v1.Columns);
  EXPECT_EQ(back1.Records, v1.Records);

  // Saving replaces a longer file completely.
  testsupport::WriteBytes(name, Bytes(5000, 0xAA));
  f.SaveToFile(name);
  EXPECT_EQ(testsupport::ReadBytes(name), BuildFile(v6));
  TJigsawFile back;
  back.LoadFromFile(name);
  EXPECT_EQ(back.Records, v3.Records);

  // Errors of creating the file propagate as they are.
  EXPECT_THROW(f.SaveToFile(dir / "no/such/folder.jsw"), EFOpenError);
  // A failed resave leaves the flag cleared too.
  testsupport::WriteBytes(name, Bytes{1, 2, 3});
  // Three bytes are not a saved game, so Resave fails as it does for any bad file.
  EXPECT_THROW(f.Resave(name), EJigsawFileError);
  EXPECT_FALSE(f.KeepRecords());
}

TEST(JigsawFile, RecordsMustCoverTheGridBeforeAnythingIsWritten) {
  testsupport::TTempDir dir;
  const std::string name = dir / "keep.jsw";
  testsupport::WriteBytes(name, Bytes{7, 7, 7});
  TJigsawFile f;
  f.Columns = 3;
  f.Rows = 3;
  f.Records = MakeRecords(8);
  // Eight records cannot fill a 3 by 3 grid, so the save throws and the existing three bytes stay
  // untouched.
  EXPECT_THROW(f.SaveToFile(name), EJigsawFileError);
  EXPECT_EQ(testsupport::ReadBytes(name), (Bytes{7, 7, 7}));
  // A negative column count is refused as well.
  f.Columns = -1;
  EXPECT_THROW(SaveBytes(f), EJigsawFileError);

  // Extra records beyond Columns x Rows are not written.
  f.Columns = 2;
  f.Rows = 2;
  const Bytes written = SaveBytes(f);
  // Header 20, game time 4, the length of an empty name 4, picture id 4, difficulty 1, cheat count
  // 2, and the first 4 of the 8 records: 195 bytes.
  EXPECT_EQ(written.size(), 20 + 4 + 4 + 4 + 1 + 2 + 4 * 40u);
}

TEST(JigsawFile, PiecesBecomeRecordsThroughTheInstalledConverter) {
  // Removes the converter when the test's scope ends, so later tests see none installed.
  struct Restore {
    ~Restore() { TJigsawFile::SetPiecesToRecords(nullptr); }
  } restore;
  int pieces = 0;  // stands in for the running game's pieces; only its address is used
  const auto* fake = reinterpret_cast<const TPieces*>(&pieces);
  int calls = 0;
  // The converter checks that it receives the address given to SetPieces and returns one record
  // per grid cell.
  TJigsawFile::SetPiecesToRecords([&](const TPieces& P, std::int32_t Columns, std::int32_t Rows) {
    ++calls;
    EXPECT_EQ(&P, fake);
    return MakeRecords(Columns * Rows);
  });

  TJigsawFile f;
  f.Columns = 2;
  f.Rows = 1;
  f.SetPieces(fake);
  // A save with pieces set calls the converter once and stores its records in Records; the last
  // two 40-byte blocks of the file are those two records.
  const Bytes written = SaveBytes(f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(f.Records, MakeRecords(2));
  EXPECT_EQ(Bytes(written.end() - 80, written.end() - 40), RecordBytes(MakeRecords(2)[0]));

  // With the keep-records flag the records are written as they are.
  f.Records = MakeRecords(3);
  f.Records[0].X = 12345;
  f.SetKeepRecords(true);
  // Three records for a 2 by 1 grid: only the first two are written, so the block 80 bytes from
  // the end is record 0 with its edited X, and the converter is not called again.
  const Bytes kept = SaveBytes(f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Bytes(kept.end() - 80, kept.end() - 40), RecordBytes(f.Records[0]));

  // Pieces without a converter cannot be saved.
  f.SetKeepRecords(false);
  TJigsawFile::SetPiecesToRecords(nullptr);
  // With pieces set, no converter installed and the flag off, saving throws.
  EXPECT_THROW(SaveBytes(f), EJigsawFileError);
}
