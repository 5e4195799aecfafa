/*
 * Reads and writes a saved jigsaw game: a 20-byte header, optional fields chosen by format
 * version, Columns x Rows fixed-size piece records and a trailing BMP picture. TJigsawArrayData
 * packs each record little-endian, and records move in one block each way. Before saving,
 * PrepareRecords may rebuild Records from the live pieces through a converter held in one
 * process-wide slot, unless FKeepRecords asks for the stored Records as they are; SaveToFile and
 * Resave set that flag around their calls. Loading parses into locals and assigns the object only
 * once everything has been read, and the public load methods turn stream and memory errors into
 * EJigsawFileError.
 */
#include "data/TJigsawFile.h"

#include <bit>
#include <new>
#include <utility>

#include "core/ImageCodecs.h"
#include "data/uVnStreamFunc.h"

namespace tessellon {

namespace {

// Little-endian: bytes 01 00 00 00 give 1, and FF FF FF FF gives -1 through the unsigned-to-signed
// cast.
std::int32_t GetI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                   (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
}

void PutI32(std::uint8_t* p, std::int32_t Value) {
  const auto v = static_cast<std::uint32_t>(Value);
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

// Every format failure raises the same error with the text "Error".
[[noreturn]] void Fail() { throw EJigsawFileError("Error"); }

TJigsawFile::TPiecesToRecords& ConverterSlot() {
  // One converter for the whole process, shared by every TJigsawFile; the function-local static is
  // built on first use.
  static TJigsawFile::TPiecesToRecords convert;
  return convert;
}

// Columns x Rows as a record count; negative sides, or more records than Available bytes hold,
// are refused. The sides are 32-bit, so their product cannot overflow 64 bits.
std::int64_t RecordCount(std::int32_t Columns, std::int32_t Rows, std::int64_t Available) {
  if (Columns < 0 || Rows < 0) Fail();
  const std::int64_t count = std::int64_t(Columns) * std::int64_t(Rows);
  // A 3 x 4 grid asks for 12 records, so Available must hold at least 12 records of kSize bytes or
  // the load fails.
  if (count > Available / std::int64_t(TJigsawArrayData::kSize)) Fail();
  return count;
}

}  // namespace

// --- TJigsawArrayData ----------------------------------------------------------------------------

void TJigsawArrayData::ReadFrom(const std::uint8_t* Bytes) {
  // Side bytes at 0 to 3, eight 32-bit little-endian fields at 4 to 32, then four single bytes at
  // 36 to 39; WriteTo must keep the same offsets.
  LeftSide = Bytes[0];
  TopSide = Bytes[1];
  RightSide = Bytes[2];
  BottomSide = Bytes[3];
  X = GetI32(Bytes + 4);
  Y = GetI32(Bytes + 8);
  HomeX = GetI32(Bytes + 12);
  HomeY = GetI32(Bytes + 16);
  StartX = GetI32(Bytes + 20);
  StartY = GetI32(Bytes + 24);
  Width = GetI32(Bytes + 28);
  Height = GetI32(Bytes + 32);
  Rotation = Bytes[36];
  StartRotation = Bytes[37];
  Joined = Bytes[38];
  Reserved = Bytes[39];
}

void TJigsawArrayData::WriteTo(std::uint8_t* Bytes) const {
  Bytes[0] = LeftSide;
  Bytes[1] = TopSide;
  Bytes[2] = RightSide;
  Bytes[3] = BottomSide;
  PutI32(Bytes + 4, X);
  PutI32(Bytes + 8, Y);
  PutI32(Bytes + 12, HomeX);
  PutI32(Bytes + 16, HomeY);
  PutI32(Bytes + 20, StartX);
  PutI32(Bytes + 24, StartY);
  PutI32(Bytes + 28, Width);
  PutI32(Bytes + 32, Height);
  Bytes[36] = Rotation;
  Bytes[37] = StartRotation;
  Bytes[38] = Joined;
  Bytes[39] = Reserved;
}

std::vector<TJigsawArrayData> ReadJigsawRecords(TStream& Stream, std::int64_t Count) {
  // Count is checked against the bytes left before any allocation, so a corrupt count fails with
  // EReadError rather than asking for memory.
  if (Count < 0 || Count > Stream.Remaining() / std::int64_t(TJigsawArrayData::kSize)) throw EReadError();
  std::vector<TJigsawArrayData> records(static_cast<std::size_t>(Count));
  if (Count == 0) return records;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(Count) * TJigsawArrayData::kSize);
  // One read for all records; a short stream fails here before any record is decoded.
  Stream.ReadBuffer(block.data(), static_cast<std::int64_t>(block.size()));
  for (std::size_t i = 0; i < records.size(); ++i) records[i].ReadFrom(block.data() + i * TJigsawArrayData::kSize);
  return records;
}

void WriteJigsawRecords(TStream& Stream, const std::vector<TJigsawArrayData>& Records, std::int64_t Count) {
  // Count may be smaller than Records; the extra records are not written.
  if (Count < 0 || Count > static_cast<std::int64_t>(Records.size())) throw EWriteError();
  if (Count == 0) return;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(Count) * TJigsawArrayData::kSize);
  for (std::size_t i = 0; i < static_cast<std::size_t>(Count); ++i)
    Records[i].WriteTo(block.data() + i * TJigsawArrayData::kSize);
  Stream.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
}

// --- TJigsawFile ---------------------------------------------------------------------------------

TJigsawFile::TPiecesToRecords TJigsawFile::SetPiecesToRecords(TPiecesToRecords Convert) {
  // Returns the previous converter so a caller can put it back; an empty function makes every
  // later save that needs conversion fail.
  TPiecesToRecords previous = std::move(ConverterSlot());
  ConverterSlot() = std::move(Convert);
  return previous;
}

void TJigsawFile::PrepareRecords() {
  // With FKeepRecords clear and pieces attached, Records is rebuilt from the pieces; without a
  // converter this fails.
  if (!FKeepRecords && FPieces) {
    const TPiecesToRecords& convert = ConverterSlot();
    if (!convert) Fail();
    Records = convert(*FPieces, Columns, Rows);
  }
  if (Columns < 0 || Rows < 0) Fail();
  // Whether rebuilt or kept, Records must hold at least Columns x Rows entries, the number
  // SaveToStream writes.
  if (std::int64_t(Columns) * std::int64_t(Rows) > static_cast<std::int64_t>(Records.size())) Fail();
}

void TJigsawFile::SaveToStream(TStream& Stream) {
  PrepareRecords();
  const auto& f = StreamFunc();
  TMemoryStream out;
  // Order matches Load: magic, version, columns, rows and stamp form the 20 bytes Load checks
  // first.
  f.WriteInteger(kMagic, out);
  f.WriteInteger(kWrittenVersion, out);
  f.WriteInteger(Columns, out);
  f.WriteInteger(Rows, out);
  // The float stamp is stored as its raw 32-bit pattern.
  f.WriteInteger(std::bit_cast<std::int32_t>(VersionStamp), out);
  f.WriteInteger(GameTime, out);
  f.WriteString(ExeName, out);
  f.WriteInteger(PictureID, out);
  f.WriteByte(Difficulty, out);
  f.WriteWord(CheatCount, out);
  WriteJigsawRecords(out, Records, std::int64_t(Columns) * std::int64_t(Rows));
  // The file is built in memory first, so a failure leaves Stream unwritten.
  Stream.WriteBuffer(out.Memory(), out.Size());
}

void TJigsawFile::SaveToFile(const std::string& FileName) {
  // Records are made and checked first, so a bad object never replaces a good file.
  PrepareRecords();
  const bool keep = FKeepRecords;
  // Records were just prepared, so SaveToStream must not rebuild them; the flag is restored on
  // both the normal and the throwing path.
  FKeepRecords = true;
  try {
    TMemoryStream out;
    SaveToStream(out);
    SaveFileAtomically(FileName, out.Memory(), static_cast<std::size_t>(out.Size()));
  } catch (...) {
    FKeepRecords = keep;
    throw;
  }
  FKeepRecords = keep;
}

void TJigsawFile::Load(TStream& Stream) {
  const auto& f = StreamFunc();
  if (Stream.Remaining() < 20) Fail();
  if (f.ReadInteger(Stream) != kMagic) Fail();
  const std::int32_t version = f.ReadInteger(Stream);
  const std::int32_t columns = f.ReadInteger(Stream);
  const std::int32_t rows = f.ReadInteger(Stream);
  const float stamp = std::bit_cast<float>(f.ReadInteger(Stream));
  // Checked only after the whole header is read; anything outside 1 to 6 is refused.
  if (version < 1 || version > 6) Fail();

  // Fields a version lacks keep the object's current values: a version 2 file leaves ExeName,
  // PictureID, Difficulty and CheatCount unchanged.
  std::int32_t gameTime = GameTime;
  std::string exeName = ExeName;
  std::int32_t pictureID = PictureID;
  std::uint8_t difficulty = Difficulty;
  std::uint16_t cheatCount = CheatCount;
  if (version >= 2) gameTime = f.ReadInteger(Stream);
  if (version >= 3) {
    // The name carries its own count, read with ReadChars; a negative count is refused.
    const std::int32_t n = f.ReadInteger(Stream);
    if (n < 0) Fail();
    exeName = f.ReadChars(Stream, n);
  }
  if (version >= 4) pictureID = f.ReadInteger(Stream);
  // Only version 6 carries difficulty and cheat count; version 5 does not.
  if (version == 6) {
    difficulty = f.ReadByte(Stream);
    cheatCount = f.ReadWord(Stream);
  }
  std::vector<TJigsawArrayData> records = ReadJigsawRecords(Stream, RecordCount(columns, rows, Stream.Remaining()));
  // The picture runs to the end of the file; an empty rest is an empty picture.
  Bitmap32 picture;
  if (Stream.Remaining() > 0) picture = LoadBmp(Stream, -1);

  // Every version sets the grid: its records mean nothing without it, and a resaved old file
  // would otherwise become an empty game.
  Columns = columns;
  Rows = rows;
  // Versions 1 and 2 keep the current VersionStamp and set Version to 0.
  if (version >= 3) VersionStamp = stamp;
  Version = version >= 3 ? version : 0;
  GameTime = gameTime;
  ExeName = std::move(exeName);
  PictureID = pictureID;
  Difficulty = difficulty;
  CheatCount = cheatCount;
  Records = std::move(records);
  Picture = std::move(picture);
}

void TJigsawFile::LoadFromStream(TStream& Stream) {
  try {
    Load(Stream);
  } catch (const EJigsawFileError&) {
    throw;
  } catch (const EVnError&) {
    Fail();
  } catch (const std::bad_alloc&) {
    Fail();
  }
}

void TJigsawFile::LoadFromFile(const std::string& FileName) {
  try {
    // Opening inside the try lets an EVnError or bad_alloc from the open become EJigsawFileError
    // too.
    TFileStream file(FileName, TFileMode::fmOpenRead);
    Load(file);
  } catch (const EJigsawFileError&) {
    throw;
  } catch (const EVnError&) {
    Fail();
  } catch (const std::bad_alloc&) {
    Fail();
  }
}

void TJigsawFile::Resave(const std::string& FileName) {
  // With the flag set, SaveToFile writes the records just loaded rather than rebuilding them from
  // pieces; afterwards the flag is false whatever it was before.
  FKeepRecords = true;
  try {
    LoadFromFile(FileName);
    SaveToFile(FileName);
  } catch (...) {
    FKeepRecords = false;
    throw;
  }
  FKeepRecords = false;
}

}  // namespace tessellon
