// The theme stream: its byte layout, round trips, bad data, Source files, and finding items.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/CodecTestUtil.h"
#include "gui/uVnThemeBitmap.h"
#include "SkinTestUtil.h"
#include "support/Bytes.h"
#include "support/TempDir.h"

using namespace tessellon;
using namespace skintest;

namespace {

// Writes the whole collection into a fresh memory stream and returns its bytes. The layout test
// compares these with a hand-built stream, and the truncation test cuts them into prefixes.
Bytes Save(const TVnThemeBitmapCollection& Theme) {
  TMemoryStream s;
  Theme.SaveToStream(s);
  return s.Bytes();
}

// Compares the two collections item by item and in order, down to every piece. The pieces only
// match when both sides were split: Sample splits the written side, and loading splits the read
// side.
void ExpectSameItems(TVnThemeBitmapCollection& A, TVnThemeBitmapCollection& B) {
  ASSERT_EQ(A.Count(), B.Count());
  for (int i = 0; i < A.Count(); ++i) {
    const TVnThemeBitmapItem& a = A.Item(i);
    const TVnThemeBitmapItem& b = B.Item(i);
    SCOPED_TRACE(a.SkinName);
    EXPECT_EQ(a.SkinName, b.SkinName);
    EXPECT_EQ(a.Source(), b.Source());
    EXPECT_EQ(a.SplitType, b.SplitType);
    EXPECT_EQ(a.Bitmap(), b.Bitmap());
    EXPECT_EQ(std::vector<int>({a.Left, a.Top, a.Right, a.Bottom, a.Width, a.Height, a.Border}),
              std::vector<int>({b.Left, b.Top, b.Right, b.Bottom, b.Width, b.Height, b.Border}));
    ASSERT_EQ(a.PieceCount(), b.PieceCount());
    for (int k = 0; k < a.PieceCount(); ++k) EXPECT_EQ(a.Piece(k), b.Piece(k)) << "piece " << k;
  }
}

// Three records of different rules, with alpha in the pictures.
TVnThemeBitmapCollection& Sample(TVnThemeBitmapCollection& Theme) {
  // The alpha of row 0 rises by 10 per column, from 0 to 230, so a round trip that lost or altered
  // alpha would show up in the bitmap comparison.
  Bitmap32 translucent = Coordinates(24, 10);
  for (int x = 0; x < 24; ++x) translucent.SetPixel(x, 0, Color32(1, 2, 3, std::uint8_t(x * 10)));
  TVnThemeBitmapItem& top = Theme.Add();
  top.SkinName = "Window_Top";
  top.MutableBitmap() = translucent;
  top.Left = 8, top.Right = 6, top.Width = 24, top.Height = 10;
  TVnThemeBitmapItem& button = Theme.Add();
  button.SkinName = "button";
  button.SplitType = 3;
  button.MutableBitmap() = Coordinates(20, 22, 7);
  button.Width = 20, button.Height = 22, button.Border = 5;
  // Geometry that the whole-image rule ignores, at the ends of the stored range.
  TVnThemeBitmapItem& whole = Theme.Add();
  whole.SkinName = "pic";
  whole.SplitType = 2;
  whole.MutableBitmap() = Coordinates(3, 3, 9);
  // 65535 and 65534 are the largest values a 16-bit geometry word holds, so they must survive the
  // round trip. The writer only refuses values outside 0..65535.
  whole.Left = 65535, whole.Top = 0, whole.Right = 1, whole.Bottom = 65534, whole.Width = 2, whole.Height = 3;
  whole.Border = 65535;
  // Splits every item up front so that the written side has pieces to compare against the ones
  // made while loading.
  for (int i = 0; i < Theme.Count(); ++i) Theme.Item(i).SplitBitmap();
  return Theme;
}

TEST(ThemeStream, RoundTripKeepsItemsAndPieces) {
  TVnThemeBitmapCollection written;
  Sample(written);
  // Not part of the format: they come back as one group, stretch, no transparent colour.
  written.Item(0).SetStyle(TVnDrawStyle::vndsTile);
  written.Item(1).TransparentColor = 0xFF;
  TVnThemeBitmapCollection read;
  Load(read, Save(written));
  // The transparent colour is not stored in the stream, so the written side is set back to none
  // before the comparison.
  written.Item(1).TransparentColor = kBitmapColorNone;
  ExpectSameItems(written, read);
  // Each of these three checks is a default that loading sets, whatever the written item had.
  EXPECT_EQ(read.Item(0).Style(), TVnDrawStyle::vndsStretch);
  EXPECT_EQ(read.Item(1).TransparentColor, kBitmapColorNone);
  EXPECT_EQ(read.Item(1).SplitCount, 1);
}

TEST(ThemeStream, ByteLayout) {
  Record r;
  r.SplitType = 2;
  r.Image = EncodeBmp(Coordinates(3, 2), TBmpFormat::bf32);
  r.SkinName = "Window_Top";
  // Geometry words 1 to 7 are all distinct, so any two fields swapped or misplaced by the reader
  // show up in the vector comparison below.
  for (int i = 0; i < 7; ++i) r.Geometry[i] = std::uint16_t(i + 1);
  const Bytes bytes = ThemeStream({r});

  TVnThemeBitmapCollection theme;
  Load(theme, bytes);
  ASSERT_EQ(theme.Count(), 1);
  const TVnThemeBitmapItem& item = theme.Item(0);
  EXPECT_EQ(item.SkinName, "Window_Top");
  EXPECT_EQ(item.Bitmap(), Coordinates(3, 2));
  EXPECT_EQ(std::vector<int>({item.Left, item.Top, item.Right, item.Bottom, item.Width, item.Height, item.Border}),
            std::vector<int>({1, 2, 3, 4, 5, 6, 7}));
  // Type 2 ignores the geometry and yields the whole picture as its single piece.
  EXPECT_EQ(item.PieceCount(), 1);  // split while loading
  // And our writer produces exactly these bytes.
  EXPECT_EQ(Save(theme), bytes);
}

TEST(ThemeStream, CountZeroEmptiesTheTheme) {
  TVnThemeBitmapCollection theme;
  Sample(theme);
  // A count of zero replaces the items already loaded rather than appending to them, so the three
  // sample items are gone.
  Load(theme, {0, 0});
  EXPECT_EQ(theme.Count(), 0);
  EXPECT_EQ(theme.FindItem("button"), nullptr);
}

TEST(ThemeStream, EmptyImageBlockGivesAnEmptyPicture) {
  Record r;
  r.SplitType = 0;
  r.SkinName = "nothing";
  r.Geometry[0] = 3;  // a left cap of an empty image is empty
  TVnThemeBitmapCollection theme;
  Load(theme, ThemeStream({r}));
  ASSERT_EQ(theme.Count(), 1);
  // A zero-length image block loads as an empty bitmap without an error, even though the record
  // asks for a left cap of 3.
  EXPECT_TRUE(theme.Item(0).Bitmap().Empty());
}

// --- bad data ------------------------------------------------------------------------------------

Bytes Bmp16384() {
  // An RLE8 BMP of 16384 x 16384 pixels in a few bytes: a valid picture that would take 1 GiB.
  codectest::BmpSpec spec;
  spec.Width = 16384;
  spec.Height = 16384;
  spec.BitCount = 8;
  // Compression 1 is BMP's RLE8, in which a tiny pixel stream can declare a picture of any size.
  spec.Compression = 1;
  spec.Palette = {0xFF000000, 0xFFFFFFFF};
  spec.Pixels = {0, 1};  // end of bitmap
  return codectest::MakeBmp(spec);
}

// Passes only when exactly E is thrown. No throw, or any other std::exception (reported with its
// type name), fails the test. Afterwards the partly loaded theme must still answer FindItem for
// every item it holds.
template <class E>
void ExpectLoadThrows(const Bytes& B, const char* What) {
  TVnThemeBitmapCollection theme;
  try {
    Load(theme, B);
    ADD_FAILURE() << What << ": no error";
  } catch (const E&) {
  } catch (const std::exception& e) {
    ADD_FAILURE() << What << ": " << typeid(e).name() << " " << e.what();
  }
  // Whatever was read so far can still be searched and used.
  for (int i = 0; i < theme.Count(); ++i) theme.FindItem(theme.Item(i).SkinName);
}

// The offsets used below follow the record layout: a 2-byte little-endian count, a 1-byte split
// type, then a 4-byte image block size and the image, a 4-byte Source length and the Source, a
// 4-byte name length and the name, and last the geometry.
TEST(ThemeStream, BadStreams) {
  Record good;
  good.SplitType = 2;
  good.Image = EncodeBmp(Coordinates(4, 4));
  good.SkinName = "a";
  const Bytes one = ThemeStream({good});
  // Overwrites the little-endian item count. A count of 2 claims one record more than the stream
  // holds.
  auto withCount = [&](std::uint16_t Count) {
    Bytes b = one;
    b[0] = std::uint8_t(Count), b[1] = std::uint8_t(Count >> 8);
    return b;
  };
  const std::size_t blockAt = 3;  // after the count and the split type
  // Writes V little-endian at At in a copy of the bytes. -1 becomes FF FF FF FF, which the reader
  // must refuse and not treat as a large unsigned size.
  auto patch32 = [](Bytes B, std::size_t At, std::int32_t V) {
    for (int i = 0; i < 4; ++i) B[At + std::size_t(i)] = std::uint8_t(std::uint32_t(V) >> (8 * i));
    return B;
  };
  // The Source length follows the image block. Since good has no Source, that length is 0 and the
  // name length sits four bytes later; for an image of N bytes, sourceAt is 7 + N and nameAt is 11
  // + N.
  const std::size_t sourceAt = blockAt + 4 + good.Image.size();
  const std::size_t nameAt = sourceAt + 4;

  ExpectLoadThrows<EReadError>({}, "empty stream");
  ExpectLoadThrows<EReadError>({1}, "half a count");
  ExpectLoadThrows<EReadError>(withCount(2), "count beyond the records");
  ExpectLoadThrows<EReadError>(withCount(65535), "huge count");
  ExpectLoadThrows<EReadError>(patch32(one, blockAt, -1), "negative block size");
  ExpectLoadThrows<EReadError>(patch32(one, blockAt, 0x7FFFFFFF), "block beyond the end");
  ExpectLoadThrows<EReadError>(patch32(one, sourceAt, 0x7FFFFFFF), "source beyond the end");
  ExpectLoadThrows<EReadError>(patch32(one, nameAt, 1000), "name beyond the end");
  // Dropping the final byte cuts the last geometry word in half.
  ExpectLoadThrows<EReadError>(Bytes(one.begin(), one.end() - 1), "geometry cut short");

  // From here on the stream's structure is sound but the picture or its geometry is not, so these
  // cases expect EImageError rather than EReadError.
  Record garbage = good;
  garbage.Image = {'h', 'e', 'l', 'l', 'o'};
  ExpectLoadThrows<EImageError>(ThemeStream({garbage}), "not a BMP");
  Record jpeg = good;
  jpeg.Image = EncodeJpeg(Coordinates(4, 4));
  ExpectLoadThrows<EImageError>(ThemeStream({jpeg}), "a JPEG where a BMP belongs");
  Record huge = good;
  huge.Image = Bmp16384();
  ExpectLoadThrows<EImageError>(ThemeStream({huge}), "huge picture");
  Record misfit = good;
  misfit.SplitType = 3;
  misfit.Geometry[4] = 5000, misfit.Geometry[5] = 5000, misfit.Geometry[6] = 2;  // cell larger than the image
  ExpectLoadThrows<EImageError>(ThemeStream({misfit}), "cell larger than the image");
}

// Every proper prefix of a valid stream, including the empty one, must fail with one of these two
// error kinds. Any other exception escapes and fails the test.
TEST(ThemeStream, EveryTruncationIsAReadOrImageError) {
  TVnThemeBitmapCollection theme;
  Sample(theme);
  const Bytes full = Save(theme);
  for (std::size_t n = 0; n < full.size(); ++n) {
    TVnThemeBitmapCollection t;
    TMemoryStream s(Bytes(full.begin(), full.begin() + std::ptrdiff_t(n)));
    try {
      t.LoadFromStream(s);
      ADD_FAILURE() << "prefix of " << n << " bytes loaded";
    } catch (const EReadError&) {
    } catch (const EImageError&) {
    }
  }
}

// Width must fit an unsigned 16-bit word, so both 65536 and -1 make the writer throw EWriteError.
TEST(ThemeStream, WriterRefusesWhatTheFormatCannotHold) {
  TVnThemeBitmapCollection theme;
  TVnThemeBitmapItem& item = theme.Add();
  item.Width = 65536;
  TMemoryStream s;
  EXPECT_THROW(theme.SaveToStream(s), EWriteError);
  item.Width = -1;
  EXPECT_THROW(theme.SaveToStream(s), EWriteError);
}

// --- Source files --------------------------------------------------------------------------------

class ThemeSource : public ::testing::Test {
protected:
  void Write(const std::string& Name, const Bytes& B) { testsupport::WriteBytes(Dir / Name, B); }
  // One whole-image record with a 2 x 2 picture of its own and the given Source.
  TVnThemeBitmapItem& LoadWithSource(TVnThemeBitmapCollection& Theme, const std::string& Source) {
    Record r;
    r.Image = EncodeBmp(Coordinates(2, 2, 1));
    r.Source = Source;
    r.SkinName = "item";
    // Source names are looked up in this folder, which is the test's temporary directory.
    Theme.Items().Folder = Dir.Path() + "/";
    // Load replaces the theme's items, so Item(0) is always the record just loaded, even when one
    // theme is reused across several calls.
    Load(Theme, ThemeStream({r}));
    return Theme.Item(0);
  }
  testsupport::TTempDir Dir;
};

// The file's extension picks the decoder, and the uppercase ".BMP" is accepted too. Data keeps the
// raw file bytes and Format records their kind.
TEST_F(ThemeSource, FilesReplaceThePictureByTheirExtension) {
  const Bytes bmp = EncodeBmp(Coordinates(4, 3, 2));
  Write("top.BMP", bmp);
  TVnThemeBitmapCollection theme;
  TVnThemeBitmapItem& item = LoadWithSource(theme, "top.BMP");
  EXPECT_EQ(item.Source(), "top.BMP");
  EXPECT_EQ(item.Bitmap(), Coordinates(4, 3, 2));
  EXPECT_EQ(item.Format, kBitmapFormatBmp);
  EXPECT_EQ(item.Data.Bytes(), bmp);
  EXPECT_EQ(item.Piece(0), Coordinates(4, 3, 2));  // split after the file was loaded

  Bitmap32 photo(8, 6);
  photo.Clear(0xFF808080);
  Write("p.jpeg", EncodeJpeg(photo));
  EXPECT_EQ(LoadWithSource(theme, "p.jpeg").Bitmap().Width(), 8);
  EXPECT_EQ(theme.Item(0).Format, kBitmapFormatJpeg);

  codectest::GifSpec gif;
  gif.Width = 5, gif.Height = 4;
  gif.GlobalMap = {0xFF000000, 0xFFFF0000};
  // A 5 x 4 frame whose 20 index bytes are all 1 maps every pixel to the second global colour, so
  // even the last pixel (4, 3) is red.
  gif.Frames.push_back({0, 0, 5, 4, false, 0, 10, -1, {}, Bytes(20, 1)});
  Write("g.gif", codectest::WriteGif(gif));
  EXPECT_EQ(LoadWithSource(theme, "g.gif").Bitmap().Pixel(4, 3), 0xFFFF0000u);
  EXPECT_EQ(theme.Item(0).Format, kBitmapFormatGif);
}

// PNG files and unknown files replace neither the embedded 2 x 2 picture nor its pieces. Their
// bytes and kind are still kept in Data and Format.
TEST_F(ThemeSource, PngAndUnknownFilesAreKeptButNotDecoded) {
  const Bytes png = EncodePng(Coordinates(4, 4));
  Write("p.png", png);
  Write("notes.txt", {'h', 'i'});
  TVnThemeBitmapCollection theme;
  for (const char* name : {"p.png", "notes.txt"}) {
    TVnThemeBitmapItem& item = LoadWithSource(theme, name);
    EXPECT_EQ(item.Bitmap(), Coordinates(2, 2, 1)) << name;
    EXPECT_EQ(item.Format, std::string(name) == "p.png" ? kBitmapFormatPng : kBitmapFormatUnknown);
    EXPECT_EQ(item.Data.Size(), std::string(name) == "p.png" ? std::int64_t(png.size()) : 2);
  }
}

// A missing file, a directory whose name ends in .bmp, and an empty Source all leave the embedded
// picture in place and store no data.
TEST_F(ThemeSource, MissingFilesAndDirectoriesChangeNothing) {
  std::filesystem::create_directories(Dir / "sub.bmp");
  TVnThemeBitmapCollection theme;
  for (const char* name : {"missing.bmp", "sub.bmp", ""}) {
    TVnThemeBitmapItem& item = LoadWithSource(theme, name);
    EXPECT_EQ(item.Bitmap(), Coordinates(2, 2, 1)) << name;
    EXPECT_EQ(item.Format, kBitmapFormatJpeg) << name;
    EXPECT_EQ(item.Data.Size(), 0) << name;
  }
}

TEST_F(ThemeSource, AnUndecodableFileIsAnImageError) {
  // The bytes FF D8 start a JPEG, so the .jpg file is handed to the decoder, which then fails on
  // the truncated remainder.
  Write("bad.jpg", {0xFF, 0xD8, 0xFF, 0x00});
  TVnThemeBitmapCollection theme;
  EXPECT_THROW(LoadWithSource(theme, "bad.jpg"), EImageError);
}

// --- finding items -------------------------------------------------------------------------------

TEST(FindItem, IgnoresCaseAndTakesTheLastItemWithPieces) {
  TVnThemeBitmapCollection theme;
  auto add = [&](const char* Name, std::uint8_t Type, std::uint8_t Tag) -> TVnThemeBitmapItem& {
    TVnThemeBitmapItem& item = theme.Add();
    item.SkinName = Name;
    item.SplitType = Type;
    item.MutableBitmap() = Coordinates(2, 2, Tag);
    return item;
  };
  add("Button", 2, 1);
  TVnThemeBitmapItem& second = add("BUTTON", 2, 2);
  add("button", 9, 3);  // an unknown rule makes no pieces: passed over
  add("other", 2, 4);

  // The match ignores case. "button" has an unknown rule and yields no pieces, so the last usable
  // match is "BUTTON", not "button".
  TVnThemeBitmapItem* found = theme.FindItem("bUtToN");
  ASSERT_EQ(found, &second);
  EXPECT_EQ(SourceTag(found->Piece(0).Pixel(0, 0)), 2);  // split on demand
  // Only whole names match: neither a prefix nor the empty name finds an item.
  EXPECT_EQ(theme.FindItem("butto"), nullptr);
  EXPECT_EQ(theme.FindItem(""), nullptr);
  // Splitting on demand happens once.
  theme.FindItem("button");
  EXPECT_EQ(second.PieceCount(), 1);
}

}  // namespace
