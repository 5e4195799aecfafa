#pragma once
// Seekable byte streams: the base, a memory stream with addressable bytes, and a file stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Errors.h"

namespace tessellon {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;

  // Reads up to Count bytes; returns how many were read (0 at the end).
  virtual std::int64_t Read(void* Buffer, std::int64_t Count) = 0;
  // Writes up to Count bytes; returns how many were written.
  virtual std::int64_t Write(const void* Buffer, std::int64_t Count) = 0;
  // Returns the new position. Seeking before the start is an error.
  virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;
  virtual std::int64_t Size() const = 0;
  virtual void SetSize(std::int64_t NewSize) = 0;

  std::int64_t Position() const { return const_cast<TStream*>(this)->Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }
  // Bytes between the position and the end (never negative).
  std::int64_t Remaining() const;

  // Exactly Count bytes or EReadError / EWriteError.
  void ReadBuffer(void* Buffer, std::int64_t Count);
  void WriteBuffer(const void* Buffer, std::int64_t Count);
  // Copies Count bytes from Source (all of it from position 0 when Count is 0); returns bytes copied.
  std::int64_t CopyFrom(TStream& Source, std::int64_t Count);
};

class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> Bytes) : FData(std::move(Bytes)) {}

  std::int64_t Read(void* Buffer, std::int64_t Count) override;
  std::int64_t Write(const void* Buffer, std::int64_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(FData.size()); }
  void SetSize(std::int64_t NewSize) override;

  void Clear() { FData.clear(); FPosition = 0; }
  std::uint8_t* Memory() { return FData.data(); }
  const std::uint8_t* Memory() const { return FData.data(); }
  const std::vector<std::uint8_t>& Bytes() const { return FData; }
  std::vector<std::uint8_t>& Bytes() { return FData; }

  void LoadFromStream(TStream& Source);
  void LoadFromFile(const std::string& FileName);
  void SaveToStream(TStream& Dest) const;
  void SaveToFile(const std::string& FileName) const;

private:
  std::vector<std::uint8_t> FData;
  std::int64_t FPosition = 0;
};

enum class TFileMode {
  fmCreate,     // create or truncate, read/write
  fmOpenRead,   // existing file, read only; others may read and write it meanwhile
  fmOpenReadWrite
};

class TFileStream : public TStream {
public:
  TFileStream(const std::string& FileName, TFileMode Mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Read(void* Buffer, std::int64_t Count) override;
  std::int64_t Write(const void* Buffer, std::int64_t Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  std::int64_t Size() const override;
  void SetSize(std::int64_t NewSize) override;

  const std::string& FileName() const { return FFileName; }

private:
  std::string FFileName;
  int FHandle = -1;
};

// Replaces FileName with Size bytes of Data in one step: a temporary file beside it (O_EXCL),
// written, flushed to disk and renamed over it, so a kill at any moment leaves the old file or the
// new one. The new file keeps the old one's permission bits (Mode for a new file). A folder that
// cannot be written raises EFOpenError naming the file and the reason; a failed write EWriteError.
void SaveFileAtomically(const std::string& FileName, const void* Data, std::size_t Size, unsigned Mode = 0644);

}  // namespace tessellon
