// Reading and writing the game data appended to a program image, and building executables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/ImageCodecs.h"
#include "data/uExecTrailer.h"
#include "data/uExtImgs.h"
#include "ExecTestUtil.h"

using namespace tessellon;
using namespace exectest;

namespace {

// Collects what one ReadAppendedData call yields: whether a project was found, the bytes left in
// the project and extra streams, and the offsets and sizes it reports through Info.
struct TRead {
  bool Found = false;
  Bytes Project;
  Bytes Extra;
  TAppendedDataInfo Info;
};

// Runs ReadAppendedData over an in-memory copy of File. It also checks that both output streams
// come back rewound to position 0, so callers can read them without seeking first.
TRead ReadBytes(const Bytes& File) {
  TMemoryStream file(File);
  TMemoryStream project, extra;
  TRead r;
  r.Found = ReadAppendedData(file, project, extra, &r.Info);
  r.Project = project.Bytes();
  r.Extra = extra.Bytes();
  EXPECT_EQ(project.Position(), 0);
  EXPECT_EQ(extra.Position(), 0);
  return r;
}

// A counter standing in for the project's fresh picture identifiers.
TFreshPictureID Counter(std::uint32_t First) {
  // The lambda keeps its own copy of the counter, so each Counter call starts a fresh sequence:
  // Counter(500) hands out 500, then 501, and so on.
  return [next = First]() mutable { return next++; };
}

// A small BMP and a small JPEG written by our own codecs.
void MakePictureFiles(const TTempDir& Dir, std::string& BmpName, std::string& JpgName) {
  // A 6 by 5 gradient, so both encoders get varied pixel data.
  Bitmap32 picture(6, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) picture.SetPixel(x, y, Color32(std::uint8_t(40 * x), std::uint8_t(50 * y), 90));
  BmpName = Dir / "a.bmp";
  // The upper-case extension is still taken as a JPEG: the block built from these files later
  // holds two images.
  JpgName = Dir / "b.JPG";
  WriteFile(BmpName, EncodeBmp(picture, TBmpFormat::bf24));
  WriteFile(JpgName, EncodeJpeg(picture));
}

}  // namespace

// --- Reading ---------------------------------------------------------------------------------------------

TEST(AppendedData, ProjectOnlyIsFoundThroughTheTrailerAtTheEnd) {
  const Bytes image = ElfImage(300, 1);
  const Bytes project = RandomBytes(77, 2);
  Bytes file = image;
  // The file is 300 image bytes, 77 project bytes and the 12-byte trailer S=77, O=300, 389 bytes
  // in all.
  Append(file, ProjectTail(project, std::uint32_t(image.size())));

  const TRead r = ReadBytes(file);
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Project, project);
  EXPECT_TRUE(r.Extra.empty());
  EXPECT_EQ(r.Info.ProjectOffset, 300);
  EXPECT_EQ(r.Info.ProjectSize, 77);
  EXPECT_FALSE(r.Info.HasExtraImages);
}

TEST(AppendedData, OffsetCountsFromTheStartOfTheFileNotFromTheTrailer) {
  // The project sits well before the trailer; the reader must seek to O, not to trailer - S.
  Bytes file = ElfImage(50, 3);
  const Bytes project = {'P', 'Z', 'Z', 1, 2, 3};
  // The project sits inside the image at byte 10 and only the trailer is appended, so the file is
  // 50 + 12 bytes long; trailer start minus S would give 44, not 10.
  std::copy(project.begin(), project.end(), file.begin() + 10);
  Put32(file, std::uint32_t(project.size()));
  Put32(file, 10);
  Put32(file, 250577);
  const TRead r = ReadBytes(file);
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Project, project);
}

TEST(AppendedData, ProjectFollowedByExtraImagesBlock) {
  const Bytes image = ElfImage(120, 4);
  const Bytes project = RandomBytes(40, 5);
  Bytes block = {0xA8, 0x0C};  // 3240
  Append(block, RandomBytes(13, 6));
  // Layout: 120 image bytes, 40 project bytes, the 12-byte project trailer, then the 15-byte block
  // and its 8-byte trailer of block size and extra magic value.
  Bytes file = image;
  Append(file, ProjectTail(project, 120));
  Append(file, block);
  Put32(file, std::uint32_t(block.size()));
  Put32(file, 100100);

  const TRead r = ReadBytes(file);
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Project, project);
  EXPECT_EQ(r.Extra, block);
  EXPECT_TRUE(r.Info.HasExtraImages);
  // The block starts right after the project trailer: 120 + 40 + 12 = 172.
  EXPECT_EQ(r.Info.ExtraImagesOffset, 120 + 40 + 12);
  EXPECT_EQ(r.Info.ExtraImagesSize, std::int64_t(block.size()));
}

TEST(AppendedData, TruncatedGarbageAndBadTrailers) {
  const Bytes image = ElfImage(64, 7);
  const Bytes project = RandomBytes(20, 8);
  auto withProject = [&](std::uint32_t S, std::uint32_t O) {
    Bytes f = image;
    Append(f, project);
    Put32(f, S);
    Put32(f, O);
    Put32(f, 250577);
    return f;
  };
  auto withBlock = [](Bytes f, const Bytes& Block, std::uint32_t N) {
    Append(f, Block);
    Put32(f, N);
    Put32(f, 100100);
    return f;
  };
  // With the project right after the 64-byte image, the valid trailer is S=20, O=64; that trailer
  // starts at 84 and the file is 96 bytes long.
  const Bytes good = withProject(20, 64);
  // The smallest well-formed block: the start word and an end record of length 0, 8 bytes.
  const Bytes block = {0xA8, 0x0C, 0xA9, 0x0C, 0, 0, 0, 0};

  enum class E { NoProject, Project, Error };
  struct Case {
    const char* Name;
    Bytes File;
    E Expect;
    Bytes Project = {};
  };
  Bytes magicOnly;
  Put32(magicOnly, 250577);
  Bytes shortTrailer = {1, 2, 3, 4};
  Put32(shortTrailer, 250577);
  Bytes extraMagicOnly;
  Put32(extraMagicOnly, 100100);
  // Worked bounds: S=21 at O=64 ends at 85, one byte into the trailer at 84. 0xFFFFFFF0 and
  // 0xFFFFFFFF read as negative values. The size good.size() + 8 + 1 = 105 plus the 8-byte block
  // trailer needs 113 bytes of a 112-byte file. O=70 with S=20 ends at 90, past 84.
  const Case cases[] = {
      {"empty file", {}, E::NoProject},
      {"three bytes", {1, 2, 3}, E::NoProject},
      {"project magic alone", magicOnly, E::NoProject},
      {"project trailer cut to 8 bytes", shortTrailer, E::NoProject},
      {"extra magic alone", extraMagicOnly, E::NoProject},
      {"garbage", RandomBytes(500, 9), E::NoProject},
      {"valid", good, E::Project, project},
      {"project of size 0", withProject(0, 84), E::Project, {}},
      {"project reaching into its trailer", withProject(21, 64), E::Error},
      {"project beyond the file", withProject(20, 5000), E::Error},
      {"size beyond the file", withProject(0x7FFFFFFF, 64), E::Error},
      {"offset and size overflowing", withProject(0x7FFFFFFF, 0x7FFFFFFF), E::Error},
      {"negative offset", withProject(20, 0xFFFFFFF0), E::Error},
      {"negative size", withProject(0xFFFFFFFF, 64), E::Error},
      {"valid with block", withBlock(good, block, 8), E::Project, project},
      {"block without a project before it", withBlock(image, block, 8), E::NoProject},
      {"block filling the whole file", withBlock({}, block, 8), E::NoProject},
      // N = 0 means the project trailer is looked for at the very end, where the extra magic is.
      {"block of size 0", withBlock(good, {}, 0), E::NoProject},
      {"block size negative", withBlock(good, block, 0xFFFFFFFF), E::Error},
      {"block larger than the file", withBlock(good, block, 100000), E::Error},
      {"block larger than the file by one", withBlock(good, block, std::uint32_t(good.size() + block.size() + 1)),
       E::Error},
      {"block with a bad project behind it", withBlock(withProject(20, 70), block, 8), E::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream file(c.File);
    // Both output streams start with leftover bytes, so the size checks below show that the reader
    // empties them instead of keeping old contents.
    TMemoryStream projectStream(Bytes{9, 9}), extraStream(Bytes{8});
    switch (c.Expect) {
      case E::Error:
        EXPECT_THROW(ReadAppendedData(file, projectStream, extraStream), EAppendedDataError);
        break;
      case E::NoProject:
        EXPECT_FALSE(ReadAppendedData(file, projectStream, extraStream));
        break;
      case E::Project:
        EXPECT_TRUE(ReadAppendedData(file, projectStream, extraStream));
        EXPECT_EQ(projectStream.Bytes(), c.Project);
        break;
    }
    if (c.Expect != E::Project) {
      // Nothing found (or a failure) hands both streams back empty.
      EXPECT_EQ(projectStream.Size(), 0);
      EXPECT_EQ(extraStream.Size(), 0);
    }
  }
}

TEST(AppendedData, ErrorsFromAFileNameTheFile) {
  TTempDir dir;
  Bytes f = ElfImage(16, 10);
  // The trailer S=5, O=1000 points past the end of this 28-byte file, which must raise an error
  // whose message contains the path.
  Put32(f, 5);
  Put32(f, 1000);
  Put32(f, 250577);
  WriteFile(dir / "bad", f);
  TMemoryStream project, extra;
  try {
    ReadAppendedData(dir / "bad", project, extra);
    FAIL() << "no error";
  } catch (const EAppendedDataError& e) {
    EXPECT_NE(std::string(e.what()).find(dir / "bad"), std::string::npos) << e.what();
  }
  // A file that cannot be opened raises the open error, not a data error.
  EXPECT_THROW(ReadAppendedData(dir / "missing", project, extra), EFOpenError);
}

// --- Stripping ---------------------------------------------------------------------------------------

TEST(AppendedData, ProgramImageSizeFollowsTheTrailers) {
  const Bytes image = ElfImage(40, 11);
  const Bytes project = RandomBytes(10, 12);
  Bytes withProject = image;
  Append(withProject, ProjectTail(project, 40));
  auto withBlock = [](Bytes f, std::size_t BlockSize, std::uint32_t N) {
    Append(f, RandomBytes(BlockSize, 13));
    Put32(f, N);
    Put32(f, 100100);
    return f;
  };
  // Image, a 10-byte project and a trailer with S=10 and the given O; the trailer starts at 50 and
  // the file is 62 bytes long.
  auto withTrailer = [&](std::uint32_t O) {
    Bytes f = image;
    Append(f, project);
    Put32(f, 10);
    Put32(f, O);
    Put32(f, 250577);
    return f;
  };
  // The block trailer N=9 leads back to the project trailer, which in turn gives O=40.
  const Bytes both = withBlock(withProject, 9, 9);
  struct Case {
    const char* Name;
    Bytes File;
    std::int64_t Expected;  // -1: the whole file
  };
  // Per these expectations, O is accepted from 0 up to the trailer's start (50 here) even where O
  // + S passes it, while 51 is refused; a refused or absent trailer gives the whole file size.
  const Case cases[] = {
      {"nothing appended", image, -1},
      {"tiny file", {1, 2}, -1},
      {"project", withProject, 40},
      {"project and block", both, 40},
      {"project at offset 0", withTrailer(0), 0},
      {"O up to the trailer", withTrailer(50), 50},
      {"O into the trailer", withTrailer(51), -1},
      {"O beyond the file", withTrailer(100000), -1},
      {"O negative", withTrailer(0xFFFFFFFF), -1},
      {"block without project trailer", withBlock(image, 9, 9), -1},
      {"block size negative", withBlock(withProject, 9, 0xFFFFFFF0), -1},
      {"block size beyond the file", withBlock(withProject, 9, 1000), -1},
      // A trailer is followed back once only: a block behind a block is not unwound.
      {"two blocks", withBlock(both, 5, 5), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The -1 marker is turned into the size of that case's file before comparing.
    const std::int64_t expected = c.Expected < 0 ? std::int64_t(c.File.size()) : c.Expected;
    EXPECT_EQ(ProgramImageSize(c.File.data(), std::int64_t(c.File.size())), expected);
  }

  TTempDir dir;
  WriteFile(dir / "exe", both);
  TMemoryStream out;
  // Only the program image part is written out: the 40 image bytes, without project, block or
  // trailers.
  StripAppendedData(dir / "exe", out);
  EXPECT_EQ(out.Bytes(), image);
}

// --- Writing and building ----------------------------------------------------------------------------

TEST(ExecutableBuilder, WriteExecutableLaysOutImageProjectTrailerAndBlock) {
  TTempDir dir;
  const Bytes image = ElfImage(200, 14);
  WriteFile(dir / "template", image);
  const Bytes project = RandomBytes(33, 15);
  // A block as the builder makes it: start word, end record, N = 8, 100100.
  const Bytes block = {0xA8, 0x0C, 0xA9, 0x0C, 0, 0, 0, 0, 8, 0, 0, 0, 0x04, 0x87, 0x01, 0x00};

  // The empty stream stands for no block. The same project stream is used again below and still
  // yields the full project each time, as the expected bytes show.
  TMemoryStream projectStream(project), blockStream(block), empty;
  ASSERT_TRUE(WriteExecutable(dir / "template", dir / "out1", projectStream, empty));
  Bytes expected = image;
  Append(expected, ProjectTail(project, 200));
  EXPECT_EQ(ReadFile(dir / "out1"), expected);

  // The block is appended as it is after the project trailer; no second trailer is added, since
  // the block already ends with its own.
  ASSERT_TRUE(WriteExecutable(dir / "template", dir / "out2", projectStream, blockStream));
  Append(expected, block);
  EXPECT_EQ(ReadFile(dir / "out2"), expected);

  // An empty project leaves an empty output (an old file of that name is overwritten).
  WriteFile(dir / "out3", image);
  // An empty project makes WriteExecutable return false and leaves a zero-length file in place of
  // the old one.
  EXPECT_FALSE(WriteExecutable(dir / "template", dir / "out3", empty, blockStream));
  EXPECT_TRUE(std::filesystem::exists(dir / "out3"));
  EXPECT_EQ(std::filesystem::file_size(dir / "out3"), 0u);

  // The output may be the template itself (its own project and block are replaced).
  ASSERT_TRUE(WriteExecutable(dir / "out2", dir / "out2", projectStream, empty));
  EXPECT_EQ(ReadFile(dir / "out2"), ReadFile(dir / "out1"));
}

TEST(ExecutableBuilder, BlockSizeIsStartWordRecordsAndEndRecord) {
  TTempDir dir;
  std::string bmp, jpg;
  MakePictureFiles(dir, bmp, jpg);
  WriteFile(dir / "skip.png", {1, 2, 3});
  TMemoryStream block;
  BuildExtraImagesBlock(Counter(500), {bmp, dir / "skip.png", jpg}, block);

  TExtJigsawImages images;
  images.LoadFromStream(block);
  ASSERT_EQ(images.Count(), 2);
  const std::int64_t l0 = images.Items(0).Stream().Size();
  const std::int64_t l1 = images.Items(1).Stream().Size();
  // Each image record has a 12-byte header (2-byte code, 4-byte length, 4-byte identifier, type
  // byte, format byte) before its data; the block opens with the 2-byte start word and closes with
  // the 6-byte end record.
  const std::int64_t n = 2 + (12 + l0) + (12 + l1) + 6;
  // The 8-byte trailer follows: the size n, which counts every byte before the trailer, then the
  // extra magic value.
  ASSERT_EQ(block.Size(), n + 8);
  EXPECT_EQ(Get32(block.Bytes(), std::size_t(n)), n);
  EXPECT_EQ(Get32(block.Bytes(), std::size_t(n + 4)), 100100);
  // The PNG file is skipped without drawing an identifier, so the two accepted files get 500 and
  // 501.
  EXPECT_EQ(images.Items(0).ImageID, 500u);
  EXPECT_EQ(images.Items(1).ImageID, 501u);

  // No accepted image: the start word and the end record only.
  BuildExtraImagesBlock(Counter(1), {dir / "skip.png"}, block);
  // 8 bytes of start word and empty end record, then N=8 and the extra magic value.
  EXPECT_EQ(block.Bytes(), (Bytes{0xA8, 0x0C, 0xA9, 0x0C, 0, 0, 0, 0, 8, 0, 0, 0, 0x04, 0x87, 0x01, 0x00}));
}

TEST(ExecutableBuilder, BuildThenReadRoundTrip) {
  TTempDir dir;
  std::string bmp, jpg;
  MakePictureFiles(dir, bmp, jpg);
  const Bytes image = ElfImage(1000, 16);
  WriteFile(dir / "game", image);
  const Bytes project = RandomBytes(500, 17);
  TMemoryStream projectStream(project);
  const TMemoryStream noIcon;

  // Images are stored in the order given, JPEG first; noIcon is an empty icon stream.
  BuildExecutable(projectStream, Counter(7), {jpg, bmp}, dir / "new", dir / "game", noIcon);
  SetExecutableBits(dir / "new");

  TMemoryStream readProject, readExtra;
  TAppendedDataInfo info;
  ASSERT_TRUE(ReadAppendedData(dir / "new", readProject, readExtra, &info));
  EXPECT_EQ(readProject.Bytes(), project);
  EXPECT_EQ(info.ProjectOffset, 1000);
  TExtJigsawImages images;
  images.LoadFromStream(readExtra);
  ASSERT_EQ(images.Count(), 2);
  EXPECT_EQ(images.Items(0).ImgFormat, TExtJigsawImage::TImageFormat::ifJPEG);
  EXPECT_EQ(images.Items(0).Stream().Bytes(), ReadFile(jpg));
  EXPECT_EQ(images.Items(1).ImgFormat, TExtJigsawImage::TImageFormat::ifBMP);
  EXPECT_EQ(images.Items(0).ImgType, TExtJigsawImageType::itPicture);
  const Bytes out = ReadFile(dir / "new");
  // The output begins with the template's 1000 bytes unchanged.
  EXPECT_TRUE(std::equal(image.begin(), image.end(), out.begin()));
}

TEST(ExecutableBuilder, RebuildingFromAGameReplacesItsProjectAndBlock) {
  TTempDir dir;
  std::string bmp, jpg;
  MakePictureFiles(dir, bmp, jpg);
  const Bytes image = ElfImage(700, 18);
  WriteFile(dir / "game", image);
  const TMemoryStream noIcon;

  TMemoryStream first(RandomBytes(300, 19));
  BuildExecutable(first, Counter(1), {bmp}, dir / "first", dir / "game", noIcon);
  const Bytes second = RandomBytes(222, 20);
  TMemoryStream secondStream(second);
  // The first output serves as the template, so its project and block must be removed before the
  // new ones are appended.
  BuildExecutable(secondStream, Counter(9), {jpg}, dir / "second", dir / "first", noIcon);

  // Exactly: image, the second project and its trailer, one block and its trailer.
  TMemoryStream block;
  // Counter(9) hands out 9 again, so this block matches the one inside "second" byte for byte.
  BuildExtraImagesBlock(Counter(9), {jpg}, block);
  Bytes expected = image;
  Append(expected, ProjectTail(second, 700));
  Append(expected, block.Bytes());
  EXPECT_EQ(ReadFile(dir / "second"), expected);

  TMemoryStream readProject, readExtra;
  ASSERT_TRUE(ReadAppendedData(dir / "second", readProject, readExtra));
  EXPECT_EQ(readProject.Bytes(), second);
  TExtJigsawImages images;
  images.LoadFromStream(readExtra);
  ASSERT_EQ(images.Count(), 1);
  EXPECT_EQ(images.Items(0).ImageID, 9u);
}

TEST(ExecutableBuilder, IconIsSkippedForProgramImagesThatAreNotPe) {
  TTempDir dir;
  const Bytes image = ElfImage(100, 21);
  WriteFile(dir / "game", image);
  TMemoryStream project(RandomBytes(10, 22));
  // An icon file header with no images; for an ELF template the icon is not applied and no error
  // is raised.
  const TMemoryStream icon(Bytes{0, 0, 1, 0, 0, 0});
  BuildExecutable(project, Counter(1), {}, dir / "new", dir / "game", icon);
  const Bytes out = ReadFile(dir / "new");
  ASSERT_GE(out.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), out.begin()));
}

TEST(ExecutableBuilder, SetExecutableBitsAddsXWhereRIs) {
  TTempDir dir;
  const std::string name = dir / "f";
  WriteFile(name, {1});
  struct Case {
    mode_t Before, After;
  };
  // Execute is added for each class that can read: 0644 becomes 0755 and 0604 becomes 0705, while
  // write-only 0200 gains nothing.
  for (const Case c : {Case{0644, 0755}, Case{0640, 0750}, Case{0600, 0700}, Case{0200, 0200}, Case{0604, 0705}}) {
    ASSERT_EQ(::chmod(name.c_str(), c.Before), 0);
    SetExecutableBits(name);
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // Masking with 07777 drops the file-type bits of st_mode and keeps the permission and special
    // bits.
    EXPECT_EQ(st.st_mode & 07777, c.After) << std::oct << c.Before;
  }
  // A file that does not exist raises EFOpenError.
  EXPECT_THROW(SetExecutableBits(dir / "missing"), EFOpenError);
}
