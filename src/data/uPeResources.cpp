/*
 * Replaces an icon image inside a PE executable held in memory. FindResourceSection walks the DOS
 * header, PE signature, file header and optional header to the resource data directory and leaves
 * the stream on the section header that holds it. TResTree then builds TResDir, TResEnt and
 * TResData nodes from that section, following only the icon-image type and collecting its data
 * nodes in FDataList, with the current name and language identifiers as tree state set during the
 * depth-first descent. FindIconImage picks from the icon file the image whose byte size equals the
 * resource's, and ReplaceIconInImage copies it over the resource's bytes, so the file length never
 * changes.
 */
#include "data/uPeResources.h"

#include <algorithm>
#include <cstring>

namespace tessellon {

namespace {

constexpr std::uint32_t kIconImageType = 3;  // RT_ICON
// The high bit of an entry's OffsetToData marks a subdirectory; the remaining bits are an offset
// within the section.
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
constexpr std::int64_t kDosHeaderSize = 64;
constexpr std::int64_t kFileHeaderSize = 20;
constexpr std::int64_t kSectionHeaderSize = 40;
constexpr int kResourceDirectoryIndex = 2;

// Little-endian reads from raw bytes, whatever the host's byte order.
std::uint16_t Get16(const std::uint8_t* P) { return std::uint16_t(P[0] | (P[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* P) {
  return std::uint32_t(P[0]) | (std::uint32_t(P[1]) << 8) | (std::uint32_t(P[2]) << 16) | (std::uint32_t(P[3]) << 24);
}

// Exactly Count bytes from the stream's position, or false.
bool ReadExact(TStream& S, void* Buffer, std::int64_t Count) {
  auto* out = static_cast<std::uint8_t*>(Buffer);
  while (Count > 0) {
    // Read may return fewer bytes than asked, so the loop goes on until Count is reached; zero or
    // a negative result means the data ended.
    const std::int64_t n = S.Read(out, Count);
    if (n <= 0) return false;
    out += n;
    Count -= n;
  }
  return true;
}

}  // namespace

bool IsPeImage(TStream& Stream) {
  std::uint8_t sig[2] = {};
  Stream.SetPosition(0);
  // Only the "MZ" signature is checked; a stream shorter than two bytes is not a PE image.
  return ReadExact(Stream, sig, 2) && sig[0] == 'M' && sig[1] == 'Z';
}

bool IsPeImage(const std::string& FileName) {
  TFileStream file(FileName, TFileMode::fmOpenRead);
  return IsPeImage(file);
}

// --- The resource tree -------------------------------------------------------------------------------

TResTree::TResTree(const TMemoryStream& Exe, std::int64_t SectionBase, std::uint32_t SectionAddress)
    : FExe(Exe), FSectionBase(SectionBase), FSectionAddress(SectionAddress) {}

bool TResTree::ReadAt(std::int64_t Offset, void* Buffer, std::int64_t Count) const {
  // Count is compared with the room left after Offset rather than Offset + Count with the size, so
  // the sum cannot overflow.
  if (Offset < 0 || Count < 0 || Offset > FExe.Size() || Count > FExe.Size() - Offset) return false;
  std::memcpy(Buffer, FExe.Memory() + Offset, static_cast<std::size_t>(Count));
  return true;
}

bool TResTree::TakeEntry() {
  // Counts entries across the whole tree, so many directories together still stop at
  // kMaxResEntries.
  if (FEntriesRead >= kMaxResEntries) return false;
  ++FEntriesRead;
  return true;
}

void TResTree::Build() {
  FRoot.reset();
  FDataList.clear();
  FNameID = 0;
  FLanguageID = 0;
  FEntriesRead = 0;
  auto root = std::make_unique<TResDir>(*this);
  // A root that cannot be read leaves FRoot null and FDataList empty, so FindIcon then finds
  // nothing.
  if (root->Read(FSectionBase, 1)) FRoot = std::move(root);
}

TResData* TResTree::FindIcon(std::uint32_t IconID) const {
  for (TResData* data : FDataList)
    if (data->IconID == IconID && data->Header.Size != 0 && data->Header.OffsetToData != 0) return data;
  return nullptr;
}

bool TResDir::Read(std::int64_t Offset, int Depth) {
  if (Depth > TResTree::kMaxResDepth) return false;
  std::uint8_t raw[16];
  if (!FTree.ReadAt(Offset, raw, sizeof raw)) return false;
  Header.Characteristics = Get32(raw);
  Header.TimeDateStamp = Get32(raw + 4);
  Header.MajorVersion = Get16(raw + 8);
  Header.MinorVersion = Get16(raw + 10);
  Header.NumberOfNamedEntries = Get16(raw + 12);
  Header.NumberOfIdEntries = Get16(raw + 14);
  // Named and identifier entries follow the 16-byte header together, 8 bytes each, so entry i lies
  // at Offset + 16 + 8 * i.
  const int count = int(Header.NumberOfNamedEntries) + int(Header.NumberOfIdEntries);
  for (int i = 0; i < count; ++i) {
    // An entry that fails to read is dropped, while the directory itself still counts as read.
    if (!FTree.TakeEntry()) break;
    auto entry = std::make_unique<TResEnt>(FTree);
    if (entry->Read(Offset + sizeof raw + std::int64_t(i) * 8, Depth + 1)) FChildren.push_back(std::move(entry));
  }
  return true;
}

bool TResEnt::Read(std::int64_t Offset, int Depth) {
  if (Depth > TResTree::kMaxResDepth) return false;
  std::uint8_t raw[8];
  if (!FTree.ReadAt(Offset, raw, sizeof raw)) return false;
  Header.Name = Get32(raw);
  Header.OffsetToData = Get32(raw + 4);
  // Of the resource types only the icon images matter.
  if (Depth == 2 && Header.Name != kIconImageType) return false;
  // TResData copies the last values seen here; this holds because the descent is depth-first, each
  // data node being read right after its own name and language entries.
  if (Depth == 4) FTree.FNameID = Header.Name;
  if (Depth == 6) FTree.FLanguageID = Header.Name;
  // Entry offsets are relative to the section's start in the file, unlike a data node's
  // OffsetToData, which is a relative virtual address.
  const std::int64_t target = FTree.FSectionBase + (Header.OffsetToData & ~kSubdirectoryBit);
  if (Header.OffsetToData & kSubdirectoryBit) {
    auto dir = std::make_unique<TResDir>(FTree);
    if (!dir->Read(target, Depth + 1)) return false;
    FChildren.push_back(std::move(dir));
  } else {
    auto data = std::make_unique<TResData>(FTree);
    if (!data->Read(target)) return false;
    // FDataList holds non-owning pointers; the nodes stay owned through FChildren for the tree's
    // lifetime.
    FTree.FDataList.push_back(data.get());
    FChildren.push_back(std::move(data));
  }
  return true;
}

bool TResData::Read(std::int64_t Offset) {
  std::uint8_t raw[16];
  if (!FTree.ReadAt(Offset, raw, sizeof raw)) return false;
  Header.OffsetToData = Get32(raw);
  Header.Size = Get32(raw + 4);
  Header.CodePage = Get32(raw + 8);
  Header.Reserved = Get32(raw + 12);
  IconID = FTree.FNameID;
  LanguageID = FTree.FLanguageID;
  // Data that does not lie inside the file leads nowhere.
  FilePosition = std::int64_t(Header.OffsetToData) - std::int64_t(FTree.FSectionAddress) + FTree.FSectionBase;
  const std::int64_t size = FTree.FExe.Size();
  // Data reaching past the end of the file makes the entry fail, so it never enters FDataList.
  return FilePosition >= 0 && FilePosition <= size && std::int64_t(Header.Size) <= size - FilePosition;
}

// --- Locating ----------------------------------------------------------------------------------------

bool FindResourceSection(TStream& Exe) {
  Exe.SetPosition(0);
  std::uint8_t dos[kDosHeaderSize];
  if (!ReadExact(Exe, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
  // Offset 60 of the DOS header holds the file offset of the PE signature.
  const std::int64_t peOffset = Get32(dos + 60);
  if (peOffset > Exe.Size()) return false;
  Exe.SetPosition(peOffset);
  std::uint8_t sig[4];
  if (!ReadExact(Exe, sig, 4) || std::memcmp(sig, "PE\0\0", 4) != 0) return false;
  std::uint8_t fileHeader[kFileHeaderSize];
  if (!ReadExact(Exe, fileHeader, sizeof fileHeader)) return false;
  // The section count sits at offset 2 and the optional header's size at offset 16 of the 20-byte
  // file header.
  const int sectionCount = Get16(fileHeader + 2);
  const std::int64_t optionalSize = Get16(fileHeader + 16);

  // The standard 224-byte optional header of 32-bit images; 64-bit ones have their data
  // directories 16 bytes further on. The section table follows the optional header's stated size.
  std::uint8_t optional[240] = {};
  if (optionalSize < 2 || !ReadExact(Exe, optional, std::min<std::int64_t>(optionalSize, sizeof optional))) return false;
  const std::uint16_t magic = Get16(optional);
  // 0x20B marks a 64-bit (PE32+) optional header; its data directories begin at 112 instead of 96,
  // so the resource entry, index 2 at 8 bytes each, lies at 128 instead of 112.
  const std::int64_t directories = magic == 0x20B ? 112 : 96;
  const std::int64_t entry = directories + kResourceDirectoryIndex * 8;
  // The entry must lie inside both the stated optional-header size and the bytes actually read.
  if (entry + 8 > optionalSize || entry + 8 > std::int64_t(sizeof optional)) return false;
  const std::uint32_t resAddress = Get32(optional + entry);
  const std::uint32_t resSize = Get32(optional + entry + 4);
  if (resAddress == 0 || resSize == 0) return false;

  // The section table follows the optional header's stated size, not the at most 240 bytes read.
  const std::int64_t sectionTable = peOffset + 4 + kFileHeaderSize + optionalSize;
  for (int i = 0; i < sectionCount; ++i) {
    const std::int64_t at = sectionTable + std::int64_t(i) * kSectionHeaderSize;
    if (at > Exe.Size()) return false;
    Exe.SetPosition(at);
    std::uint8_t section[kSectionHeaderSize];
    if (!ReadExact(Exe, section, sizeof section)) return false;
    const std::int64_t start = Get32(section + 12);
    const std::int64_t rawSize = Get32(section + 16);
    // A section header holds the section's address at offset 12 and its raw size at 16; the
    // section whose range holds the resource address is chosen.
    if (start <= resAddress && resAddress < start + rawSize) {
      if (start != resAddress) throw EResourceError("Resources not at start of Section!");
      // Goes back to this section header so that the caller reads it next.
      Exe.SetPosition(at);
      return true;
    }
  }
  return false;
}

bool FindIconImage(TStream& Icon, std::uint32_t ByteSize) {
  Icon.SetPosition(0);
  std::uint8_t header[6];
  if (!ReadExact(Icon, header, sizeof header)) return false;
  // An icon file starts with a reserved 0 and type 1; anything else is not taken as an icon file.
  if (Get16(header) != 0 || Get16(header + 2) != 1) return false;
  const int count = Get16(header + 4);
  for (int i = 0; i < count; ++i) {
    std::uint8_t entry[16];
    if (!ReadExact(Icon, entry, sizeof entry)) return false;
    // Matches by the image's byte size at offset 8 and seeks to its offset at 12, so only an image
    // of exactly the resource's size can replace it.
    if (Get32(entry + 8) == ByteSize) {
      Icon.SetPosition(Get32(entry + 12));
      return true;
    }
  }
  return false;
}

// --- Replacing ---------------------------------------------------------------------------------------

void ReplaceIconInImage(TMemoryStream& Exe, TStream& Icon, std::uint32_t IconID, const std::string& FileName) {
  if (!FindResourceSection(Exe)) throw EResourceError("No resource section exists in\n" + FileName);
  std::uint8_t section[kSectionHeaderSize];
  // Reads the section header FindResourceSection left the stream on.
  if (!ReadExact(Exe, section, sizeof section)) throw EResourceError("No resource section exists in\n" + FileName);
  const std::uint32_t sectionAddress = Get32(section + 12);
  // Offset 20 of the section header is the section's file offset, against which all entry offsets
  // are resolved.
  const std::int64_t sectionBase = Get32(section + 20);

  TResTree tree(Exe, sectionBase, sectionAddress);
  tree.Build();
  const TResData* data = tree.FindIcon(IconID);
  if (!data) throw EResourceError("No matching icon exists in\n" + FileName);

  if (!FindIconImage(Icon, data->Header.Size)) throw EResourceError("No matching icon.");
  // The tree only keeps data that lies inside the file, so the target range is valid; a short
  // icon file is the only way the copy can fall short.
  std::vector<std::uint8_t> image(data->Header.Size);
  if (!ReadExact(Icon, image.data(), std::int64_t(image.size()))) throw EResourceError("Error while copying the icon.");
  // Exactly Header.Size bytes overwrite the old image, leaving the rest of the file and its length
  // unchanged.
  std::memcpy(Exe.Memory() + data->FilePosition, image.data(), image.size());
}

void ReplaceIcon(const std::string& FileName, const TMemoryStream& Icon, std::uint32_t IconID) {
  TMemoryStream exe;
  exe.LoadFromFile(FileName);
  // The icon is copied into a stream of its own, whose position FindIconImage and ReadExact then
  // move.
  TMemoryStream icon(Icon.Bytes());
  ReplaceIconInImage(exe, icon, IconID, FileName);
  // Same length, so writing over the file in place keeps its permissions and appended data.
  TFileStream file(FileName, TFileMode::fmOpenReadWrite);
  exe.SaveToStream(file);
}

}  // namespace tessellon
