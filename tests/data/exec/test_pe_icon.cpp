// Replacing the icon image of a PE executable in place, on small PE files built here byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/uExecTrailer.h"
#include "data/uPeResources.h"
#include "ExecTestUtil.h"

using namespace tessellon;
using namespace exectest;

namespace {

// Resource data RVAs map to file positions by subtracting this and adding kSectionFile.
constexpr std::uint32_t kSectionVA = 0x2000;
constexpr std::uint32_t kSectionFile = 0x400;
// The replacement picks the icon-file image whose size equals this resource size.
constexpr std::uint32_t kIconSize = 40;
// 0x500 in the file, which is RVA kSectionVA + 0x100.
constexpr std::size_t kIcon1At = kSectionFile + 0x100;   // icon 1 image
constexpr std::size_t kCursorAt = kSectionFile + 0x140;  // a cursor image of the same size
constexpr std::size_t kIcon2At = kSectionFile + 0x180;   // icon 2 image, 24 bytes

// Lets a case move or resize the resource data directory, or switch to the 64-bit optional header.
struct TPeOptions {
  std::uint32_t ResourceRva = kSectionVA;
  std::uint32_t ResourceSize = 0x200;
  bool Pe64 = false;
};

// DOS header, "PE\0\0", file header, optional header, ".text" and ".rsrc" sections. The resource
// tree: cursor (type 1) -> name 1 -> data; icon (type 3) -> name 1 -> language 0x409 -> data, and
// name 2 -> language 0x409 -> data. Offsets of the resource section are given relative to it.
Bytes MakePe(const TPeOptions& O = {}) {
  // 0x600 bytes: headers, .text raw data at 0x200 and the 0x200-byte .rsrc section at 0x400, which
  // runs to the end of the file.
  Bytes f(0x600, 0);
  f[0] = 'M';
  f[1] = 'Z';
  // The DOS header field at offset 60 points to the PE signature at 64.
  Set32(f, 60, 64);
  std::memcpy(&f[64], "PE\0\0", 4);
  const std::size_t fileHeader = 68;
  // The file header is 20 bytes, so the optional header begins at 88.
  Set16(f, fileHeader, 0x14C);
  Set16(f, fileHeader + 2, 2);  // sections
  const std::uint32_t optionalSize = O.Pe64 ? 240 : 224;
  Set16(f, fileHeader + 16, optionalSize);
  const std::size_t optional = fileHeader + 20;
  // Optional header magic: 0x10B for PE32, 0x20B for PE32+.
  Set16(f, optional, O.Pe64 ? 0x20B : 0x10B);
  // Data directories start 96 bytes into a PE32 optional header and 112 into PE32+; the 4 bytes
  // before them hold the directory count.
  const std::size_t directories = optional + (O.Pe64 ? 112 : 96);
  Set32(f, directories - 4, 16);
  // Directory entry 2 is the resource table, at 8 bytes per entry.
  Set32(f, directories + 2 * 8, O.ResourceRva);
  Set32(f, directories + 2 * 8 + 4, O.ResourceSize);
  // For PE32 the section table starts at 88 + 224 = 312; headers are 40 bytes each, so the .rsrc
  // header is at 352.
  const std::size_t sections = optional + optionalSize;
  // Fills a section header: virtual size at +8, virtual address at +12, raw size at +16, raw data
  // pointer at +20.
  auto section = [&](std::size_t At, const char* Name, std::uint32_t VA, std::uint32_t Raw, std::uint32_t Ptr) {
    std::memcpy(&f[At], Name, std::strlen(Name));
    Set32(f, At + 8, Raw);
    Set32(f, At + 12, VA);
    Set32(f, At + 16, Raw);
    Set32(f, At + 20, Ptr);
  };
  section(sections, ".text", 0x1000, 0x200, 0x200);
  section(sections + 40, ".rsrc", kSectionVA, 0x200, kSectionFile);

  const std::size_t r = kSectionFile;
  // Sets only the ID entry count at +14 of the 16-byte directory header; the named count at +12
  // stays 0 and entries begin at +16.
  auto dir = [&](std::size_t At, int Ids) { Set16(f, r + At + 14, Ids); };
  auto entry = [&](std::size_t At, std::uint32_t Name, std::uint32_t Offset) {
    Set32(f, r + At, Name);
    Set32(f, r + At + 4, Offset);
  };
  auto data = [&](std::size_t At, std::uint32_t Rva, std::uint32_t Size) {
    Set32(f, r + At, Rva);
    Set32(f, r + At + 4, Size);
  };
  // The high bit marks an entry whose offset leads to a subdirectory instead of a data entry.
  const std::uint32_t sub = 0x80000000;
  dir(0x000, 2);
  entry(0x010, 1, sub | 0x028);
  entry(0x018, 3, sub | 0x040);
  dir(0x028, 1);
  entry(0x038, 1, 0x0B0);
  dir(0x040, 2);
  entry(0x050, 1, sub | 0x060);
  entry(0x058, 2, sub | 0x078);
  dir(0x060, 1);
  entry(0x070, 0x409, 0x090);
  dir(0x078, 1);
  entry(0x088, 0x409, 0x0A0);
  // kSectionVA + 0x100 maps to file offset 0x400 + 0x100 = kIcon1At.
  data(0x090, kSectionVA + 0x100, kIconSize);
  data(0x0A0, kSectionVA + 0x180, 24);
  data(0x0B0, kSectionVA + 0x140, kIconSize);
  // Distinct fill bytes show which image a replacement changed.
  std::fill(f.begin() + kIcon1At, f.begin() + kIcon1At + kIconSize, 0x11);
  std::fill(f.begin() + kCursorAt, f.begin() + kCursorAt + kIconSize, 0x22);
  std::fill(f.begin() + kIcon2At, f.begin() + kIcon2At + 24, 0x33);
  return f;
}

// An icon file with one 16-byte directory entry per size; image k is filled with 0xA0 + k.
Bytes MakeIco(const std::vector<std::uint32_t>& Sizes, std::uint16_t Type = 1) {
  Bytes b;
  Put16(b, 0);
  Put16(b, Type);
  Put16(b, std::uint16_t(Sizes.size()));
  // Images start after the 6-byte header and one 16-byte entry per image, each placed right after
  // the previous one.
  std::uint32_t at = 6 + 16 * std::uint32_t(Sizes.size());
  for (std::uint32_t size : Sizes) {
    Put8(b, 16);
    Put8(b, 16);
    Put8(b, 0);
    Put8(b, 0);
    Put16(b, 1);
    Put16(b, 32);
    // Bytes 8 and 12 of each entry hold the image size and its offset in the icon file.
    Put32(b, size);
    Put32(b, at);
    at += size;
  }
  for (std::size_t k = 0; k < Sizes.size(); ++k) b.insert(b.end(), Sizes[k], std::uint8_t(0xA0 + k));
  return b;
}

// The message of the EResourceError that replacing icon 1 raises, or "" on success.
std::string ReplaceError(Bytes Exe, const Bytes& Ico, std::uint32_t IconID = 1) {
  TMemoryStream exe(std::move(Exe));
  TMemoryStream ico(Ico);
  try {
    // Only EResourceError becomes a message; other exceptions reach the test.
    ReplaceIconInImage(exe, ico, IconID, "game.exe");
  } catch (const EResourceError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(PeIcon, ReplacesTheIconImageInPlace) {
  TTempDir dir;
  const Bytes pe = MakePe();
  WriteFile(dir / "game.exe", pe);
  // Sizes 10, 41, 40 and 70: only the third matches kIconSize, so its fill 0xA2 is written over
  // icon 1's 40 bytes and nothing else changes.
  const Bytes ico = MakeIco({10, kIconSize + 1, kIconSize, 70});
  ReplaceIcon(dir / "game.exe", TMemoryStream(ico));

  Bytes expected = pe;
  std::fill(expected.begin() + kIcon1At, expected.begin() + kIcon1At + kIconSize, 0xA2);
  EXPECT_EQ(ReadFile(dir / "game.exe"), expected);  // the cursor and icon 2 are untouched
}

TEST(PeIcon, SixtyFourBitImages) {
  TPeOptions o;
  o.Pe64 = true;
  Bytes pe = MakePe(o);
  TMemoryStream exe(pe);
  TMemoryStream ico(MakeIco({kIconSize}));
  // PE32+ puts the data directories 16 bytes later; the icon is still found and replaced.
  ReplaceIconInImage(exe, ico, 1, "game.exe");
  std::fill(pe.begin() + kIcon1At, pe.begin() + kIcon1At + kIconSize, 0xA0);
  EXPECT_EQ(exe.Bytes(), pe);
}

TEST(PeIcon, TreeKeepsIconDataWithNameAndLanguage) {
  const TMemoryStream exe(MakePe());
  // Takes the file offset and the RVA of the resource section.
  TResTree tree(exe, kSectionFile, kSectionVA);
  tree.Build();
  ASSERT_NE(tree.Root(), nullptr);
  EXPECT_EQ(tree.Root()->Children().size(), 1u);  // the cursor type is not followed
  ASSERT_EQ(tree.DataList().size(), 2u);
  EXPECT_EQ(tree.DataList()[0]->IconID, 1u);
  EXPECT_EQ(tree.DataList()[0]->LanguageID, 0x409u);
  // 0x2100 - 0x2000 + 0x400 = 0x500.
  EXPECT_EQ(tree.DataList()[0]->FilePosition, std::int64_t(kIcon1At));
  EXPECT_EQ(tree.DataList()[1]->IconID, 2u);
  EXPECT_EQ(tree.DataList()[1]->Header.Size, 24u);
  EXPECT_EQ(tree.FindIcon(2), tree.DataList()[1]);
  // Lookup is by the icon's name identifier; an unknown one gives null.
  EXPECT_EQ(tree.FindIcon(3), nullptr);
}

TEST(PeIcon, Failures) {
  const std::string noSection = "No resource section exists in\ngame.exe";
  const std::string noIconRes = "No matching icon exists in\ngame.exe";
  const std::string noIcon = "No matching icon.";
  const std::string copyFailed = "Error while copying the icon.";
  const Bytes goodIco = MakeIco({kIconSize});
  const std::uint32_t sub = 0x80000000;

  auto pe = [](auto Change) {
    Bytes f = MakePe();
    Change(f);
    return f;
  };
  auto peWith = [](std::uint32_t Rva, std::uint32_t Size) {
    TPeOptions o;
    o.ResourceRva = Rva;
    o.ResourceSize = Size;
    return MakePe(o);
  };
  Bytes icoBadOffset = goodIco;
  // Offset 6 + 12 is the first entry's image offset, set past the end of the icon file.
  Set32(icoBadOffset, 6 + 12, 5000);
  Bytes icoReserved = goodIco;
  icoReserved[0] = 1;
  Bytes icoCut = goodIco;
  // Drops the last byte of the image.
  icoCut.resize(icoCut.size() - 1);
  Bytes elf = ElfImage(0x600, 1);

  // Header bounds: the .rsrc header at 352 means a 340-byte file cuts it, and a 200-byte file
  // stops inside the optional header; 312 + 40 + 20 is the .rsrc raw data pointer.
  struct Case {
    const char* Name;
    Bytes Exe;
    Bytes Ico;
    std::string Message;
    std::uint32_t ID = 1;
  };
  // Tree offsets: kSectionFile + 0x090 and + 0x094 are icon 1's data RVA and size; + 0x01C is the
  // root entry leading to the icon type; + 0x074 is icon 1's language entry. RVA kSectionVA +
  // 0x1F0 maps to 0x5F0, and 40 bytes would end at 0x618, past the 0x600-byte file.
  const Case cases[] = {
      {"good", MakePe(), goodIco, ""},
      {"no image of that size", MakePe(), MakeIco({10, kIconSize - 1, kIconSize + 1}), noIcon},
      {"icon file is a cursor file", MakePe(), MakeIco({kIconSize}, 2), noIcon},
      {"icon file reserved word", MakePe(), icoReserved, noIcon},
      {"icon file empty", MakePe(), {}, noIcon},
      {"icon directory cut short", MakePe(), Bytes(goodIco.begin(), goodIco.begin() + 12), noIcon},
      {"icon image offset beyond the file", MakePe(), icoBadOffset, copyFailed},
      {"icon image cut short", MakePe(), icoCut, copyFailed},
      {"not a PE file", elf, goodIco, noSection},
      {"empty file", {}, goodIco, noSection},
      {"MZ only", {'M', 'Z'}, goodIco, noSection},
      {"no PE signature", pe([](Bytes& f) { f[65] = 'X'; }), goodIco, noSection},
      {"PE header offset beyond the file", pe([](Bytes& f) { Set32(f, 60, 0xFFFFFFF0); }), goodIco, noSection},
      {"file cut inside the headers", [] { Bytes f = MakePe(); f.resize(200); return f; }(), goodIco, noSection},
      {"section table cut", [] { Bytes f = MakePe(); f.resize(340); return f; }(), goodIco, noSection},
      {"no resource directory", peWith(0, 0), goodIco, noSection},
      {"resource directory of size 0", peWith(kSectionVA, 0), goodIco, noSection},
      {"resources outside every section", peWith(0x5000, 0x100), goodIco, noSection},
      {"resources inside a section", peWith(kSectionVA + 0x10, 0x100), goodIco, "Resources not at start of Section!"},
      {"no icon of that identifier", MakePe(), goodIco, noIconRes, 5},
      {"icon data of size 0", pe([](Bytes& f) { Set32(f, kSectionFile + 0x094, 0); }), goodIco, noIconRes},
      {"icon data address 0", pe([](Bytes& f) { Set32(f, kSectionFile + 0x090, 0); }), goodIco, noIconRes},
      {"icon data beyond the file", pe([](Bytes& f) { Set32(f, kSectionFile + 0x090, kSectionVA + 0x1F0); }), goodIco,
       noIconRes},
      {"icon data before the section", pe([](Bytes& f) { Set32(f, kSectionFile + 0x090, 0x100); }), goodIco, noIconRes},
      {"directory offset beyond the file", pe([=](Bytes& f) { Set32(f, kSectionFile + 0x01C, sub | 0x7FFFFFFF); }),
       goodIco, noIconRes},
      {"data entry offset beyond the file", pe([](Bytes& f) { Set32(f, kSectionFile + 0x074, 0x7FFFFFF0); }), goodIco,
       noIconRes},
      {"section data beyond the file", pe([](Bytes& f) { Set32(f, 312 + 40 + 20, 0x10000); }), goodIco, noIconRes},
      // Loops: the names of the icon directory lead back to it, or every slot of it does.
      {"loop to the icon directory",
       pe([=](Bytes& f) {
         // Both name entries of the icon directory at 0x040 point back to it.
         Set32(f, kSectionFile + 0x054, sub | 0x040);
         Set32(f, kSectionFile + 0x05C, sub | 0x040);
       }),
       goodIco, noIconRes},
      {"directory full of loops",
       pe([=](Bytes& f) {
         // The icon directory's named and ID counts become 0xFFFF and every 8-byte slot to the end
         // of the file points back to it, so the walk must stop by itself and report no icon.
         Set16(f, kSectionFile + 0x040 + 12, 0xFFFF);
         Set16(f, kSectionFile + 0x040 + 14, 0xFFFF);
         for (std::size_t at = kSectionFile + 0x050; at + 8 <= f.size(); at += 8) {
           Set32(f, at, 7);
           Set32(f, at + 4, sub | 0x040);
         }
       }),
       goodIco, noIconRes},
      // Counts far beyond the section: the real entries still lead to the icon.
      {"huge entry counts", pe([](Bytes& f) { Set16(f, kSectionFile + 12, 0xFFFF); }), goodIco, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // An empty expected message means the replacement succeeds.
    EXPECT_EQ(ReplaceError(c.Exe, c.Ico, c.ID), c.Message);
  }
}

TEST(PeIcon, FailedReplacementLeavesTheFileAlone) {
  TTempDir dir;
  const Bytes pe = MakePe();
  WriteFile(dir / "game.exe", pe);
  try {
    // The only image is 7 bytes, so none matches the 40-byte resource.
    ReplaceIcon(dir / "game.exe", TMemoryStream(MakeIco({7})));
    FAIL() << "no error";
  } catch (const EResourceError& e) {
    EXPECT_STREQ(e.what(), "No matching icon.");
  }
  // After the failure the executable is byte for byte as before.
  EXPECT_EQ(ReadFile(dir / "game.exe"), pe);
  try {
    ReplaceIcon(dir / "missing.exe", TMemoryStream(MakeIco({7})));
    FAIL() << "no error";
  } catch (const EFOpenError&) {
  }
}

TEST(PeIcon, IsPeImage) {
  TTempDir dir;
  WriteFile(dir / "pe", MakePe());
  WriteFile(dir / "elf", ElfImage(100, 2));
  WriteFile(dir / "m", {'M'});
  WriteFile(dir / "empty", {});
  // Only the file with MZ and a PE header counts; a single 'M' and an empty file do not.
  EXPECT_TRUE(IsPeImage(dir / "pe"));
  EXPECT_FALSE(IsPeImage(dir / "elf"));
  EXPECT_FALSE(IsPeImage(dir / "m"));
  EXPECT_FALSE(IsPeImage(dir / "empty"));
}

TEST(PeIcon, BuildingFromAPeTemplateReplacesTheIconAndKeepsTheAppendedData) {
  TTempDir dir;
  const Bytes pe = MakePe();
  WriteFile(dir / "game.exe", pe);
  const Bytes project = RandomBytes(90, 3);
  TMemoryStream projectStream(project);
  // The second image is the one of matching size, so its fill 0xA1 replaces icon 1.
  BuildExecutable(projectStream, [] { return 1u; }, {}, dir / "new.exe", dir / "game.exe",
                  TMemoryStream(MakeIco({3, kIconSize})));

  const Bytes out = ReadFile(dir / "new.exe");
  ASSERT_GT(out.size(), pe.size());
  Bytes expectedImage = pe;
  std::fill(expectedImage.begin() + kIcon1At, expectedImage.begin() + kIcon1At + kIconSize, 0xA1);
  EXPECT_TRUE(std::equal(expectedImage.begin(), expectedImage.end(), out.begin()));

  TMemoryStream readProject, readExtra;
  ASSERT_TRUE(ReadAppendedData(dir / "new.exe", readProject, readExtra));
  EXPECT_EQ(readProject.Bytes(), project);
  // With no image files the extra stream holds the 8-byte empty block without its trailer.
  EXPECT_EQ(readExtra.Size(), 8);

  // An icon without an image of the right size fails after the output was written.
  EXPECT_THROW(BuildExecutable(projectStream, [] { return 1u; }, {}, dir / "bad.exe", dir / "game.exe",
                               TMemoryStream(MakeIco({3}))),
               EResourceError);
  TMemoryStream badProject, badExtra;
  // bad.exe was written with its project before the icon error was raised, so its appended data
  // can still be read.
  EXPECT_TRUE(ReadAppendedData(dir / "bad.exe", badProject, badExtra));
}
