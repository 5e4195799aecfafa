/*
 * TStream builds exact-count ReadBuffer, WriteBuffer and CopyFrom on the partial virtual Read and
 * Write, where a result of zero or less means no progress. TMemoryStream keeps its bytes in a
 * vector, with a position that may lie past the end. TFileStream wraps a POSIX descriptor and
 * retries calls interrupted by a signal. SaveFileAtomically writes a temporary file, flushes it,
 * renames it over the target and then flushes the folder.
 */
#include "core/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

namespace tessellon {

std::int64_t TStream::Remaining() const {
  // The position can lie past the end after a seek, which makes the difference negative.
  const std::int64_t rest = Size() - Position();
  return rest > 0 ? rest : 0;
}

void TStream::ReadBuffer(void* Buffer, std::int64_t Count) {
  if (Count < 0) throw EReadError();
  auto* out = static_cast<std::uint8_t*>(Buffer);
  while (Count > 0) {
    const std::int64_t n = Read(out, Count);
    // A zero result means end of data or failure; without the throw this loop would never end.
    if (n <= 0) throw EReadError();
    out += n;
    Count -= n;
  }
}

void TStream::WriteBuffer(const void* Buffer, std::int64_t Count) {
  if (Count < 0) throw EWriteError();
  const auto* in = static_cast<const std::uint8_t*>(Buffer);
  while (Count > 0) {
    const std::int64_t n = Write(in, Count);
    if (n <= 0) throw EWriteError();
    in += n;
    Count -= n;
  }
}

std::int64_t TStream::CopyFrom(TStream& Source, std::int64_t Count) {
  // A count of 0 rewinds Source and copies all of it, whatever its position was.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  const std::int64_t total = Count;
  // Copies in chunks of at most 64 KiB: Count 200000 goes as three chunks of 65536 and one of
  // 3392.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(Count, 65536)));
  while (Count > 0) {
    const std::int64_t n = std::min<std::int64_t>(Count, static_cast<std::int64_t>(buffer.size()));
    Source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    Count -= n;
  }
  return total;
}

// --- TMemoryStream -----------------------------------------------------------

std::int64_t TMemoryStream::Read(void* Buffer, std::int64_t Count) {
  // A position at or past the end reads nothing.
  if (Count <= 0 || FPosition >= Size()) return 0;
  const std::int64_t n = std::min(Count, Size() - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* Buffer, std::int64_t Count) {
  if (Count <= 0) return 0;
  // FPosition + Count would overflow; returning 0 makes WriteBuffer raise EWriteError.
  if (Count > std::numeric_limits<std::int64_t>::max() - FPosition) return 0;
  const std::int64_t end = FPosition + Count;
  // Writing past the end grows the vector and zero-fills the gap: size 4, position 10 and 2 bytes
  // give size 12 with bytes 4 to 9 zero.
  if (end > Size()) FData.resize(static_cast<std::size_t>(end));
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition = end;
  return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  std::int64_t base = 0;
  switch (Origin) {
    case TSeekOrigin::soBeginning: base = 0; break;
    case TSeekOrigin::soCurrent: base = FPosition; break;
    case TSeekOrigin::soEnd: base = Size(); break;
  }
  const std::int64_t pos = base + Offset;
  // Seeking past the end is allowed; only a negative position is refused.
  if (pos < 0) throw EStreamError("Invalid stream position");
  FPosition = pos;
  return FPosition;
}

void TMemoryStream::SetSize(std::int64_t NewSize) {
  if (NewSize < 0) throw EWriteError();
  FData.resize(static_cast<std::size_t>(NewSize));
  // Shrinking pulls the position back to the new end.
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::LoadFromStream(TStream& Source) {
  Source.SetPosition(0);
  const std::int64_t n = Source.Size();
  FData.resize(static_cast<std::size_t>(n));
  FPosition = 0;
  // An empty source leaves an empty stream at position 0.
  if (n > 0) Source.ReadBuffer(FData.data(), n);
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream file(FileName, TFileMode::fmOpenRead);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& Dest) const {
  if (!FData.empty()) Dest.WriteBuffer(FData.data(), Size());
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
  TFileStream file(FileName, TFileMode::fmCreate);
  SaveToStream(file);
}

// --- TFileStream -------------------------------------------------------------

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) : FFileName(FileName) {
  // O_CLOEXEC keeps the descriptor out of programs started with exec.
  int flags = O_CLOEXEC;
  switch (Mode) {
    case TFileMode::fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case TFileMode::fmOpenRead: flags |= O_RDONLY; break;
    case TFileMode::fmOpenReadWrite: flags |= O_RDWR; break;
  }
  // The 0644 bits apply only when O_CREAT creates the file, and are reduced by the umask.
  FHandle = ::open(FileName.c_str(), flags, 0644);
  if (FHandle < 0) {
    // errno is read at once, before the string building below can change it.
    const std::string reason = std::strerror(errno);
    if (Mode == TFileMode::fmCreate)
      throw EFOpenError("Cannot create file \"" + FileName + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + FileName + "\". " + reason);
  }
  struct stat st {};
  // Opening a directory read-only succeeds on POSIX, so it has to be refused here.
  if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    throw EFOpenError("Cannot open file \"" + FileName + "\". Is a directory");
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

std::int64_t TFileStream::Read(void* Buffer, std::int64_t Count) {
  if (Count <= 0) return 0;
  for (;;) {
    const ssize_t n = ::read(FHandle, Buffer, static_cast<std::size_t>(Count));
    if (n >= 0) return n;
    // A real failure returns 0, which ReadBuffer turns into EReadError.
    if (errno != EINTR) return 0;
  }
}

std::int64_t TFileStream::Write(const void* Buffer, std::int64_t Count) {
  if (Count <= 0) return 0;
  for (;;) {
    const ssize_t n = ::write(FHandle, Buffer, static_cast<std::size_t>(Count));
    if (n >= 0) return n;
    if (errno != EINTR) return 0;
  }
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  int whence = SEEK_SET;
  if (Origin == TSeekOrigin::soCurrent) whence = SEEK_CUR;
  if (Origin == TSeekOrigin::soEnd) whence = SEEK_END;
  const off_t pos = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
  if (pos < 0) throw EStreamError("Invalid stream position");
  return pos;
}

std::int64_t TFileStream::Size() const {
  struct stat st {};
  // A failed fstat reports size 0.
  if (::fstat(FHandle, &st) != 0) return 0;
  return st.st_size;
}

void TFileStream::SetSize(std::int64_t NewSize) {
  if (NewSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0) throw EWriteError();
  // As in TMemoryStream, the position is kept from lying past the new end.
  if (Position() > NewSize) SetPosition(NewSize);
}

void SaveFileAtomically(const std::string& FileName, const void* Data, std::size_t Size, unsigned Mode) {
  struct stat old {};
  if (::stat(FileName.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) throw EFOpenError("Cannot create file \"" + FileName + "\". Is a directory");
    // An existing file's permission bits replace Mode, so replacing it keeps its permissions.
    Mode = old.st_mode & 07777;
  }
  std::string temp = FileName + ".XXXXXX";
  // mkostemp fills in the XXXXXX in place and creates the file exclusively with mode 0600; it sits
  // beside the target, so the rename stays on one file system.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0)
    throw EFOpenError("Cannot create file \"" + FileName + "\". " + std::strerror(errno));
  const auto* p = static_cast<const std::uint8_t*>(Data);
  std::size_t done = 0;
  // Widens or narrows the 0600 from mkostemp to the wanted bits before any data is written.
  bool ok = ::fchmod(fd, static_cast<mode_t>(Mode)) == 0;
  while (ok && done < Size) {
    const ssize_t put = ::write(fd, p + done, Size - done);
    if (put < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure, so the loop cannot spin forever.
    if (put <= 0) ok = false;
    else done += static_cast<std::size_t>(put);
  }
  ok = ok && ::fsync(fd) == 0;
  // close comes first so it runs even after an earlier failure, and a failed close also fails the
  // save.
  ok = ::close(fd) == 0 && ok;
  // When the rename fails the temporary file is removed and the old file stays untouched.
  if (ok && ::rename(temp.c_str(), FileName.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    throw EFOpenError("Cannot create file \"" + FileName + "\". " + reason);
  }
  if (!ok) {
    ::unlink(temp.c_str());
    throw EWriteError();
  }
  // The rename itself reaches the disk with the folder.
  const std::string folder = std::filesystem::path(FileName).parent_path().string();
  // A bare file name has an empty parent, meaning the current folder; errors while flushing the
  // folder are ignored.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace tessellon
