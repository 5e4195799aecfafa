#pragma once
// The saved game (*.jsw): a 20-byte header (magic 80303, version, Columns, Rows, VersionStamp),
// version-dependent fields, Columns x Rows piece records of 40 bytes, and for versions 1 to 5 a
// Windows bitmap of the picture. All six versions are read; only version 6 is written.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Component.h"
#include "core/Errors.h"
#include "core/Streams.h"

namespace tessellon {

// Every failure to load a saved game, whatever its cause, carries the message "Error".
class EJigsawFileError : public EVnError {
public:
  using EVnError::EVnError;
};

// One saved piece, 40 bytes little-endian. Field names follow the running piece record.
struct TJigsawArrayData {
  static constexpr std::size_t kSize = 40;

  std::uint8_t LeftSide = 0;  // template index + 1; 0 is a flat side
  std::uint8_t TopSide = 0;
  std::uint8_t RightSide = 0;
  std::uint8_t BottomSide = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t HomeX = 0;
  std::int32_t HomeY = 0;
  std::int32_t StartX = 0;
  std::int32_t StartY = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint8_t Rotation = 0;       // clockwise quarter turns, 0-3
  std::uint8_t StartRotation = 0;
  std::uint8_t Joined = 0;
  std::uint8_t Reserved = 0;       // written as 0 for pieces; kept as read otherwise

  // Exactly kSize bytes at Bytes.
  void ReadFrom(const std::uint8_t* Bytes);
  void WriteTo(std::uint8_t* Bytes) const;

  friend bool operator==(const TJigsawArrayData&, const TJigsawArrayData&) = default;
};

// The in-memory record has the file's layout too (natural alignment, no padding), so a block of
// records maps one to one; the explicit ReadFrom/WriteTo keep the byte order independent of the host.
static_assert(sizeof(TJigsawArrayData) == TJigsawArrayData::kSize);
static_assert(offsetof(TJigsawArrayData, LeftSide) == 0 && offsetof(TJigsawArrayData, TopSide) == 1 &&
              offsetof(TJigsawArrayData, RightSide) == 2 && offsetof(TJigsawArrayData, BottomSide) == 3);
static_assert(offsetof(TJigsawArrayData, X) == 4 && offsetof(TJigsawArrayData, Y) == 8 &&
              offsetof(TJigsawArrayData, HomeX) == 12 && offsetof(TJigsawArrayData, HomeY) == 16 &&
              offsetof(TJigsawArrayData, StartX) == 20 && offsetof(TJigsawArrayData, StartY) == 24 &&
              offsetof(TJigsawArrayData, Width) == 28 && offsetof(TJigsawArrayData, Height) == 32);
static_assert(offsetof(TJigsawArrayData, Rotation) == 36 && offsetof(TJigsawArrayData, StartRotation) == 37 &&
              offsetof(TJigsawArrayData, Joined) == 38 && offsetof(TJigsawArrayData, Reserved) == 39);

// Count records read in one block; Count beyond what the stream holds raises EReadError before
// anything is allocated.
std::vector<TJigsawArrayData> ReadJigsawRecords(TStream& Stream, std::int64_t Count);
// The first Count records of Records (which must hold at least Count).
void WriteJigsawRecords(TStream& Stream, const std::vector<TJigsawArrayData>& Records, std::int64_t Count);

// The fixed start of the newer versions (3: TJigsawFileHeader3, 4 and 5: TJigsawFileHeader4,
// 6: TJigsawFileHeader5), all the fields up to the program name.
struct TJigsawFileHeader3 {
  static constexpr std::size_t kSize = 24;
  std::int32_t Magic = 0;
  std::int32_t Version = 0;
  std::int32_t Columns = 0;
  std::int32_t Rows = 0;
  float VersionStamp = 0;
  std::int32_t GameTime = 0;
};
using TJigsawFileHeader4 = TJigsawFileHeader3;
using TJigsawFileHeader5 = TJigsawFileHeader3;

class TPieces;  // the running game's pieces [row][column], from the jigsaw layer

class TJigsawFile : public TObject {
public:
  static constexpr std::int32_t kMagic = 80303;
  static constexpr std::int32_t kWrittenVersion = 6;

  // Turns the running game's pieces into Columns x Rows records (row-major, byte 39 zero).
  // The piece classes sit above this layer, so the jigsaw layer installs it.
  using TPiecesToRecords = std::function<std::vector<TJigsawArrayData>(
      const TPieces& Pieces, std::int32_t Columns, std::int32_t Rows)>;
  // Returns the converter installed before.
  static TPiecesToRecords SetPiecesToRecords(TPiecesToRecords Convert);

  std::int32_t Columns = 0;
  std::int32_t Rows = 0;
  float VersionStamp = 0;  // stored as given, not interpreted
  std::int32_t GameTime = 0;
  std::string ExeName;
  std::int32_t Version = 0;  // version read: 3 to 6, 0 for versions 1 and 2
  std::int32_t PictureID = 0;
  std::uint8_t Difficulty = 3;
  std::uint16_t CheatCount = 0;
  std::vector<TJigsawArrayData> Records;
  Bitmap32 Picture;  // versions 1 to 5 only

  // Remembers the running game's pieces (not owned) for the next save.
  void SetPieces(const TPieces* Pieces) { FPieces = Pieces; }
  const TPieces* Pieces() const { return FPieces; }
  bool KeepRecords() const { return FKeepRecords; }
  void SetKeepRecords(bool Value) { FKeepRecords = Value; }

  // Writes version 6. Unless KeepRecords is set, Records are first made from the pieces given by
  // SetPieces (when there are none, Records are written as they are). Records must hold at least
  // Columns x Rows entries, else EJigsawFileError before anything is written; errors of creating
  // or writing the file propagate unchanged. The file is replaced in one step (SaveFileAtomically):
  // a failed or killed save leaves the old file.
  void SaveToFile(const std::string& FileName);
  void SaveToStream(TStream& Stream);

  // Reads any version 1 to 6; every failure raises EJigsawFileError "Error". Versions 1 and 2
  // take the record count from their header but leave Columns, Rows, VersionStamp and Version
  // as they were. The fields change only when the whole file was read.
  void LoadFromFile(const std::string& FileName);
  // From the stream's position to its end.
  void LoadFromStream(TStream& Stream);

  // Loads and saves back with KeepRecords set: converts an older file to version 6.
  void Resave(const std::string& FileName);

private:
  void PrepareRecords();
  void Load(TStream& Stream);

  const TPieces* FPieces = nullptr;
  bool FKeepRecords = false;
};

}  // namespace tessellon
