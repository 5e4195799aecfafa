#pragma once
// Generator of the piece-template library: for every size set, a dozen classic jigsaw tabs per
// orientation (neck plus round head, built from cubic Bezier curves), each sampled 8 x 8 times per
// pixel into the pair of run-length masks that the two neighbouring pieces of an inner edge draw.
//
// Geometry of one template, seen along its edge ("frame" coordinates u along the edge, v across):
// the area is Length x Extent pixels, the straight edge line is v = Extent / 2, the "first" piece
// (upper / left) owns v below the cut and the "second" piece (lower / right) owns v above it.
// A horizontal template's mask 0 is the lower piece's view (its top side) and mask 1 the upper
// piece's view; a vertical template's mask 0 is the left piece's view (its right side) and
// mask 1 the right piece's view. Both masks cover the same picture pixels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Streams.h"

namespace tessellon {

// The seed of the library the build ships beside the game.
constexpr std::uint32_t kDefaultTemplateSeed = 1;

struct TTemplateSizeSet {
  std::uint8_t Width = 0;   // piece width of one grid cell
  std::uint8_t Height = 0;  // piece height of one grid cell
  bool operator==(const TTemplateSizeSet&) const = default;
};

struct TGeneratedTemplate {
  std::uint8_t Width = 0;
  std::uint8_t Height = 0;
  std::vector<std::uint8_t> Masks[2];
  bool Vertical = false;
  std::uint8_t SetIndex = 0;  // 0-127
  bool operator==(const TGeneratedTemplate&) const = default;
};

struct TTemplateLibrary {
  std::vector<TTemplateSizeSet> Sizes;
  std::vector<TGeneratedTemplate> Templates;
  bool operator==(const TTemplateLibrary&) const = default;
};

struct TTemplateGeneratorOptions {
  std::uint32_t Seed = kDefaultTemplateSeed;
  // Per size set and orientation; knobs alternate between the two sides of the edge.
  int TemplatesPerOrientation = 12;
};

// The six size sets, largest first, in library order.
const std::vector<TTemplateSizeSet>& DefaultTemplateSizeSets();

// Deterministic for given options on every platform (own random source, no library distributions).
TTemplateLibrary GenerateTemplateLibrary(const TTemplateGeneratorOptions& Options = {});

// The inflated library body: S, the size pairs, T, the templates.
std::vector<std::uint8_t> SerializeTemplateLibrary(const TTemplateLibrary& Library);
// The library block: int32 compressed length, then the zlib-compressed body.
std::vector<std::uint8_t> TemplateLibraryBlock(const TTemplateLibrary& Library);
std::vector<std::uint8_t> TemplateLibraryBlock(std::uint32_t Seed = kDefaultTemplateSeed);
void WriteTemplateLibraryFile(const std::string& FileName, std::uint32_t Seed = kDefaultTemplateSeed);

// Run-length packing of one template area, row by row (Width x Height pixels).
enum class TMaskKind : std::uint8_t { Keep, Outline, Fringe, Highlight, Shade, Cut };
struct TMaskPixel {
  TMaskKind Kind = TMaskKind::Keep;
  std::uint8_t Alpha = 0;  // fringe, highlight and shade only
  bool operator==(const TMaskPixel&) const = default;
};
std::vector<std::uint8_t> EncodeTemplateMask(const std::vector<TMaskPixel>& Pixels, int Width, int Height);

// Checking aids for tests and the tool's summary. The game itself reads libraries through the
// piece collection; these only exist to look at what the generator wrote.
namespace template_check {

class ETemplateDataError : public EVnError {
public:
  using EVnError::EVnError;
};

// Unpacks a mask into Width x Height pixels. Raises ETemplateDataError on a run that crosses
// the row end, a zero-length run, an unknown kind byte, missing bytes or bytes left over.
std::vector<TMaskPixel> DecodeMask(const std::uint8_t* Data, std::size_t Size, int Width, int Height);
inline std::vector<TMaskPixel> DecodeMask(const std::vector<std::uint8_t>& Mask, int Width, int Height) {
  return DecodeMask(Mask.data(), Mask.size(), Width, Height);
}

// Reads a library block (int32 length, zlib body) back; raises on short or malformed data.
TTemplateLibrary ReadLibraryBlock(const std::vector<std::uint8_t>& Block);

// Shape of one template as the piece drawing mask 0 sees it. Rows are counted from the edge line
// out into the half the knob reaches; a row's width is the number of the knob owner's pixels in
// it, outline and bevel included (read as the opaque pixels of mask 0 when its piece owns the
// knob, else as the others). Widths are fractions of Side, the template's length along the edge.
struct TTemplateShape {
  int Side = 0;
  int Depth = 0;      // rows the knob reaches
  double Neck = 0;    // narrowest row that has a wider row farther out; the head's width if none
  double Head = 0;    // widest row beyond the neck
  int NeckRow = 0, HeadRow = 0;
  // Middles of the neck row and of the head row along the edge, fractions of Side from the
  // template's start; their difference is the tab's lean.
  double NeckAt = 0, HeadAt = 0;
  bool KnobOwnedByMask0 = false;
  // Where the cut is not the straight edge line: the piece's outline pixels (opaque pixels next
  // to one it does not own), and the partly covered pixels, a rim in one of the two masks. A pixel
  // the cut crosses is opaque in one mask and, if it carries its coverage, a rim in the other; a
  // smooth cut crosses about one pixel per outline pixel.
  int BoundaryPixels = 0;
  int PartialPixels = 0;
  double PartialShare() const { return BoundaryPixels > 0 ? static_cast<double>(PartialPixels) / BoundaryPixels : 0.0; }
};
TTemplateShape MeasureTemplate(const TGeneratedTemplate& Template);

}  // namespace template_check

}  // namespace tessellon
