#pragma once
// Game data appended behind the program image, and the executable builder's file steps.
//
// Layout, counting from the end of the file (all integers i32, little-endian):
//   program image | project data (S bytes, at absolute offset O) | S | O | 250577
//   [ extra-images block (N bytes, starting with the word 3240) | N | 100100 ]
// Without the extra-images block the project trailer ends the file.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Streams.h"
#include "data/uExtImgs.h"

namespace tessellon {

constexpr std::int32_t kProjectTrailerMagic = 250577;
constexpr std::int32_t kExtraImagesTrailerMagic = 100100;
constexpr std::int64_t kProjectTrailerSize = 12;
constexpr std::int64_t kExtraImagesTrailerSize = 8;

// A trailer whose size or offset does not fit the file it ends.
class EAppendedDataError : public EVnError {
public:
  using EVnError::EVnError;
};

// Where the pieces were found (absolute file offsets; sizes in bytes).
struct TAppendedDataInfo {
  std::int64_t ProjectOffset = 0;  // O
  std::int64_t ProjectSize = 0;    // S
  bool HasExtraImages = false;
  std::int64_t ExtraImagesOffset = 0;
  std::int64_t ExtraImagesSize = 0;  // N
};

// --- Reading -----------------------------------------------------------------------------------------

// Clears ExtraImages and sets N to 0; when the file ends in the extra-images trailer, copies the N
// bytes of the block into ExtraImages, leaves File on the block's first byte and returns true.
// Otherwise File is left at its end. A file shorter than the trailer has no block. An N that is
// negative or reaches before the start of the file raises EAppendedDataError.
bool ReadExtraImagesBlock(TStream& File, TMemoryStream& ExtraImages, std::int32_t& N);
// Clears Project; with the project trailer just before the block (N > 0, File on the block's
// first byte) or at the end of the file (N = 0), copies the S bytes at O into Project and returns
// true. No trailer magic (or no room for a trailer): false. S or O negative, or the project
// reaching past the start of its own trailer, raises EAppendedDataError.
bool ReadProjectBlock(TStream& File, TMemoryStream& Project, std::int32_t N, TAppendedDataInfo* Info = nullptr);
// The extra-images block and then the project. True when a project was found; both streams are
// then rewound. Without a project both streams are left empty (an extra-images block without a
// project in front of it is not used).
bool ReadAppendedData(TStream& File, TMemoryStream& Project, TMemoryStream& ExtraImages,
                      TAppendedDataInfo* Info = nullptr);
// The same on a file opened for reading while others may read and write it.
bool ReadAppendedData(const std::string& FileName, TMemoryStream& Project, TMemoryStream& ExtraImages,
                      TAppendedDataInfo* Info = nullptr);

// --- Writing -----------------------------------------------------------------------------------------

// The length of the program image in front of any appended data of this file content: O of a
// project trailer at the end, or of one just before an extra-images block at the end (followed
// back once). Anything else, or an O that is negative or reaches into its own trailer, keeps the
// whole file (a damaged tail is never cut at a made-up place).
std::int64_t ProgramImageSize(const std::uint8_t* Data, std::int64_t Size);
// Writes the file without its appended data to Output.
void StripAppendedData(const std::string& FileName, TStream& Output);

// Creates (or overwrites) OutputName. An empty Project leaves it empty and returns false.
// Otherwise writes the template's program image, the project, its trailer (S, O, 250577) and then
// Block as it is (the caller's block already ends with its own trailer). Returns true.
// The template is read before the output is created, so the output may replace the template.
bool WriteExecutable(const std::string& TemplateName, const std::string& OutputName, TStream& Project, TStream& Block);

// Adds the execute bits where the read bits are (chmod +x for those who may read the file).
void SetExecutableBits(const std::string& FileName);

// The extra-images block for the image files (start word, records, end record) followed by its
// trailer (N, 100100).
void BuildExtraImagesBlock(const TFreshPictureID& FreshID, const std::vector<std::string>& ImageFiles, TMemoryStream& Block);

// Builds a game executable: the block for ImageFiles, then WriteExecutable from TemplateName, then,
// when ProjectIcon (an icon file) is not empty and the output is a PE image, the icon of the
// output's icon resource 1 is replaced (ELF program images keep their file as is). The output's
// execute bits are the caller's. Loading and saving the project are the caller's too.
void BuildExecutable(TStream& ProjectStream, const TFreshPictureID& FreshID, const std::vector<std::string>& ImageFiles,
                     const std::string& OutputName, const std::string& TemplateName, const TMemoryStream& ProjectIcon);

}  // namespace tessellon
