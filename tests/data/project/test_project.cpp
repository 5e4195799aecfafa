/*
 * Tests loading and saving of TJigsawProject2 streams against bytes built independently by Rec,
 * where every number is little-endian and a record is a u16 tag, an i32 length and then its
 * fields. ProjectStream puts an optional preview part in front of a zlib-compressed body; the body
 * opens with kBodyHeader and closes with a zero-length tagEnd record. The tests cover the
 * defaults, picture and grid sizing, byte-identical round trips, skipping of unknown or wrongly
 * sized records, and which exception each kind of damage raises. They also cover the fix-ups made
 * after loading, menus, option bits, the XML property document, the clipboard and extra images.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/Clipboard.h"
#include "core/ImageCodecs.h"
#include "data/TBanners.h"
#include "data/uExecData.h"
#include "data/uExtImgs.h"
#include "data/uScriptAction.h"
#include "data/uVnBGVClass.h"
#include "data/uVnBGVCommonItem.h"
#include "data/uVnStreamFunc.h"
#include "services/uVnConfig.h"

using namespace tessellon;

namespace {
using Bytes = std::vector<std::uint8_t>;

// Builds record bytes by hand, the way an independent writer would.
struct Rec {
  // The bytes appended so far, in the order the field helpers were called.
  Bytes b;
  Rec& u8(std::uint8_t v) { b.push_back(v); return *this; }
  // Low byte first, so u16(0x1234) appends 0x34 and then 0x12.
  Rec& u16(std::uint16_t v) { u8(v & 0xFF); return u8(v >> 8); }
  Rec& i32(std::int32_t v) {
    // The unsigned cast makes the shifts well defined for negative values, so i32(-1) appends four
    // 0xFF bytes.
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // A length-prefixed string with no terminator: str("Hi") appends 02 00 00 00 'H' 'i', six bytes
  // in all.
  Rec& str(const std::string& s) { i32(static_cast<std::int32_t>(s.size())); b.insert(b.end(), s.begin(), s.end()); return *this; }
  Rec& raw(const Bytes& r) { b.insert(b.end(), r.begin(), r.end()); return *this; }
};

// Uses the project's own deflate wrapper, so the loader reads the body exactly as it would from a
// saved file.
Bytes Compress(const Bytes& plain) {
  TMemoryStream in(plain), out;
  StreamFunc().CompressStream(in, out);
  return out.Bytes();
}

// A whole project stream around the given body records (header and end record added).
Bytes ProjectStream(const Bytes& records, const Bytes& preview = {}) {
  Rec body;
  // The closing tagEnd record carries a zero length. With an empty preview the output is just the
  // compressed body, which is a stream with no preview part.
  body.i32(kBodyHeader).raw(records).u16(tagEnd).i32(0);
  Bytes out = preview;
  const Bytes packed = Compress(body.b);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

// LoadFromStream takes a pointer; the nullptr case is checked in InvalidHeaderAndDamagedBodies.
void Load(TJigsawProject2& p, const Bytes& bytes) {
  TMemoryStream m(bytes);
  p.LoadFromStream(&m);
}

Bytes Save(TJigsawProject2& p) {
  TMemoryStream m;
  p.SaveToStream(m);
  return m.Bytes();
}

// The pixels vary with x and y, so the JPEG encodes real detail rather than a flat colour. Shade
// is the first colour component throughout.
Bytes SmallJpeg(int w, int h, std::uint8_t shade) {
  Bitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, Color32(shade, std::uint8_t(x * 7), std::uint8_t(y * 5)));
  return EncodeJpeg(bmp);
}

// Inflated body of a saved project (after the preview part).
Bytes BodyOf(const Bytes& saved) {
  // The preview part is a u16 magic, a u16 and an i32 byte count n, followed by n bytes of
  // records. The compressed body therefore starts at offset 8 + n. The count is copied raw, which
  // matches Rec's layout on a little-endian host.
  std::int32_t n;
  std::memcpy(&n, saved.data() + 4, 4);
  TMemoryStream packed(Bytes(saved.begin() + 8 + n, saved.end())), plain;
  StreamFunc().DecompressStream(packed, plain);
  return plain.Bytes();
}

class ProjectTest : public ::testing::Test {
protected:
  // A fixed seed makes freshly generated identifiers repeat from one run to the next, so saved
  // bytes can be compared.
  void SetUp() override { StandardFunc().Seed(12345); }
};
}  // namespace

// A new project has ten empty ID groups numbered 0 to 9. It also has File and Help menus, and
// File's single Exit item runs script 3 and points back to File through ParentID.
TEST_F(ProjectTest, NewProjectDefaults) {
  TJigsawProject2 p;
  ASSERT_EQ(p.IdGroups.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(p.IdGroups[i].Number, i);
    EXPECT_TRUE(p.IdGroups[i].Values.empty());
  }
  ASSERT_EQ(p.Menus.size(), 2u);
  EXPECT_EQ(p.Menus[0]->Name, "&File");
  ASSERT_EQ(p.Menus[0]->Children.size(), 1u);
  EXPECT_EQ(p.Menus[0]->Children[0]->Name, "E&xit");
  EXPECT_EQ(p.Menus[0]->Children[0]->Script->ID(), 3);
  EXPECT_EQ(p.Menus[0]->Children[0]->ParentID, p.Menus[0]->ID);
  EXPECT_EQ(p.Menus[1]->Name, "&Help");
  EXPECT_NE(p.Menus[0]->ID, 0);
  EXPECT_EQ(p.Title, "Pelmarine Jigsaw");
  EXPECT_EQ(p.SoundEnabled, 1);
  EXPECT_EQ(p.WindowPosition, 4);
  EXPECT_EQ(p.Options, TProjectOptions{TProjectOption::PreviewVisible});
  EXPECT_EQ(p.PreviewSize, 3);
  EXPECT_EQ(p.HighScoreFile, "JigsawHighScore.dat");
  EXPECT_EQ(p.LayoutScale, 4);
  EXPECT_EQ(p.LayoutOption, 7);
  EXPECT_EQ(p.FixedShapes, 1);
  EXPECT_EQ(p.GuideMode, 2);
  EXPECT_EQ(p.GuideAlpha, 255);
}

TEST_F(ProjectTest, FitGridSearch) {
  // The expected Scale, Columns, Rows, Cell and Knob fix the search result for this input; any
  // change to the search shows up here.
  TGridFit f = TJigsawProject2::FitGrid(25, 50, 800, 600, 800, 600);
  EXPECT_DOUBLE_EQ(f.Scale, 6.5);
  EXPECT_EQ(f.Columns, 8);
  EXPECT_EQ(f.Rows, 6);
  EXPECT_EQ(f.Cell, 98);
  EXPECT_EQ(f.Knob, 26);
  // With zeros for the last two arguments the search still returns a 3 by 3 grid at scale 0.25.
  f = TJigsawProject2::FitGrid(0, 24, 790, 500, 0, 0);
  EXPECT_DOUBLE_EQ(f.Scale, 0.25);
  EXPECT_EQ(f.Columns, 3);
  EXPECT_EQ(f.Rows, 3);
}

TEST_F(ProjectTest, PreviewSizes) {
  struct Case { int w, h, pw, ph; };
  // Each case pairs a source picture size with the thumbnail size MakePreview produces. A 64x64
  // source comes through unchanged, and the 65x10 case keeps its height of 10.
  for (const Case c : {Case{100, 50, 63, 32}, Case{790, 500, 61, 38}, Case{64, 64, 64, 64}, Case{65, 10, 62, 10}}) {
    TJigsawProject2 p;
    p.AddPicture(0).Data.Bytes() = SmallJpeg(c.w, c.h, 10);
    p.MakePreview();
    EXPECT_EQ(p.PreviewPicture.Width(), c.pw) << c.w << "x" << c.h;
    EXPECT_EQ(p.PreviewPicture.Height(), c.ph) << c.w << "x" << c.h;
  }
  // The only picture here is a wallpaper entry with no image data, and the preview stays empty.
  TJigsawProject2 none;
  none.AddPicture(1);
  none.MakePreview();
  EXPECT_TRUE(none.PreviewPicture.Empty());
}

// Nearly every member is given a non-default value. The project is then saved, loaded into a new
// project and saved again, and the two saves must match byte for byte.
TEST_F(ProjectTest, FullProjectRoundTripIsByteIdentical) {
  TJigsawProject2 p;
  TBMPData& pic = p.AddPicture(0);
  pic.Name = "beach.jpg";
  pic.Data.Bytes() = SmallJpeg(120, 90, 200);
  TBMPData& wall = p.AddPicture(1);
  wall.Name = "wall.jpg";
  wall.Data.Bytes() = SmallJpeg(16, 16, 30);
  auto sound = std::make_unique<TWaveData>();
  sound->ID = 100;
  sound->Name = "pick.wav";
  sound->Data.Bytes() = Bytes{'R', 'I', 'F', 'F', 1, 2, 3};
  p.Sounds.push_back(std::move(sound));
  p.IdGroups[3].Values = {7, 8, 9};
  p.SavedColumns = 2;
  p.SavedRows = 1;
  p.SavedPieces.Bytes() = Bytes(80, 5);
  auto layout = std::make_unique<TPreparedGame>();
  layout->ID = pic.ID;
  layout->Columns = 1;
  layout->Rows = 1;
  layout->Pieces.Bytes() = Bytes(40, 9);
  p.PreparedLayouts.push_back(std::move(layout));
  p.LayoutColor = 0x123456;
  p.PictureOrder = 2;
  p.TimeLimited = 1;
  p.TimeLimit = 600;
  p.PiecesMin = 10;
  p.PiecesMax = 40;
  p.WindowStyle = 15;
  TSkinButton button;
  button.ID = 77;
  button.Width = 1;
  button.Height = 1;
  button.Image = Bytes{1, 2, 3, 4};
  button.DownImage = Bytes{5, 6, 7, 8};
  button.Command = 5;
  p.SkinButtons.push_back(button);
  p.PlayAreaWidth = 640;
  p.PlayAreaHeight = 480;
  p.DefaultWallpaperMode = 2;
  TSkin& skin = p.NewSkin();
  skin.Image.Bytes() = EncodeBmp(Bitmap32(2, 2), TBmpFormat::bf24);
  skin.ButtonIDs = {77};
  skin.AreaWidth = 300;
  p.Title = "Caf\xE9 puzzles";
  p.Icon.Bytes() = Bytes{0, 0, 1, 0};
  p.SoundEnabled = 0;
  auto group = std::make_unique<TActionGroup>();
  group->SetCaption("Group");
  group->AddAction()->SetCaption("Go");
  p.ActionGroups.push_back(std::move(group));
  auto display = std::make_unique<TTimeDisplay>();
  display->ID = 5;
  display->Font.Name = "Arial";
  display->ExtraData.Bytes() = Bytes{1};
  p.TimeDisplays.push_back(std::move(display));
  p.NoRotation = 1;
  TBanner* banner = p.Banners().Add();
  banner->SetName("ad");
  TBannerContainer* container = p.BannerContainers().Add();
  container->AddBanner(banner);
  TSkinButtonAction& action = p.NewSkinButtonAction();
  action.ButtonID = 77;
  action.Script->SetID(5);
  p.StartScript().AddScript()->SetID(9);
  p.HighScoreEntry.HighScorePage = "scores.html";
  p.Options.Include(TProjectOption::GuideVisible);
  p.EdgeShade = 5;
  p.Language = {"quit=Really?"};
  p.Tag = 42;
  p.GuideMode = 1;
  p.HighScoreFile = "mine.dat";
  p.ThemeBitmaps.Bytes() = Bytes{9, 9, 9};
  p.Splash2().Width = 10;
  p.Splash2().Items().AddNew<TVnBGVShowFrame>();
  // What the loader would otherwise derive, so that loading changes nothing.
  p.EdgeLists.push_back(TEdgeList{pic.ID, Bytes(36, 0)});
  // Sound 100 with format 1 is the entry the loader would derive for that sound, so loading
  // changes nothing.
  p.SoundFormats.Entries = {{100, 1}};

  const Bytes first = Save(p);
  TJigsawProject2 q;
  Load(q, first);
  const Bytes second = Save(q);
  EXPECT_EQ(first.size(), second.size());
  // The bodies are compared decompressed, so a failure reports the first differing offset in the
  // plain records rather than in the deflate output.
  const Bytes b1 = BodyOf(first), b2 = BodyOf(second);
  ASSERT_EQ(b1.size(), b2.size());
  const auto diff = std::mismatch(b1.begin(), b1.end(), b2.begin());
  EXPECT_EQ(diff.first, b1.end()) << "body differs at " << (diff.first - b1.begin());
  EXPECT_TRUE(first == second);

  // Values survive, including the three that the writer used to drop.
  EXPECT_EQ(q.Title, "Caf\xE9 puzzles");
  EXPECT_EQ(q.GuideMode, 1);
  EXPECT_EQ(q.HighScoreFile, "mine.dat");
  EXPECT_EQ(q.ThemeBitmaps.Bytes(), (Bytes{9, 9, 9}));
  EXPECT_EQ(q.Tag, 42);
  EXPECT_EQ(q.Language, std::vector<std::string>{"quit=Really?"});
  EXPECT_EQ(q.LanguageValue("quit"), "Really?");
  EXPECT_EQ(q.Splash2().Items().Count(), 1);
  EXPECT_EQ(q.SkinButtons.size(), 1u);
  EXPECT_EQ(q.Skins.size(), 1u);
  EXPECT_EQ(q.Banners().Count(), 1);
  EXPECT_EQ(q.BannerContainers().Count(), 1);
  EXPECT_EQ(q.StartScript().ScriptCount(), 1);
  EXPECT_EQ(q.EdgeShade, 5);
  EXPECT_TRUE(q.Options.Has(TProjectOption::GuideVisible));
  // Save writes a preview part, and it is read back into PreviewColumns and PreviewPicture.
  EXPECT_GT(q.PreviewColumns, 0);
  EXPECT_EQ(q.PreviewPicture.Width(), 62);
}

// Loading first empties the list members (the constructor's menus, ID groups and pictures are
// gone). Scalar defaults such as Title and LayoutScale survive when their records are absent.
TEST_F(ProjectTest, StreamWithoutPreviewAndEmptyBody) {
  TJigsawProject2 p;
  Load(p, ProjectStream({}));
  EXPECT_TRUE(p.Menus.empty());
  EXPECT_TRUE(p.IdGroups.empty());
  EXPECT_TRUE(p.Pictures.empty());
  EXPECT_EQ(p.Title, "Pelmarine Jigsaw");
  EXPECT_EQ(p.LayoutScale, 4);
}

TEST_F(ProjectTest, PreviewPartWithUnknownRecord) {
  Bitmap32 tiny(3, 2);
  tiny.Clear(Color32(1, 2, 3));
  const Bytes bmp = EncodeBmp(tiny, TBmpFormat::bf24);
  Rec records;
  // A preview record with an unknown tag and a length of 3; the loader must pass over its three
  // bytes.
  records.u16(9999).i32(3).u8(1).u8(2).u8(3);
  // The length bmp.size() + 16 covers the columns, the rows, the bitmap's own size prefix and the
  // trailing zero i32, which are four i32 values of four bytes each, plus the bitmap.
  records.u16(tagPreviewPicture).i32(static_cast<std::int32_t>(bmp.size()) + 16).i32(4).i32(5)
      .i32(static_cast<std::int32_t>(bmp.size())).raw(bmp).i32(0);
  records.u16(tagPreviewEnd).i32(0);
  Rec preview;
  // The preview header: magic, a zero u16, then the byte count of all the preview records.
  preview.u16(kPreviewMagic).u16(0).i32(static_cast<std::int32_t>(records.b.size())).raw(records.b);
  Rec body;
  // The title record's length 10 is the string's 4-byte prefix, the two characters "Hi" and the
  // 4-byte trailing i32.
  body.u16(tagTitle).i32(8 + 2).str("Hi").i32(0);
  TJigsawProject2 p;
  Load(p, ProjectStream(body.b, preview.b));
  EXPECT_EQ(p.PreviewColumns, 4);
  EXPECT_EQ(p.PreviewRows, 5);
  EXPECT_EQ(p.PreviewPicture.Width(), 3);
  EXPECT_EQ(p.Title, "Hi");
}

TEST_F(ProjectTest, ADamagedPreviewThumbnailIsDroppedAndTheGameRead) {
  Bitmap32 tiny(3, 2);
  Bytes bmp = EncodeBmp(tiny, TBmpFormat::bf24);
  // Overwriting the first byte means the thumbnail no longer decodes as a bitmap.
  bmp[0] = 'X';  // not a bitmap any more
  Rec records;
  records.u16(tagPreviewPicture).i32(static_cast<std::int32_t>(bmp.size()) + 16).i32(4).i32(5)
      .i32(static_cast<std::int32_t>(bmp.size())).raw(bmp).i32(0);
  records.u16(tagPreviewEnd).i32(0);
  // The cut-short case keeps 9 bytes, which are the tag (2), the length (4) and three bytes of the
  // columns field. The declared preview size still matches, so only the record inside is
  // incomplete.
  const struct {
    const char* Name;
    Bytes Records;
  } cases[] = {
      {"picture", records.b},
      {"cut short", Bytes(records.b.begin(), records.b.begin() + 9)},
  };
  for (const auto& c : cases) {
    Rec preview;
    preview.u16(kPreviewMagic).u16(0).i32(static_cast<std::int32_t>(c.Records.size())).raw(c.Records);
    Rec body;
    body.u16(tagTitle).i32(8 + 2).str("Hi").i32(0);
    TJigsawProject2 p;
    // In both cases the damaged thumbnail is dropped, no exception escapes and the body is still
    // read.
    ASSERT_NO_THROW(Load(p, ProjectStream(body.b, preview.b))) << c.Name;
    EXPECT_TRUE(p.PreviewPicture.Empty()) << c.Name;
    EXPECT_EQ(p.Title, "Hi") << c.Name;
  }
}

TEST_F(ProjectTest, InflatingStopsAtItsBoundAndSaysWhy) {
  const Bytes zeros(1 << 20, 0);
  const TMemoryStream packed(Compress(zeros));
  TMemoryStream out;
  // The flag starts true so the test can tell that a successful call clears it.
  bool tooLarge = true;
  // The limit equals the inflated size exactly, and that is still accepted.
  EXPECT_TRUE(StreamFunc().DecompressStream(packed, out, 1 << 20, &tooLarge));
  EXPECT_FALSE(tooLarge);
  EXPECT_EQ(out.Bytes(), zeros);
  // One byte under the limit fails, sets the flag and leaves the output stream empty.
  EXPECT_FALSE(StreamFunc().DecompressStream(packed, out, (1 << 20) - 1, &tooLarge));
  EXPECT_TRUE(tooLarge);
  EXPECT_EQ(out.Size(), 0);
  // Input that is not zlib data fails too, but with the flag false, which tells "too large" apart
  // from "damaged".
  const TMemoryStream junk(Bytes{1, 2, 3, 4});
  EXPECT_FALSE(StreamFunc().DecompressStream(junk, out, 1 << 20, &tooLarge));
  EXPECT_FALSE(tooLarge);
}

TEST_F(ProjectTest, AProjectBeyondTheBoundIsRefusedWithAClearMessage) {
  // A few hundred kilobytes that would inflate past the bound: refused without holding it.
  const std::int64_t size = TJigsawProject2::kMaxContentsSize + 1;
  // The output buffer is 1 MiB, far more than the deflated zeros need; the check in the loop
  // proves it never fills.
  Bytes packed(1 << 20);
  {
    // Zeros, deflated a block at a time so the test never holds them.
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 9), Z_OK);
    // Each input block is a single 1 MiB run of zeros that is reused, so the whole uncompressed
    // content is never in memory.
    std::vector<std::uint8_t> block(1 << 20, 0);
    std::int64_t left = size;
    zs.next_out = packed.data();
    zs.avail_out = static_cast<uInt>(packed.size());
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
      // Input is refilled only once deflate has consumed the previous block. The final block is
      // the remainder, left mod 1 MiB.
      if (zs.avail_in == 0 && left > 0) {
        const std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size()));
        zs.next_in = block.data();
        zs.avail_in = static_cast<uInt>(n);
        left -= n;
      }
      // Z_FINISH is passed once all input is queued, and the loop keeps calling until deflate
      // reports Z_STREAM_END.
      rc = deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      // Z_BUF_ERROR is zlib's "no progress possible" return and is not fatal, so it is tolerated
      // along with the two normal codes.
      ASSERT_TRUE(rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR);
      ASSERT_GT(zs.avail_out, 0u);
    }
    // Trims the buffer to the bytes deflate actually wrote.
    packed.resize(packed.size() - zs.avail_out);
    deflateEnd(&zs);
  }
  // The stream has no preview part, so the loader inflates the body straight away and must stop at
  // kMaxContentsSize.
  TJigsawProject2 p;
  TMemoryStream m(packed);
  try {
    p.LoadFromStream(&m);
    FAIL() << "no error";
  } catch (const EExecDataError& e) {
    EXPECT_NE(std::string(e.what()).find("1 GB"), std::string::npos) << e.what();
  }
}

TEST_F(ProjectTest, UnknownTagsAndReservedBlockAreSkipped) {
  Rec body;
  // An unknown tag is skipped by its length of 12, whatever its content.
  body.u16(4242).i32(12).raw(Bytes(12, 0xEE));
  // A reserved block is two zero i32 values, eight bytes.
  body.u16(tagReservedBlock).i32(8).i32(0).i32(0);
  body.u16(tagPreviewPicture).i32(2).u8(0).u8(0);  // preview tags inside the body are unknown
  // Reading the title after the three skipped records shows that the reader stayed aligned on
  // record boundaries.
  body.u16(tagTitle).i32(8 + 3).str("Yes").i32(0);
  TJigsawProject2 p;
  Load(p, ProjectStream(body.b));
  EXPECT_EQ(p.Title, "Yes");
  // The writer's own reserved block reads back as nothing.
  const Bytes saved = Save(p);
  const Bytes plain = BodyOf(saved);
  // Save writes this same eight-byte reserved block, and it must appear verbatim in the body.
  const Rec reserved = Rec().u16(tagReservedBlock).i32(8).i32(0).i32(0);
  EXPECT_NE(std::search(plain.begin(), plain.end(), reserved.b.begin(), reserved.b.end()), plain.end());
}

TEST_F(ProjectTest, InvalidHeaderAndDamagedBodies) {
  Rec bad;
  // This header differs from kBodyHeader, so the loader rejects the stream with the invalid-format
  // message before reading any records.
  bad.i32(0x595A5003).u16(tagEnd).i32(0);
  TJigsawProject2 p;
  try {
    TMemoryStream m(Compress(bad.b));
    p.LoadFromStream(&m);
    FAIL() << "no error";
  } catch (const EExecDataError& e) {
    EXPECT_STREQ(e.what(), "Stream data contains invalid project format.");
  }
  // Not zlib at all: the header read fails with the stream read error.
  TJigsawProject2 q;
  // These bytes are not a zlib stream; the failure surfaces as a read error while the header is
  // read.
  TMemoryStream junk(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_THROW(q.LoadFromStream(&junk), EReadError);
  // A body cut before its end record.
  Rec cut;
  // The title record is complete, but the stream ends without a tagEnd record.
  cut.i32(kBodyHeader).u16(tagTitle).i32(10).str("Hi").i32(0);
  TJigsawProject2 r;
  TMemoryStream m(Compress(cut.b));
  EXPECT_THROW(r.LoadFromStream(&m), EReadError);
  // No stream: nothing happens.
  r.LoadFromStream(nullptr);
}

// The project is kept small so that cutting the body every 7 bytes gives a manageable number of
// cases.
TEST_F(ProjectTest, EveryTruncationOrCorruptionFailsCleanly) {
  TJigsawProject2 p;
  p.AddPicture(0).Data.Bytes() = SmallJpeg(8, 8, 1);
  p.Banners().Add();
  p.StartScript().AddScript();
  const Bytes plain = BodyOf(Save(p));
  // The cut starts at 0, an empty body. Every cut, including one through the header, must raise an
  // EVnError.
  for (std::size_t cut = 0; cut < plain.size(); cut += 7) {
    Bytes damaged(plain.begin(), plain.begin() + static_cast<long>(cut));
    TJigsawProject2 q;
    TMemoryStream m(Compress(damaged));
    EXPECT_THROW(q.LoadFromStream(&m), EVnError) << cut;
  }
  // Flip bytes; any outcome but a crash or a foreign exception is fine.
  for (std::size_t i = 4; i < plain.size(); i += 3) {
    // Flipping starts at offset 4, after the body header, so most flips land in record data. Only
    // EVnError may escape; any other exception or a crash fails the test.
    Bytes damaged = plain;
    damaged[i] ^= 0xFF;
    TJigsawProject2 q;
    TMemoryStream m(Compress(damaged));
    try {
      q.LoadFromStream(&m);
    } catch (const EVnError&) {
    }
  }
}

TEST_F(ProjectTest, NegativeAndOversizedLengthsAreReadErrors) {
  // Each case declares a length or count beyond the data: a negative length, lengths of 2^29 and
  // more, a menu count of 2^28, a picture size of 2^30 and negative title lengths. The last two
  // are too short for their fixed fields: tagSavedGame needs at least columns and rows (8 bytes)
  // plus piece data, and the prepared layout needs three i32 values as well.
  const Bytes cases[] = {
      Rec().u16(4242).i32(-5).b,
      Rec().u16(4242).i32(1 << 30).b,
      Rec().u16(tagPicture).i32(1 << 30).i32(1).str("x").b,
      Rec().u16(tagSkin).i32(42).i32(1).u16(15).i32(0).i32(0).i32(1 << 29).b,
      Rec().u16(tagMenus).i32(4).i32(1 << 28).b,
      Rec().u16(tagTitle).i32(8).i32(-1).i32(-4).b,
      // Lengths too short for the fields in front of the piece data.
      Rec().u16(tagSavedGame).i32(11).i32(1).i32(1).i32(0).b,
      Rec().u16(tagPreparedLayout).i32(15).i32(5).i32(1).i32(1).i32(0).b,
  };
  // ProjectStream adds the end record, so each failure comes from the damaged record itself.
  for (const Bytes& c : cases) {
    TJigsawProject2 p;
    EXPECT_THROW(Load(p, ProjectStream(c)), EReadError);
  }
}

// Records as an independent writer lays them out, with distinct values and trailing skips that
// announce bytes: they load into the right members and are written back byte for byte.
TEST_F(ProjectTest, RecordsReadAndWriteTheirExactLayout) {
  // A nested object is written as its saved size followed by its saved bytes, the way the project
  // embeds script items and action groups.
  auto blockOf = [](const auto& Object) {
    TMemoryStream m;
    Object.SaveToStream(m);
    return Rec().i32(static_cast<std::int32_t>(m.Size())).raw(m.Bytes()).b;
  };
  TScriptItem script;
  script.SetID(21);
  script.Parameter().AddText("go");
  TActionGroup group;
  group.SetCaption("G");
  group.AddAction()->SetCaption("A");
  // Eighty bytes of piece data is what one cell of a saved game or prepared layout occupies in
  // these records.
  const Bytes pieces(80, 5), layoutPieces(80, 9), bmp = EncodeBmp(Bitmap32(2, 2), TBmpFormat::bf24);

  // Lengths worked out: tagSavedGame 92 = 8 (columns, rows) + 80 pieces + 4 for the trailing i32.
  // Some records end with an i32 that announces that many bytes after the declared length. For
  // tagPreparedLayout, 96 = 12 + 80 + 4, and its trailing 3 is stored as Reserved and followed by
  // three zero bytes. tagSkinButton 16 + 60 counts the 60 fixed bytes plus its two 8-byte images.
  // tagTimeDisplay 58 includes its size-prefixed ExtraData {1, 2}. tagHighScoreFile uses a
  // one-byte length prefix.
  const std::vector<Rec> records = {
      Rec().u16(tagSavedGame).i32(92).i32(2).i32(1).raw(pieces).i32(0),
      Rec().u16(tagPreparedLayout).i32(96).i32(5).i32(1).i32(2).raw(layoutPieces).i32(3).raw(Bytes(3, 0)),
      Rec().u16(tagLayout).i32(12).u8(3).u8(2).u8(1).u8(0).i32(0x123456).i32(0),
      Rec().u16(tagPieceRange).i32(16).i32(10).i32(40).u8(0).u8(0).u8(0).u8(0).i32(0),
      Rec().u16(tagPicturePieceRange).i32(17).i32(5).i32(2).i32(30).u8(1).i32(2).raw(Bytes(2, 0)),
      Rec().u16(tagPictureOrder).i32(8).u8(2).u8(0).u8(0).u8(0).i32(0),
      Rec().u16(tagTimeLimit).i32(12).u8(1).u8(0).u8(0).u8(0).i32(600).i32(0),
      Rec().u16(tagWindowStyle).i32(10 + 3).u16(15).i32(3).u8(7).u8(8).u8(9).i32(1).u8(0),
      Rec().u16(tagSkinButton).i32(16 + 60).i32(77).i32(3).i32(-4).i32(8).raw(Bytes(8, 1)).i32(0)
          .i32(8).raw(Bytes(8, 2)).i32(0).i32(2).i32(1).i32(5).i32(6),
      Rec().u16(tagPlayArea).i32(20).i32(1).i32(2).i32(640).i32(480).i32(4).raw(Bytes(4, 0)),
      Rec().u16(tagDefaultWallpaperMode).i32(8).i32(2).i32(1).u8(0),
      Rec().u16(tagSkin).i32(static_cast<std::int32_t>(bmp.size()) + 4 + 42).i32(9).u16(15)
          .i32(static_cast<std::int32_t>(bmp.size())).raw(bmp).i32(11).i32(1).i32(77)
          .i32(1).i32(2).i32(300).i32(200).i32(12).i32(13),
      Rec().u16(tagTitle).i32(4 + 8).str("Caf\xE9").i32(0),
      Rec().u16(tagIcon).i32(4 + 8).i32(4).raw(Bytes{0, 0, 1, 0}).i32(0),
      Rec().u16(tagWindowOptions).i32(6).u8(0).u8(2).i32(0),
      Rec().u16(tagWallpaperSetting).i32(16).i32(65536).i32(3).i32(15).i32(2).raw(Bytes(2, 0)),
      Rec().u16(tagActionGroup).i32(static_cast<std::int32_t>(blockOf(group).size())).raw(blockOf(group)),
      Rec().u16(tagStartIndexes).i32(8).i32(0).i32(0),
      Rec().u16(tagEdgeList).i32(8 + 8).i32(5).i32(2).raw(Bytes{1, 2, 3, 4, 5, 6, 7, 8}),
      Rec().u16(tagFixedShapes).i32(1).u8(0),
      Rec().u16(tagTimeDisplay).i32(2 + 5 + 51).i32(1).i32(9).i32(2).i32(3).i32(4).i32(5).u8(1).u8(6)
          .i32(0xFF).i32(0xFF00).str("Arial").i32(-12).i32(9).u8(5).i32(2).u8(1).u8(2),
      Rec().u16(tagPieceOptions).i32(3).u8(1).u8(2).u8(3),
      Rec().u16(tagSkinButtonAction).i32(static_cast<std::int32_t>(blockOf(script).size()) + 12).i32(8).i32(77)
          .raw(blockOf(script)).i32(14),
      Rec().u16(tagHighScoreEntry).i32(11 + 14).u8(1).u8(0).str("scores.html").i32(300).i32(200),
      Rec().u16(tagOptionBits).i32(4).i32(1 | 4 | (5 << 3) | 64 | (2 << 7)),
      Rec().u16(tagGuide).i32(6).u8(1).u8(100).i32(0x112233),
      Rec().u16(tagHighScoreFile).i32(9).u8(8).raw(Bytes{'m', 'i', 'n', 'e', '.', 'd', 'a', 't'}),
  };
  // All the records go into one body, so each must also leave the reader aligned for the record
  // after it.
  Rec body;
  for (const Rec& r : records) body.raw(r.b);
  TJigsawProject2 p;
  // Each field is checked against the member it loads into, so two fields read in the wrong order
  // would fail here.
  Load(p, ProjectStream(body.b));

  using std::make_tuple, std::tie;
  EXPECT_EQ(tie(p.SavedColumns, p.SavedRows), make_tuple(2, 1));
  EXPECT_EQ(p.SavedPieces.Bytes(), pieces);
  ASSERT_EQ(p.PreparedLayouts.size(), 1u);
  const TPreparedGame& layout = *p.PreparedLayouts[0];
  // Reserved holds the trailing skip count of 3 that was written after the piece data.
  EXPECT_EQ(tie(layout.ID, layout.Columns, layout.Rows, layout.Reserved), make_tuple(5, 1, 2, 3));
  EXPECT_EQ(layout.Pieces.Bytes(), layoutPieces);
  // The four leading bytes of tagLayout are scale, option, effect and a fourth byte that is not
  // kept here, followed by the colour.
  EXPECT_EQ(tie(p.LayoutScale, p.LayoutOption, p.LayoutEffect, p.LayoutColor), make_tuple(3, 2, 1, 0x123456));
  EXPECT_EQ(tie(p.PiecesMin, p.PiecesMax, p.PrepareGame), make_tuple(10, 40, 0));
  ASSERT_EQ(p.PieceRanges.size(), 1u);
  const TPieceRange& range = p.PieceRanges[0];
  EXPECT_EQ(tie(range.ID, range.PiecesMin, range.PiecesMax, range.Prepare, range.Reserved), make_tuple(5, 2, 30, 1, 2));
  EXPECT_EQ(p.PictureOrder, 2);
  EXPECT_EQ(tie(p.TimeLimited, p.TimeLimit), make_tuple(1, 600));
  EXPECT_EQ(p.WindowStyle, 15);
  EXPECT_EQ(p.InterfaceImage.Bytes(), (Bytes{7, 8, 9}));
  EXPECT_EQ(p.InterfaceReserved, 1);
  ASSERT_EQ(p.SkinButtons.size(), 1u);
  const TSkinButton& button = p.SkinButtons[0];
  // Width and height come after the four image blocks in the stream, not after Left and Top.
  EXPECT_EQ(tie(button.ID, button.Left, button.Top, button.Width, button.Height, button.Command, button.Reserved),
            make_tuple(77, 3, -4, 2, 1, 5, 6));
  EXPECT_EQ(tie(button.Image, button.UpImage, button.DownImage, button.ExtraImage),
            make_tuple(Bytes(8, 1), Bytes{}, Bytes(8, 2), Bytes{}));
  EXPECT_EQ(tie(p.PlayAreaLeft, p.PlayAreaTop, p.PlayAreaWidth, p.PlayAreaHeight, p.PlayAreaReserved),
            make_tuple(1, 2, 640, 480, 4));
  EXPECT_EQ(tie(p.DefaultWallpaperMode, p.DefaultWallpaperReserved), make_tuple(2, 1));
  ASSERT_EQ(p.Skins.size(), 1u);
  const TSkin& skin = *p.Skins[0];
  // The skin's Kind is the u16 15 and Reserved is the i32 11 after the image. ButtonIDs is read as
  // the count 1 followed by 77.
  EXPECT_EQ(tie(skin.ID, skin.Kind, skin.Reserved, skin.ButtonIDs), make_tuple(9, 15, 11, std::vector<std::int32_t>{77}));
  EXPECT_EQ(skin.Image.Bytes(), bmp);
  EXPECT_EQ(tie(skin.AreaLeft, skin.AreaTop, skin.AreaWidth, skin.AreaHeight, skin.AreaReserved, skin.Trailer),
            make_tuple(1, 2, 300, 200, 12, 13));
  EXPECT_EQ(p.Title, "Caf\xE9");
  EXPECT_EQ(p.Icon.Bytes(), (Bytes{0, 0, 1, 0}));
  EXPECT_EQ(tie(p.SoundEnabled, p.WindowPosition), make_tuple(0, 2));
  ASSERT_EQ(p.WallpaperSettings.size(), 1u);
  const TWallpaperSetting& setting = p.WallpaperSettings[0];
  EXPECT_EQ(tie(setting.ID, setting.Mode, setting.Reserved, setting.Skip), make_tuple(65536, 3, 15, 2));
  ASSERT_EQ(p.ActionGroups.size(), 1u);
  EXPECT_EQ(p.ActionGroups[0]->Caption(), "G");
  EXPECT_EQ(tie(p.WallpaperIndex, p.SkinIndex), make_tuple(0, 0));
  ASSERT_EQ(p.EdgeLists.size(), 1u);
  // Each edge entry is four bytes, so the count of 2 covers the eight entry bytes.
  EXPECT_EQ(tie(p.EdgeLists[0].ID, p.EdgeLists[0].Entries), make_tuple(5, Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(p.FixedShapes, 0);
  ASSERT_EQ(p.TimeDisplays.size(), 1u);
  const TTimeDisplay& display = *p.TimeDisplays[0];
  EXPECT_EQ(tie(display.ID, display.SkinID, display.Left, display.Top, display.Width, display.Height),
            make_tuple(1, 9, 2, 3, 4, 5));
  EXPECT_EQ(tie(display.UseBackground, display.Reserved, display.Color), make_tuple(1, 6, 0xFF));
  EXPECT_EQ(tie(display.Font.Color, display.Font.Name, display.Font.Height, display.Font.Size, display.Font.Style),
            make_tuple(0xFF00, "Arial", -12, 9, 5));
  // ExtraData is the size-prefixed block at the end of the time display: i32 2 and then the bytes
  // 1 and 2.
  EXPECT_EQ(display.ExtraData.Bytes(), (Bytes{1, 2}));
  EXPECT_EQ(tie(p.NoRotation, p.PieceOption, p.OutlineMode), make_tuple(1, 2, 3));
  ASSERT_EQ(p.SkinButtonActions.size(), 1u);
  const TSkinButtonAction& action = p.SkinButtonActions[0];
  EXPECT_EQ(tie(action.ID, action.ButtonID, action.Reserved), make_tuple(8, 77, 14));
  EXPECT_EQ(action.Script->ID(), 21);
  EXPECT_EQ(action.Script->Parameter().Count(), 1);
  const TCustomHighscoreEntryDlg& entry = p.HighScoreEntry;
  EXPECT_EQ(tie(entry.HighScorePageEnabled, entry.ShowHighScoresAfterEntry, entry.HighScorePage,
                entry.HighScorePageWidth, entry.HighScorePageHeight),
            make_tuple(1, 0, "scores.html", 300, 200));
  EXPECT_EQ(p.EdgeShade, 5);
  // The option bits 1 | 4 | (5 << 3) | 64 | (2 << 7) give EdgeShade 5 from bits 3 to 5 and
  // PreviewSize 2 from bit 7 upward.
  EXPECT_EQ(p.PreviewSize, 2);
  EXPECT_EQ(tie(p.GuideMode, p.GuideAlpha, p.GuideColor), make_tuple(1, 100, 0x112233));
  EXPECT_EQ(p.HighScoreFile, "mine.dat");

  const Bytes saved = Save(p);
  const Bytes plain = BodyOf(saved);
  // Writing back is checked record by record. Each hand-built record must appear unchanged
  // somewhere in the saved body, including its trailing skip bytes.
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Bytes& r = records[i].b;
    EXPECT_NE(std::search(plain.begin(), plain.end(), r.begin(), r.end()), plain.end())
        << "record " << i << ", tag " << (r[0] | r[1] << 8);
  }
  // The preview part: its size, then a picture record (no picture here) and the end record.
  const Bytes preview = Rec().u16(kPreviewMagic).u16(0).i32(28).u16(tagPreviewPicture).i32(16)
                            .i32(p.PreviewColumns).i32(p.PreviewRows).i32(0).i32(0).u16(tagPreviewEnd).i32(0).b;
  // The preview count 28 is the picture record (2 + 4 + 16) plus the end record (2 + 4). There is
  // no picture, so the bitmap size is 0.
  ASSERT_GE(saved.size(), preview.size());
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + static_cast<long>(preview.size())), preview);
}

// A record of fixed size whose length says otherwise is skipped whole; with its own length it is
// read, together with the bytes its trailing skip announces.
TEST_F(ProjectTest, FixedSizeRecordsOfAnotherLengthAreSkipped) {
  // Fields holds a record's content without tag or length. Value reads the member the record sets,
  // and Read is the value expected when the record is accepted.
  struct Case {
    std::uint16_t Tag;
    Bytes Fields;
    std::function<std::int32_t(const TJigsawProject2&)> Value;
    std::int32_t Read;
  };
  // Each record has one accepted length, the size of Fields. For most of them the last i32 is the
  // trailing skip count, zero here.
  const Case cases[] = {
      {tagLayout, Rec().u8(3).u8(2).u8(1).u8(0).i32(77).i32(0).b, [](const auto& p) { return p.LayoutColor; }, 77},
      {tagPictureOrder, Rec().u8(2).u8(0).u8(0).u8(0).i32(0).b, [](const auto& p) { return int(p.PictureOrder); }, 2},
      {tagTimeLimit, Rec().u8(1).u8(0).u8(0).u8(0).i32(600).i32(0).b, [](const auto& p) { return p.TimeLimit; }, 600},
      {tagPieceRange, Rec().i32(10).i32(40).u8(1).u8(0).u8(0).u8(0).i32(0).b, [](const auto& p) { return p.PiecesMax; }, 40},
      {tagPicturePieceRange, Rec().i32(5).i32(2).i32(30).u8(1).i32(0).b,
       [](const auto& p) { return static_cast<std::int32_t>(p.PieceRanges.size()); }, 1},
      {tagPlayArea, Rec().i32(1).i32(2).i32(640).i32(480).i32(0).b, [](const auto& p) { return p.PlayAreaWidth; }, 640},
      {tagDefaultWallpaperMode, Rec().i32(3).i32(0).b, [](const auto& p) { return p.DefaultWallpaperMode; }, 3},
      {tagWallpaperSetting, Rec().i32(65536).i32(2).i32(0).i32(0).b,
       [](const auto& p) { return static_cast<std::int32_t>(p.WallpaperSettings.size()); }, 1},
      {tagGuide, Rec().u8(1).u8(100).i32(0x112233).b, [](const auto& p) { return p.GuideColor; }, 0x112233},
  };
  for (const Case& c : cases) {
    const auto length = static_cast<std::int32_t>(c.Fields.size());
    // A title record after the record under test shows that the reader resumed at the right place;
    // its length 9 is 4 + 1 + 4.
    const Bytes title = Rec().u16(tagTitle).i32(9).str("T").i32(0).b;
    TJigsawProject2 fresh;
    const std::int32_t unread = c.Value(fresh);
    // The default must differ from Read; otherwise "skipped" and "read" could not be told apart.
    ASSERT_NE(unread, c.Read);

    TJigsawProject2 exact;
    Load(exact, ProjectStream(Rec().u16(c.Tag).i32(length).raw(c.Fields).raw(title).b));
    EXPECT_EQ(c.Value(exact), c.Read) << c.Tag;
    EXPECT_EQ(exact.Title, "T") << c.Tag;

    // The record's closing i32 as a trailing skip of 2: those bytes are passed over too.
    if (c.Tag != tagGuide) {
      Bytes skipping = c.Fields;
      // Sets the low byte of the closing i32 to 2, announcing the two 0xEE bytes written after the
      // record.
      skipping[skipping.size() - 4] = 2;
      TJigsawProject2 q;
      // tagGuide is left out of this step because its last i32 is the guide colour, not a skip
      // count.
      Load(q, ProjectStream(Rec().u16(c.Tag).i32(length).raw(skipping).u8(0xEE).u8(0xEE).raw(title).b));
      EXPECT_EQ(c.Value(q), c.Read) << c.Tag;
      EXPECT_EQ(q.Title, "T") << c.Tag;
    }

    for (const std::int32_t other : {length - 1, length + 1}) {
      Bytes fields = c.Fields;
      // Truncates or zero-pads the fields to the declared length, so the stream stays well formed
      // and only the length differs.
      fields.resize(static_cast<std::size_t>(other), 0);
      TJigsawProject2 q;
      Load(q, ProjectStream(Rec().u16(c.Tag).i32(other).raw(fields).raw(title).b));
      // A record whose length differs by even one byte is skipped as a whole, and the member keeps
      // its default.
      EXPECT_EQ(c.Value(q), unread) << c.Tag << " length " << other;
      EXPECT_EQ(q.Title, "T") << c.Tag << " length " << other;
    }
  }
}

TEST_F(ProjectTest, MenuTreeOfThreeLevelsRoundTrips) {
  TJigsawProject2 p;
  p.Menus.clear();
  // The arguments are name, caption, target list, placement, script ID, parent ID and visible, as
  // the checks below confirm.
  TMenuExRec& top = p.NewMenuEntry("Top", "T", p.Menus, 0, 7, 0, true);
  TMenuExRec& mid = p.NewMenuEntry("Mid", "-", top.Children, 1, -1, top.ID, false);
  TMenuExRec& leaf = p.NewMenuEntry("Leaf", "", mid.Children, 0, 11, mid.ID, true);
  leaf.Script->Parameter().AddText("http://x");
  TJigsawProject2 q;
  // Three nested levels must come back with their IDs, parent links, captions, placement,
  // visibility and script parameters intact.
  Load(q, Save(p));
  ASSERT_EQ(q.Menus.size(), 1u);
  const TMenuExRec& t = *q.Menus[0];
  ASSERT_EQ(t.Children.size(), 1u);
  const TMenuExRec& m = *t.Children[0];
  ASSERT_EQ(m.Children.size(), 1u);
  const TMenuExRec& l = *m.Children[0];
  EXPECT_EQ(t.ID, top.ID);
  EXPECT_EQ(m.ParentID, top.ID);
  EXPECT_EQ(m.Caption, "-");
  EXPECT_EQ(m.Visible, 0);
  EXPECT_EQ(m.Placement, 1);
  EXPECT_EQ(l.ParentID, mid.ID);
  EXPECT_EQ(l.Script->ID(), 11);
  ASSERT_EQ(l.Script->Parameter().Count(), 1);
}

TEST_F(ProjectTest, OldMenusWithZeroIdsGetFreshOnes) {
  Rec menu;
  menu.i32(1);                                                   // one top entry
  // Each old entry ends with its child count. Here A's count is the 2 on the next line, and B and
  // C each end with 0. The i32 4 before it is A's script ID.
  menu.i32(0).i32(0).u8(0).str("A").str("").u8(1).i32(4).i32(0);  // ID 0
  menu.i32(2);                                                   // two children
  menu.i32(0).i32(0).u8(0).str("B").str("").u8(1).i32(-1).i32(0).i32(0);
  menu.i32(0).i32(0).u8(0).str("C").str("").u8(1).i32(-1).i32(0).i32(0);
  Rec body;
  // The old menu tag takes the whole tree as one record; the length covers all three entries.
  body.u16(tagMenusOld).i32(static_cast<std::int32_t>(menu.b.size())).raw(menu.b);
  TJigsawProject2 p;
  Load(p, ProjectStream(body.b));
  ASSERT_EQ(p.Menus.size(), 1u);
  const TMenuExRec& a = *p.Menus[0];
  // Zero IDs are replaced with fresh non-zero ones that differ from each other. The children's
  // ParentID then points at the new parent ID, not at 0.
  EXPECT_NE(a.ID, 0);
  EXPECT_EQ(a.Script->ID(), 4);
  ASSERT_EQ(a.Children.size(), 2u);
  EXPECT_EQ(a.Children[0]->ParentID, a.ID);
  EXPECT_EQ(a.Children[1]->ParentID, a.ID);
  EXPECT_NE(a.Children[0]->ID, 0);
  EXPECT_NE(a.Children[0]->ID, a.Children[1]->ID);
}

TEST_F(ProjectTest, IconAndSkinButtonLengths) {
  Rec body;
  // An icon record with an empty image is the zero size and the trailing zero i32, eight bytes. It
  // loads as an empty icon and the title that follows is still read.
  body.u16(tagIcon).i32(8).i32(0).i32(0);
  body.u16(tagTitle).i32(9).str("Z").i32(0);
  TJigsawProject2 p;
  Load(p, ProjectStream(body.b));
  EXPECT_EQ(p.Icon.Size(), 0);
  EXPECT_EQ(p.Title, "Z");

  TJigsawProject2 q;
  TSkinButton b;
  b.Image = Bytes(8, 1);
  b.UpImage = Bytes(4, 2);
  q.SkinButtons.push_back(b);
  const Bytes plain = BodyOf(Save(q));
  // The tag's two bytes, low byte first, locate the skin button record in the saved body.
  const Bytes tag{tagSkinButton & 0xFF, tagSkinButton >> 8};
  const auto at = std::search(plain.begin(), plain.end(), tag.begin(), tag.end());
  ASSERT_NE(at, plain.end());
  std::int32_t l;
  std::memcpy(&l, &*(at + 2), 4);
  // The length is 60 fixed bytes plus the image bytes. Image has 8 and UpImage has 4, so 12 + 60 =
  // 72.
  EXPECT_EQ(l, 12 + 60);
}

TEST_F(ProjectTest, OptionBits) {
  TJigsawProject2 p;
  // 0x1C0 is bit 6 plus 3 << 7. Bit 6 gives PreviewVisible alone, bits 7 and up give PreviewSize
  // 3, and bits 3 to 5 are clear, so EdgeShade is 0.
  Load(p, ProjectStream(Rec().u16(tagOptionBits).i32(4).i32(0x1C0).b));
  EXPECT_EQ(p.Options, TProjectOptions{TProjectOption::PreviewVisible});
  EXPECT_EQ(p.EdgeShade, 0);
  EXPECT_EQ(p.PreviewSize, 3);
  TJigsawProject2 q;
  // Bits 0 and 1 give NoHighScores and DragModeOff, bits 3 to 5 give EdgeShade 7 and bits 7 and up
  // give PreviewSize 5. PreviewVisible is off because bit 6 is clear.
  Load(q, ProjectStream(Rec().u16(tagOptionBits).i32(4).i32(1 | 2 | (7 << 3) | (5 << 7)).b));
  EXPECT_TRUE(q.Options.Has(TProjectOption::NoHighScores));
  EXPECT_TRUE(q.Options.Has(TProjectOption::DragModeOff));
  EXPECT_FALSE(q.Options.Has(TProjectOption::PreviewVisible));
  EXPECT_EQ(q.EdgeShade, 7);
  EXPECT_EQ(q.PreviewSize, 5);
}

TEST_F(ProjectTest, FixUpsAfterLoading) {
  const Bytes bmp = EncodeBmp(Bitmap32(2, 2), TBmpFormat::bf24);
  const Bytes jpeg = SmallJpeg(8, 8, 3);
  Rec body;
  // Window style 19 with a bitmap image: after loading it becomes a skin of Kind 19 holding that
  // bitmap.
  body.u16(tagWindowStyle).i32(static_cast<std::int32_t>(bmp.size()) + 10).u16(19)
      .i32(static_cast<std::int32_t>(bmp.size())).raw(bmp).i32(0);
  for (std::int32_t id : {11, 12}) {
    // The tenth i32 is the button's command, id + 100. It turns into the script ID of the action
    // created for each button, so button 12 gets script 112.
    body.u16(tagSkinButton).i32(60).i32(id).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(id + 100).i32(0);
  }
  // The play area's width of 3 becomes the area width of the derived skin.
  body.u16(tagPlayArea).i32(20).i32(1).i32(2).i32(3).i32(4).i32(0);
  // Picture records give the length of the image data only; the ID and the name before it are not
  // counted.
  for (std::int32_t id : {65536, 131072})
    body.u16(tagPicture).i32(static_cast<std::int32_t>(jpeg.size())).i32(id).str("w").raw(jpeg).i32(0);
  body.u16(tagPicture).i32(static_cast<std::int32_t>(jpeg.size())).i32(5).str("p").raw(jpeg).i32(0);
  // Only the first wallpaper has a setting of its own. After loading there are three settings in
  // all.
  body.u16(tagWallpaperSetting).i32(16).i32(65536).i32(1).i32(0).i32(0);
  for (std::int32_t id : {3, 512, 65537})
    body.u16(tagSound).i32(1).i32(id).str("s").u8(0).i32(0);
  TJigsawProject2 p;
  Load(p, ProjectStream(body.b));
  ASSERT_EQ(p.Skins.size(), 1u);
  EXPECT_EQ(p.Skins[0]->Kind, 19);
  EXPECT_EQ(p.Skins[0]->ButtonIDs, (std::vector<std::int32_t>{11, 12}));
  EXPECT_EQ(p.Skins[0]->AreaWidth, 3);
  EXPECT_EQ(p.Skins[0]->Image.Bytes(), bmp);
  EXPECT_EQ(p.WallpaperSettings.size(), 3u);
  EXPECT_EQ(p.WallpaperIndex, 0);
  EXPECT_EQ(p.SkinIndex, 0);
  ASSERT_EQ(p.EdgeLists.size(), 1u);
  EXPECT_EQ(p.EdgeLists[0].ID, 5);
  // Only picture 5, the puzzle picture, gets an edge list, and its 8x8 JPEG gives 9 entries. The
  // same size appears as Bytes(36, 0) in the full round trip.
  EXPECT_EQ(p.EdgeLists[0].Count(), 9);
  ASSERT_EQ(p.SkinButtonActions.size(), 2u);
  EXPECT_EQ(p.SkinButtonActions[1].ButtonID, 12);
  EXPECT_EQ(p.SkinButtonActions[1].Script->ID(), 112);
  EXPECT_EQ(p.SoundFormats.Entries, (std::vector<std::pair<std::int32_t, std::uint8_t>>{{3, 1}, {512, 2}}));
  EXPECT_EQ(p.SoundFormats.Lookup(512), 2);
  EXPECT_EQ(p.SoundFormats.Lookup(65537), 0);
  EXPECT_EQ(p.WallpaperCount(), 2);
  EXPECT_EQ(p.PuzzlePictureCount(), 1);
}

TEST_F(ProjectTest, UndecodablePictureFailsTheEdgeListFixUp) {
  Rec body;
  // Three bytes that are not an image. Deriving the edge list has to decode the picture, so
  // loading fails with EImageError rather than a read error.
  body.u16(tagPicture).i32(3).i32(5).str("bad").u8(1).u8(2).u8(3).i32(0);
  TJigsawProject2 p;
  EXPECT_THROW(Load(p, ProjectStream(body.b)), EImageError);
}

TEST_F(ProjectTest, AddPictureAndFreshIdentifiers) {
  TJigsawProject2 p;
  for (int i = 0; i < 50; ++i) {
    TBMPData& puzzle = p.AddPicture(0);
    // A puzzle picture (kind 0) gets an ID above 0 and below 65536. A wallpaper (kind 1) gets an
    // ID that IsWallpaperID accepts.
    EXPECT_TRUE(puzzle.ID > 0 && puzzle.ID < 65536);
    TBMPData& wall = p.AddPicture(1);
    EXPECT_TRUE(IsWallpaperID(wall.ID));
  }
  std::vector<std::int32_t> ids;
  for (const auto& pic : p.Pictures) ids.push_back(pic->ID);
  std::sort(ids.begin(), ids.end());
  // After sorting, no two neighbours are equal, so all hundred IDs are distinct.
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  // Each puzzle picture adds a piece range and each wallpaper adds a wallpaper setting, fifty of
  // each.
  EXPECT_EQ(p.PieceRanges.size(), 50u);
  EXPECT_EQ(p.PieceRanges[0].PiecesMax, 50);
  EXPECT_EQ(p.WallpaperSettings.size(), 50u);
  TSkin& skin = p.NewSkin();
  EXPECT_EQ(skin.Kind, 15);
  EXPECT_NE(skin.ID, 0);
}

TEST_F(ProjectTest, AssignReplacesTheWholeProject) {
  TJigsawProject2 a;
  a.AddPicture(0).Data.Bytes() = SmallJpeg(8, 8, 1);
  a.Title = "A";
  TJigsawProject2 b;
  b.AddPicture(0).Data.Bytes() = SmallJpeg(8, 8, 2);
  b.AddPicture(0).Data.Bytes() = SmallJpeg(8, 8, 3);
  b.GuideMode = 0;
  // Assign copies a as a whole: b's second picture is gone, and GuideMode takes a's default of 2
  // even though b had changed it.
  b.Assign(a);
  EXPECT_EQ(b.Title, "A");
  EXPECT_EQ(b.Pictures.size(), 1u);
  EXPECT_EQ(b.GuideMode, 2);
}

TEST_F(ProjectTest, ReflectionDocument) {
  // Wraps the XML in a tagProperties record whose length is the document's size.
  auto withDocument = [](const std::string& xml) {
    return ProjectStream(Rec().u16(tagProperties).i32(static_cast<std::int32_t>(xml.size()))
                             .raw(Bytes(xml.begin(), xml.end())).b);
  };
  TJigsawProject2 p;
  p.Splash2().Width = 33;
  // The empty Splash2 element leaves its width at 33, and the absent Language leaves the list
  // empty.
  Load(p, withDocument("<TJigsawProject2><Tag>5</Tag><Splash2/></TJigsawProject2>"));
  EXPECT_EQ(p.Tag, 5);
  EXPECT_EQ(p.Splash2().Width, 33);
  EXPECT_TRUE(p.Language.empty());

  // The language text is stored deflated and Base64-encoded inside the element, and LanguageValue
  // returns "Leave now?" without the line break.
  const std::string quit = "quit=Leave now?\r\n";
  TMemoryStream plain(Bytes(quit.begin(), quit.end())), packed;
  StreamFunc().CompressStream(plain, packed);
  const std::string b64 = StreamFunc().EncodeBase64(packed);
  TJigsawProject2 q;
  // The lowercase tag element with non-numeric text leaves Tag at 0.
  Load(q, withDocument("<x><Language>" + b64 + "</Language><tag>abc</tag></x>"));
  EXPECT_EQ(q.LanguageValue("quit"), "Leave now?");
  EXPECT_EQ(q.Tag, 0);

  TJigsawProject2 r;
  // The Tag element is not closed, and the malformed document raises EExecDataError.
  EXPECT_THROW(Load(r, withDocument("<x><Tag>5</x>")), EExecDataError);
  // The stored document is written back as it came.
  TJigsawProject2 s;
  const std::string doc = "<r><Tag>9</Tag></r>";
  Load(s, withDocument(doc));
  // The document is kept as raw bytes and saved back unchanged, while its Tag value is still
  // applied when loaded.
  EXPECT_EQ(s.PropertyDocument(), Bytes(doc.begin(), doc.end()));
  TJigsawProject2 t;
  Load(t, Save(s));
  EXPECT_EQ(t.PropertyDocument(), Bytes(doc.begin(), doc.end()));
  EXPECT_EQ(t.Tag, 9);
}

TEST_F(ProjectTest, ClipboardCarriesTheSavedBytes) {
  TJigsawProject2 a;
  a.Title = "Clip";
  // The clipboard receives the project's saved bytes, and AssignFromClipboard loads them back.
  a.AssignToClipboard();
  TJigsawProject2 b;
  ASSERT_TRUE(b.AssignFromClipboard());
  EXPECT_EQ(b.Title, "Clip");
  // Once the clipboard holds data in another format, AssignFromClipboard returns false and the
  // project keeps its defaults.
  Clipboard().SetData("text/plain", {'x'});
  TJigsawProject2 c;
  EXPECT_FALSE(c.AssignFromClipboard());
  EXPECT_EQ(c.Title, "Pelmarine Jigsaw");
}

TEST_F(ProjectTest, ExtraImagesReplaceThePuzzlePictures) {
  TJigsawProject2 p;
  p.AddPicture(0).Data.Bytes() = SmallJpeg(8, 8, 1);
  TBMPData& wall = p.AddPicture(1);
  p.AddPicture(0).Data.Bytes() = SmallJpeg(8, 8, 2);
  p.AddPicture(0).Data.Bytes() = SmallJpeg(8, 8, 3);
  // The wallpaper sits at index 1 among all pictures before the extra images are applied.
  p.WallpaperIndex = 1;

  TExtJigsawImages images;
  TExtJigsawImage& jpeg = images.Add();
  jpeg.ImgFormat = TExtJigsawImage::TImageFormat::ifJPEG;
  jpeg.Stream().Bytes() = SmallJpeg(10, 6, 4);
  TExtJigsawImage& bmp = images.Add();
  bmp.ImgFormat = TExtJigsawImage::TImageFormat::ifBMP;
  bmp.ImageID = 77;
  bmp.Stream().Bytes() = EncodeBmp(Bitmap32(5, 3), TBmpFormat::bf24);
  // All three puzzle pictures are removed and the wallpaper is kept. The wallpaper moves to index
  // 0, and WallpaperIndex follows it.
  p.ApplyExtraImages(images);

  ASSERT_EQ(p.Pictures.size(), 3u);
  EXPECT_EQ(p.Pictures[0].get(), &wall);
  EXPECT_EQ(p.WallpaperIndex, 0);
  // New pictures are named Image#0, Image#1 and so on, in the order they were added. An image
  // whose ImageID is unset gets a fresh puzzle ID and a piece range with PiecesMax 24.
  EXPECT_EQ(p.Pictures[1]->Name, "Image#0");
  EXPECT_TRUE(IsPuzzlePictureID(p.Pictures[1]->ID) && p.Pictures[1]->ID != 0);
  EXPECT_EQ(p.FindPieceRange(p.Pictures[1]->ID)->PiecesMax, 24);
  EXPECT_EQ(p.Pictures[2]->Name, "Image#1");
  // An explicit ImageID of 77 is kept as the picture's ID.
  EXPECT_EQ(p.Pictures[2]->ID, 77);
  // The bitmap is stored as a JPEG.
  const TImageSize size = ReadJpegSize(p.Pictures[2]->Data.Memory(), static_cast<std::size_t>(p.Pictures[2]->Data.Size()));
  EXPECT_EQ(size, (TImageSize{5, 3}));
  EXPECT_EQ(p.PuzzlePictureCount(), 2);

  // An empty image set changes nothing; the wallpaper and both added pictures remain.
  TExtJigsawImages none;
  p.ApplyExtraImages(none);
  EXPECT_EQ(p.Pictures.size(), 3u);
}
