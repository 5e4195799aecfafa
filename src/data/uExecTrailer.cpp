/*
 * Appends a project, and optionally a block of extra images, to a program image, and finds them
 * again at the end of such a file. The layout is the program image, the project bytes, then a
 * project trailer of three integers (project size, project offset, magic) and, if present, the
 * extra-images block ending in its own size and magic. Reading works backwards from the file's
 * end: ReadExtraImagesBlock must run first, because it leaves the position where its block starts,
 * which is where ReadProjectBlock looks for the project trailer. Writing first cuts any appended
 * data off the template through ProgramImageSize, so rebuilding from a built file does not stack a
 * second copy.
 */
#include "data/uExecTrailer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "data/uPeResources.h"
#include "data/uVnStreamFunc.h"

namespace tessellon {

namespace {

std::int32_t ReadIntegerAt(TStream& File, std::int64_t Position) {
  // The position is left after the integer that was read, and callers set it again before the next
  // read.
  File.SetPosition(Position);
  return StreamFunc().ReadInteger(File);
}

std::int32_t Get32(const std::uint8_t* P) {
  // The bytes are assembled low byte first, whatever the host's byte order.
  return static_cast<std::int32_t>(std::uint32_t(P[0]) | (std::uint32_t(P[1]) << 8) | (std::uint32_t(P[2]) << 16) |
                                   (std::uint32_t(P[3]) << 24));
}

}  // namespace

// --- Reading -----------------------------------------------------------------------------------------

bool ReadExtraImagesBlock(TStream& File, TMemoryStream& ExtraImages, std::int32_t& N) {
  N = 0;
  ExtraImages.Clear();
  const std::int64_t size = File.Size();
  if (size < kExtraImagesTrailerSize || ReadIntegerAt(File, size - 4) != kExtraImagesTrailerMagic) {
    // With no trailer, N stays 0 and the position is left at the end of the file.
    File.Seek(0, TSeekOrigin::soEnd);
    return false;
  }
  const std::int32_t n = ReadIntegerAt(File, size - kExtraImagesTrailerSize);
  // A size beyond what precedes the trailer throws instead of reading before the start of the
  // file.
  if (n < 0 || n > size - kExtraImagesTrailerSize)
    throw EAppendedDataError("Invalid extra-images trailer: a block of " + std::to_string(n) +
                             " bytes does not fit in a file of " + std::to_string(size) + " bytes");
  const std::int64_t start = size - kExtraImagesTrailerSize - n;
  File.SetPosition(start);
  ExtraImages.SetSize(n);
  if (n > 0) File.ReadBuffer(ExtraImages.Memory(), n);
  ExtraImages.SetPosition(0);
  // The position is left at the block's start, which ReadProjectBlock takes as the end of the
  // project trailer.
  File.SetPosition(start);
  N = n;
  return true;
}

bool ReadProjectBlock(TStream& File, TMemoryStream& Project, std::int32_t N, TAppendedDataInfo* Info) {
  Project.Clear();
  // The project trailer ends the file, or ends where the block starts (the file's position).
  const std::int64_t trailerEnd = N == 0 ? File.Size() : File.Position();
  if (trailerEnd < kProjectTrailerSize || ReadIntegerAt(File, trailerEnd - 4) != kProjectTrailerMagic) return false;
  const std::int32_t o = ReadIntegerAt(File, trailerEnd - 8);
  const std::int32_t s = ReadIntegerAt(File, trailerEnd - 12);
  const std::int64_t trailerStart = trailerEnd - kProjectTrailerSize;
  // Project and offset must lie wholly before the trailer; a negative value or an overrun throws.
  if (s < 0 || o < 0 || std::int64_t(o) + s > trailerStart)
    throw EAppendedDataError("Invalid project trailer: a project of " + std::to_string(s) + " bytes at offset " +
                             std::to_string(o) + " does not fit before its trailer at " + std::to_string(trailerStart));
  File.SetPosition(o);
  Project.SetSize(s);
  if (s > 0) File.ReadBuffer(Project.Memory(), s);
  Project.SetPosition(0);
  if (Info) {
    Info->ProjectOffset = o;
    Info->ProjectSize = s;
  }
  return true;
}

bool ReadAppendedData(TStream& File, TMemoryStream& Project, TMemoryStream& ExtraImages, TAppendedDataInfo* Info) {
  Project.Clear();
  ExtraImages.Clear();
  TAppendedDataInfo info;
  std::int32_t n = 0;
  try {
    // The extra-images block is read first, because it fixes where the project trailer ends.
    info.HasExtraImages = ReadExtraImagesBlock(File, ExtraImages, n);
    if (info.HasExtraImages) {
      // The position was left at the block's start, so this is the block's offset in the file.
      info.ExtraImagesOffset = File.Position();
      info.ExtraImagesSize = n;
    }
    if (!ReadProjectBlock(File, Project, n, &info)) {
      // Extra images without a project count as no appended data at all.
      ExtraImages.Clear();
      return false;
    }
  } catch (...) {
    // On any failure both outputs are emptied, and Info is never written.
    Project.Clear();
    ExtraImages.Clear();
    throw;
  }
  if (Info) *Info = info;
  return true;
}

bool ReadAppendedData(const std::string& FileName, TMemoryStream& Project, TMemoryStream& ExtraImages,
                      TAppendedDataInfo* Info) {
  TFileStream file(FileName, TFileMode::fmOpenRead);
  try {
    return ReadAppendedData(file, Project, ExtraImages, Info);
  } catch (const EAppendedDataError& e) {
    // The file name is added to the message, so the error says which file was damaged.
    throw EAppendedDataError(std::string(e.what()) + " (in \"" + FileName + "\")");
  }
}

// --- Writing -----------------------------------------------------------------------------------------

std::int64_t ProgramImageSize(const std::uint8_t* Data, std::int64_t Size) {
  // A file too short to hold a magic value is all program image.
  if (Size < 4) return Size;
  // End of the project trailer: the end of the file, or the start of an extra-images block.
  std::int64_t trailerEnd = Size;
  const std::int32_t v = Get32(Data + Size - 4);
  if (v == kExtraImagesTrailerMagic) {
    if (Size < kExtraImagesTrailerSize) return Size;
    const std::int32_t n = Get32(Data + Size - 8);
    // A damaged extra-images trailer keeps the whole file rather than cutting it.
    if (n < 0 || n > Size - kExtraImagesTrailerSize) return Size;
    trailerEnd = Size - kExtraImagesTrailerSize - n;
  } else if (v != kProjectTrailerMagic) {
    return Size;
  }
  if (trailerEnd < 8 || Get32(Data + trailerEnd - 4) != kProjectTrailerMagic) return Size;
  const std::int32_t o = Get32(Data + trailerEnd - 8);
  // An O outside the program image part (negative, beyond the file, or into its own trailer)
  // cannot be where the appended data starts: keep the whole file rather than cut it anywhere.
  if (o < 0 || o > trailerEnd - kProjectTrailerSize) return Size;
  // The project starts where the program image ends, so its offset is the image size.
  return o;
}

void StripAppendedData(const std::string& FileName, TStream& Output) {
  TMemoryStream file;
  file.LoadFromFile(FileName);
  const std::int64_t image = ProgramImageSize(file.Memory(), file.Size());
  if (image > 0) Output.WriteBuffer(file.Memory(), image);
}

bool WriteExecutable(const std::string& TemplateName, const std::string& OutputName, TStream& Project, TStream& Block) {
  // An empty project still creates or truncates the output file, and reports false.
  if (Project.Size() == 0) {
    TFileStream output(OutputName, TFileMode::fmCreate);
    return false;
  }
  TMemoryStream image;
  StripAppendedData(TemplateName, image);
  const std::int64_t o = image.Size();
  const std::int64_t s = Project.Size();
  // Both values must fit the 32-bit trailer fields.
  if (o > std::numeric_limits<std::int32_t>::max() || s > std::numeric_limits<std::int32_t>::max())
    throw EAppendedDataError("The program image or the project is too large for the project trailer");
  image.CopyFrom(Project, 0);
  const auto& f = StreamFunc();
  // The trailer's order is size, offset, magic, which the reader reads at 12, 8 and 4 bytes before
  // the trailer's end.
  f.WriteInteger(static_cast<std::int32_t>(s), image);
  f.WriteInteger(static_cast<std::int32_t>(o), image);
  f.WriteInteger(kProjectTrailerMagic, image);
  // The extra-images block comes after the project trailer, so it is the one that ends the file.
  if (Block.Size() > 0) image.CopyFrom(Block, 0);
  image.SaveToFile(OutputName);
  return true;
}

void SetExecutableBits(const std::string& FileName) {
  struct stat st {};
  // Each execute bit is set where the matching read bit is set: mode 0644 becomes 0755.
  if (::stat(FileName.c_str(), &st) != 0 ||
      ::chmod(FileName.c_str(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2)) != 0)
    throw EFOpenError("Cannot make file \"" + FileName + "\" executable. " + std::strerror(errno));
}

void BuildExtraImagesBlock(const TFreshPictureID& FreshID, const std::vector<std::string>& ImageFiles, TMemoryStream& Block) {
  Block.Clear();
  const auto& f = StreamFunc();
  f.WriteWord(kExtImagesStart, Block);
  WriteExtraImages(FreshID, Block, ImageFiles);
  // The size counts the start word and the images, but not the size and magic written after them.
  const std::int64_t n = Block.Size();
  if (n > std::numeric_limits<std::int32_t>::max()) throw EAppendedDataError("The extra-images block is too large");
  f.WriteInteger(static_cast<std::int32_t>(n), Block);
  f.WriteInteger(kExtraImagesTrailerMagic, Block);
}

void BuildExecutable(TStream& ProjectStream, const TFreshPictureID& FreshID, const std::vector<std::string>& ImageFiles,
                     const std::string& OutputName, const std::string& TemplateName, const TMemoryStream& ProjectIcon) {
  TMemoryStream block;
  BuildExtraImagesBlock(FreshID, ImageFiles, block);
  ProjectStream.SetPosition(0);
  block.SetPosition(0);
  WriteExecutable(TemplateName, OutputName, ProjectStream, block);
  // The icon is replaced only after the file is written, only for a PE image, and only when an
  // icon was given.
  if (ProjectIcon.Size() > 0 && IsPeImage(OutputName)) ReplaceIcon(OutputName, ProjectIcon, 1);
}

}  // namespace tessellon
