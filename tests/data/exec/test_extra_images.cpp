// The extra-images block: reading it into the collection, writing records from image files,
// and turning items into JPEG picture data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ImageCodecs.h"
#include "data/uExtImgs.h"
#include "ExecTestUtil.h"

using namespace tessellon;
using namespace exectest;

namespace {

// Writes a raw record: 16-bit code, 32-bit length, body. The length is not tied to the body, so
// malformed records can be built.
void PutRecord(Bytes& B, std::uint16_t Code, std::uint32_t L, const Bytes& Body) {
  Put16(B, Code);
  Put32(B, L);
  Append(B, Body);
}

// Writes an image record with code 3242. Its length counts only the image data, not the 6 bytes of
// identifier, type and format after it, so the record takes 12 + File.size() bytes.
void PutImage(Bytes& B, std::uint32_t ID, std::uint8_t Type, std::uint8_t Format, const Bytes& File) {
  Put16(B, 3242);
  Put32(B, std::uint32_t(File.size()));
  Put32(B, ID);
  Put8(B, Type);
  Put8(B, Format);
  Append(B, File);
}

// The divisions by W - 1 and H - 1 need both sizes to be at least 2. With Alpha, alpha is 10 + 20
// * x, so it varies along each row and the picture is not opaque.
Bitmap32 Picture(int W, int H, bool Alpha) {
  Bitmap32 b(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      b.SetPixel(x, y, Color32(std::uint8_t(255 * x / (W - 1)), std::uint8_t(255 * y / (H - 1)), 128,
                               Alpha ? std::uint8_t(10 + 20 * x) : 255));
  return b;
}

}  // namespace

TEST(ExtraImages, ReadsImageRecordsAndSkipsUnknownOnes) {
  const Bytes jpegBytes = {0xFF, 0xD8, 0xFF, 1, 2, 3};
  const Bytes bmpBytes = {'B', 'M', 7, 7};
  Bytes block;
  Put16(block, 3240);
  PutImage(block, 77, 0, 1, jpegBytes);
  // An unknown code with length 5 and the code after the image code with length 0 are both passed
  // over by their lengths.
  PutRecord(block, 999, 5, {9, 9, 9, 9, 9});
  PutRecord(block, 3242 + 1, 0, {});
  // Type before format: a wallpaper (1) in BMP (0) tells the two bytes apart.
  PutImage(block, 0, 1, 0, bmpBytes);
  PutRecord(block, 3241, 0, {});
  Append(block, {0xDE, 0xAD});  // behind the end record: never read

  TMemoryStream stream(block);
  TExtJigsawImages images;
  images.LoadFromStream(stream);
  ASSERT_EQ(images.Count(), 2);
  EXPECT_EQ(images.Items(0).ImageID, 77u);
  EXPECT_EQ(images.Items(0).ImgType, TExtJigsawImageType::itPicture);
  EXPECT_EQ(images.Items(0).ImgFormat, TExtJigsawImage::TImageFormat::ifJPEG);
  EXPECT_EQ(images.Items(0).Stream().Bytes(), jpegBytes);
  EXPECT_EQ(images.Items(1).ImageID, 0u);
  EXPECT_EQ(images.Items(1).ImgType, TExtJigsawImageType::itWallpaper);
  EXPECT_EQ(images.Items(1).ImgFormat, TExtJigsawImage::TImageFormat::ifBMP);
  EXPECT_EQ(images.Items(1).Stream().Bytes(), bmpBytes);
  // Loaded item streams are left at position 0.
  EXPECT_EQ(images.Items(1).Stream().Position(), 0);

  // Reading again appends; the stream is read from its start whatever its position.
  stream.SetPosition(10);
  images.LoadFromStream(stream);
  // The two images are read again and added after the two already there.
  EXPECT_EQ(images.Count(), 4);
}

TEST(ExtraImages, BlocksWithoutStartWordOrEndRecord) {
  struct Case {
    const char* Name;
    Bytes Block;
    int Count;
  };
  Bytes noEnd;
  Put16(noEnd, 3240);
  PutImage(noEnd, 5, 0, 1, {1, 2});
  Bytes wrongStart;
  Put16(wrongStart, 3241);
  PutImage(wrongStart, 5, 0, 1, {1, 2});
  Bytes emptyImage;
  Put16(emptyImage, 3240);
  PutImage(emptyImage, 5, 0, 1, {});
  // Without the right start word nothing is read, even though a valid image record follows.
  // Without an end record, the records up to the end of the stream are kept. An image with no data
  // still counts.
  const Case cases[] = {
      {"empty stream", {}, 0},
      {"one byte", {0xA8}, 0},
      {"start word only", {0xA8, 0x0C}, 0},
      {"wrong start word", wrongStart, 0},
      {"no end record", noEnd, 1},
      {"image of zero bytes", emptyImage, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream stream(c.Block);
    TExtJigsawImages images;
    EXPECT_NO_THROW(images.LoadFromStream(stream));
    EXPECT_EQ(images.Count(), c.Count);
  }
}

TEST(ExtraImages, BadLengthsAreReadErrorsAndLeaveTheCollectionAlone) {
  auto block = [](auto Fill) {
    Bytes b;
    Put16(b, 3240);
    PutImage(b, 1, 0, 1, {4, 4, 4});  // a good record first: it must not be kept either
    Fill(b);
    return b;
  };
  struct Case {
    const char* Name;
    Bytes Block;
  };
  // Worked numbers: an image record needs 6 bytes after its length plus the image, so length 15
  // needs 21 bytes where 20 follow, and length 0 with 3 bytes cannot hold the 6. A lone 0xA9 is
  // half a code, and 3241 with two more bytes lacks half its length field. 0xFFFFFFFF and
  // 0x80000000 are negative as signed lengths.
  const Case cases[] = {
      {"image length negative", block([](Bytes& b) { PutRecord(b, 3242, 0xFFFFFFFF, Bytes(20, 0)); })},
      {"image length huge", block([](Bytes& b) { PutRecord(b, 3242, 0x7FFFFFFF, Bytes(20, 0)); })},
      {"image longer than the rest", block([](Bytes& b) { PutRecord(b, 3242, 15, Bytes(20, 0)); })},
      {"image header cut short", block([](Bytes& b) { PutRecord(b, 3242, 0, {1, 0, 0}); })},
      {"unknown record length negative", block([](Bytes& b) { PutRecord(b, 17, 0x80000000, Bytes(4, 0)); })},
      {"unknown record longer than the rest", block([](Bytes& b) { PutRecord(b, 17, 5, Bytes(4, 0)); })},
      {"code cut short", block([](Bytes& b) { Put8(b, 0xA9); })},
      {"length cut short", block([](Bytes& b) { Put16(b, 3241); Put16(b, 0); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream stream(c.Block);
    TExtJigsawImages images;
    // The collection is seeded with one item, so the checks show that a failed load neither keeps
    // the good first record nor disturbs what was there.
    images.Add().ImageID = 42;
    EXPECT_THROW(images.LoadFromStream(stream), EReadError);
    ASSERT_EQ(images.Count(), 1);
    EXPECT_EQ(images.Items(0).ImageID, 42u);
  }
}

TEST(ExtraImages, SaveLoadAndAssignKeepEveryField) {
  TExtJigsawImages images;
  auto& a = images.Add();
  a.ImageID = 0xFFFFFFFF;
  a.ImgType = TExtJigsawImageType::itWallpaper;
  a.ImgFormat = TExtJigsawImage::TImageFormat::ifBMP;
  a.Stream().Bytes() = RandomBytes(100, 1);
  auto& b = images.Add();
  b.ImageID = 3;
  // Values outside the enumerations are carried as they are.
  b.ImgType = static_cast<TExtJigsawImageType>(7);
  b.ImgFormat = static_cast<TExtJigsawImage::TImageFormat>(9);

  TMemoryStream block;
  images.SaveToStream(block);
  // The 2-byte start word, records of 12 + 100 and 12 + 0 bytes, and the 6-byte end record: 132
  // bytes.
  EXPECT_EQ(block.Size(), 2 + (12 + 100) + (12 + 0) + 6);
  TExtJigsawImages read;
  read.LoadFromStream(block);
  TExtJigsawImages copy;
  copy.Add();
  // Assign replaces the item already in copy, leaving exactly the two read items.
  copy.Assign(read);
  images.Clear();  // the copies own their own streams
  for (const TExtJigsawImages* c : {&read, &copy}) {
    ASSERT_EQ(c->Count(), 2);
    EXPECT_EQ(c->Items(0).ImageID, 0xFFFFFFFFu);
    EXPECT_EQ(c->Items(0).ImgType, TExtJigsawImageType::itWallpaper);
    EXPECT_EQ(c->Items(0).ImgFormat, TExtJigsawImage::TImageFormat::ifBMP);
    EXPECT_EQ(c->Items(0).Stream().Bytes(), RandomBytes(100, 1));
    EXPECT_EQ(static_cast<int>(c->Items(1).ImgType), 7);
    EXPECT_EQ(static_cast<int>(c->Items(1).ImgFormat), 9);
    EXPECT_EQ(c->Items(1).Stream().Size(), 0);
  }
}

TEST(ExtraImages, CopyToStoresBmpAsJpegAndJpegAsItIs) {
  const Bitmap32 picture = Picture(16, 12, false);
  TExtJigsawImage bmp;
  bmp.ImgFormat = TExtJigsawImage::TImageFormat::ifBMP;
  bmp.Stream().Bytes() = EncodeBmp(picture, TBmpFormat::bf24);
  // The target starts with unrelated bytes, so the checks show CopyTo replaces its whole contents
  // and rewinds it.
  TMemoryStream data(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  bmp.CopyTo(data);
  EXPECT_EQ(data.Position(), 0);
  EXPECT_EQ(data.Bytes(), EncodeJpeg(picture));  // the encoder's default settings
  ASSERT_EQ(DetectImageFormat(data.Memory(), data.Bytes().size()), TImageFormat::ifJpeg);
  const Bitmap32 decoded = LoadJpeg(data.Memory(), data.Bytes().size());
  EXPECT_EQ(decoded.Width(), 16);
  EXPECT_EQ(decoded.Height(), 12);

  TExtJigsawImage jpeg;
  // The format is left at its default here, and CopyTo hands over the stored JPEG bytes unchanged.
  jpeg.Stream().Bytes() = EncodeJpeg(picture, 90);
  jpeg.CopyTo(data);
  EXPECT_EQ(data.Bytes(), jpeg.Stream().Bytes());
  EXPECT_EQ(data.Position(), 0);

  TExtJigsawImage broken;
  broken.ImgFormat = TExtJigsawImage::TImageFormat::ifBMP;
  broken.Stream().Bytes() = {'B', 'M', 0, 0};
  // A BMP that cannot be decoded throws and leaves the target stream empty.
  EXPECT_THROW(broken.CopyTo(data), EImageError);
  EXPECT_EQ(data.Size(), 0);
}

TEST(ExtraImages, ImageRecordsFromFiles) {
  TTempDir dir;
  const Bitmap32 opaque = Picture(5, 4, false);
  const Bitmap32 alpha = Picture(5, 4, true);
  // A 32-bit file of an opaque picture is stored as 24 bits; alpha keeps 32 bits.
  WriteFile(dir / "opaque.BMP", EncodeBmp(opaque, TBmpFormat::bf32));
  WriteFile(dir / "alpha.bmp", EncodeBmp(alpha, TBmpFormat::bf32));
  const Bytes jpeg = EncodeJpeg(opaque);
  WriteFile(dir / "photo.Jpg", jpeg);
  // These hold a real JPEG but are skipped: only the extension decides, ".jpeg" is not accepted,
  // and a bare "bmp" has no extension.
  for (const char* skipped : {"p.png", "p.jpeg", "p.gif", "p", "bmp"}) WriteFile(dir / skipped, jpeg);
  WriteFile(dir / "fake.jpg", {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'});
  WriteFile(dir / "fake.bmp", {'B', 'M'});

  std::uint32_t next = 100;
  const TFreshPictureID fresh = [&] { return next++; };
  TMemoryStream block;
  for (const char* skipped : {"p.png", "p.jpeg", "p.gif", "p", "bmp", "missing.png"}) {
    // "missing.png" also returns false instead of raising an open error, so the extension is
    // checked before the file is opened.
    EXPECT_FALSE(WriteImageRecord(fresh, dir / skipped, block)) << skipped;
  }
  EXPECT_EQ(block.Size(), 0);
  // Skipped files draw no identifier.
  EXPECT_EQ(next, 100u);

  block.Clear();
  // The start word is put in by hand and the position set after it, so the records follow it and
  // the block loads.
  block.Bytes() = {0xA8, 0x0C};
  block.SetPosition(2);
  ASSERT_TRUE(WriteImageRecord(fresh, dir / "opaque.BMP", block));
  ASSERT_TRUE(WriteImageRecord(fresh, dir / "alpha.bmp", block));
  ASSERT_TRUE(WriteImageRecord(fresh, dir / "photo.Jpg", block));
  // With an empty file list, WriteExtraImages adds only the end record.
  WriteExtraImages(fresh, block, {});  // the end record alone

  TExtJigsawImages images;
  images.LoadFromStream(block);
  ASSERT_EQ(images.Count(), 3);
  EXPECT_EQ(images.Items(0).ImageID, 100u);
  EXPECT_EQ(images.Items(0).ImgFormat, TExtJigsawImage::TImageFormat::ifBMP);
  EXPECT_EQ(images.Items(0).Stream().Bytes(), EncodeBmp(opaque, TBmpFormat::bf24));
  EXPECT_EQ(images.Items(1).Stream().Bytes(), EncodeBmp(alpha, TBmpFormat::bf32));
  // Identifiers are drawn in call order: 100, 101 and 102.
  EXPECT_EQ(images.Items(2).ImageID, 102u);
  EXPECT_EQ(images.Items(2).ImgFormat, TExtJigsawImage::TImageFormat::ifJPEG);
  EXPECT_EQ(images.Items(2).Stream().Bytes(), jpeg);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(images.Items(i).ImgType, TExtJigsawImageType::itPicture);

  TMemoryStream other;
  // Content that does not decode raises EImageError even under an accepted extension; a .jpg that
  // does not exist raises EFOpenError.
  EXPECT_THROW(WriteImageRecord(fresh, dir / "fake.jpg", other), EImageError);
  EXPECT_THROW(WriteImageRecord(fresh, dir / "fake.bmp", other), EImageError);
  EXPECT_THROW(WriteImageRecord(fresh, dir / "missing.jpg", other), EFOpenError);
}
