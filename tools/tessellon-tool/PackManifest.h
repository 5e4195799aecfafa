#pragma once
// Building a project from a game folder: DIR/project.json names every member a game author sets
// (docs/authoring.md describes the keys) and the files it refers to, relative to DIR.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Errors.h"

namespace tessellon {
class TJigsawProject2;
}

namespace tessellon::tool {

// A manifest that cannot be packed. The message names the key path (Pictures[2].File) or the file.
class EPackError : public EVnError {
public:
  using EVnError::EVnError;
};

// Fills Project (a newly created one) from Folder/project.json. Identifiers that the manifest does
// not give are drawn from StandardFunc(), which the caller may seed for a repeatable result.
// Warnings, when given, receives what the author should know but does not stop the pack (a
// picture's transparency laid over grey, piece ranges that match no band or no high-score level).
void BuildProjectFromFolder(const std::string& Folder, TJigsawProject2& Project,
                            std::vector<std::string>* Warnings = nullptr);

// "#RRGGBB" as a Windows colour value (0x00BBGGRR); false when Text is not of that form.
bool ParseHtmlColor(std::string_view Text, std::int32_t& Color);

// --- Windows icon files --------------------------------------------------------------------------
// An icon file of the given square pictures: PNG entries for sides of 256 and more, 32-bit DIB
// entries with an AND mask for the smaller ones. Sides 1..256.
std::vector<std::uint8_t> EncodeIcon(const std::vector<Bitmap32>& Images);
// Checks the directory of an icon file: its type, its entries and that each image lies inside the
// file and is a PNG or a DIB. Raises EPackError with a message that starts with What.
void CheckIconFile(const std::vector<std::uint8_t>& Bytes, const std::string& What);
// Side x Side, the middle square of Picture scaled down (or up) smoothly.
Bitmap32 SquareThumbnail(const Bitmap32& Picture, int Side);

}  // namespace tessellon::tool
