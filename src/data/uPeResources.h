#pragma once
// Replacing an icon image inside a Windows PE executable, in place: the bytes of the icon
// resource's image are overwritten by the image of the same byte size from an icon file, so the
// file keeps its length and any appended data keeps its offsets.
//
// The executable is untrusted: every offset and size is checked against the file, the resource
// tree is walked at most kMaxResDepth deep and at most kMaxResEntries entries are read in all (a
// tree that points back into itself ends there). What cannot be read is dropped from the tree.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Streams.h"

namespace tessellon {

// The failures of the icon replacement, with the texts the player sees.
class EResourceError : public EVnError {
public:
  using EVnError::EVnError;
};

// Starts with the DOS signature "MZ". Program images that are not PE files (ours are ELF) keep
// their icon: the executable builder skips the icon step for them.
bool IsPeImage(const std::string& FileName);
bool IsPeImage(TStream& Stream);

class TResTree;

// A node of the resource tree; owns its children.
class TRes {
public:
  explicit TRes(TResTree& Tree) : FTree(Tree) {}
  virtual ~TRes() = default;
  TRes(const TRes&) = delete;
  TRes& operator=(const TRes&) = delete;

  TResTree& Tree() const { return FTree; }
  const std::vector<std::unique_ptr<TRes>>& Children() const { return FChildren; }

protected:
  TResTree& FTree;
  std::vector<std::unique_ptr<TRes>> FChildren;
};

// IMAGE_RESOURCE_DIRECTORY (16 bytes).
struct TResDirHeader {
  std::uint32_t Characteristics = 0;
  std::uint32_t TimeDateStamp = 0;
  std::uint16_t MajorVersion = 0;
  std::uint16_t MinorVersion = 0;
  std::uint16_t NumberOfNamedEntries = 0;
  std::uint16_t NumberOfIdEntries = 0;
};

// IMAGE_RESOURCE_DIRECTORY_ENTRY (8 bytes). High bit of Name: a named entry; high bit of
// OffsetToData: a subdirectory (low 31 bits relative to the resource section).
struct TResEntHeader {
  std::uint32_t Name = 0;
  std::uint32_t OffsetToData = 0;
};

// IMAGE_RESOURCE_DATA_ENTRY (16 bytes); OffsetToData is an address relative to the image base.
struct TResDataHeader {
  std::uint32_t OffsetToData = 0;
  std::uint32_t Size = 0;
  std::uint32_t CodePage = 0;
  std::uint32_t Reserved = 0;
};

class TResDir : public TRes {
public:
  using TRes::TRes;
  // Reads the directory at the stream's position and its entries. Depth counts directories and
  // entries from the root directory (1): types are entries at 2, names at 4, languages at 6.
  // False when the header cannot be read.
  bool Read(std::int64_t Offset, int Depth);
  TResDirHeader Header;
};

class TResEnt : public TRes {
public:
  using TRes::TRes;
  // False when the entry leads nowhere (it is then dropped by its directory).
  bool Read(std::int64_t Offset, int Depth);
  TResEntHeader Header;
};

class TResData : public TRes {
public:
  using TRes::TRes;
  bool Read(std::int64_t Offset);
  TResDataHeader Header;
  std::uint32_t IconID = 0;    // the name identifier it was found under
  std::uint32_t LanguageID = 0;
  std::int64_t FilePosition = 0;  // where its bytes lie in the file
};

class TResTree {
public:
  static constexpr int kMaxResDepth = 8;
  static constexpr int kMaxResEntries = 65536;

  // Exe: the whole executable; SectionBase: the file offset of the resource section's raw data
  // (the base of all directory offsets); SectionAddress: its address relative to the image base.
  TResTree(const TMemoryStream& Exe, std::int64_t SectionBase, std::uint32_t SectionAddress);
  TResTree(const TResTree&) = delete;
  TResTree& operator=(const TResTree&) = delete;

  // Reads the tree from the root directory at SectionBase.
  void Build();

  const TMemoryStream& Exe() const { return FExe; }
  std::int64_t SectionBase() const { return FSectionBase; }
  std::uint32_t SectionAddress() const { return FSectionAddress; }
  TResDir* Root() const { return FRoot.get(); }
  // Every data entry found, in tree order; all lie inside the file.
  const std::vector<TResData*>& DataList() const { return FDataList; }
  // The first data entry under name identifier IconID with non-zero size and address, or null.
  TResData* FindIcon(std::uint32_t IconID) const;

private:
  friend class TResDir;
  friend class TResEnt;
  friend class TResData;
  // Bytes of the file at Offset, or false when they are not all there.
  bool ReadAt(std::int64_t Offset, void* Buffer, std::int64_t Count) const;
  // Counts one more entry read; false once the limit is reached.
  bool TakeEntry();

  const TMemoryStream& FExe;
  std::int64_t FSectionBase;
  std::uint32_t FSectionAddress;
  std::unique_ptr<TResDir> FRoot;
  std::vector<TResData*> FDataList;
  std::uint32_t FNameID = 0;
  std::uint32_t FLanguageID = 0;
  int FEntriesRead = 0;
};

// Positions Exe on the section header of the section that holds the resource directory. False
// when the file is no PE image or has no such section; raises EResourceError
// "Resources not at start of Section!" when the directory lies inside a section but not at its start.
bool FindResourceSection(TStream& Exe);
// Positions Icon (an icon file) on the first image of exactly ByteSize bytes; false when the
// file is no icon directory or has no such image.
bool FindIconImage(TStream& Icon, std::uint32_t ByteSize);

// Overwrites the image of icon resource IconID in Exe with the image of the same size from Icon
// (an icon file). FileName is for the messages. Raises EResourceError with
// "No resource section exists in\n<file>", "Resources not at start of Section!",
// "No matching icon exists in\n<file>", "No matching icon." or "Error while copying the icon.".
void ReplaceIconInImage(TMemoryStream& Exe, TStream& Icon, std::uint32_t IconID, const std::string& FileName);
// The same on the file, which is written back (with the same length) on success only.
void ReplaceIcon(const std::string& FileName, const TMemoryStream& Icon, std::uint32_t IconID = 1);

}  // namespace tessellon
