#pragma once
// The piece grid: the template library, fitting a picture to a grid of cells, giving every inner
// edge a template, and cutting each piece image from the fitted picture.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Errors.h"
#include "core/Streams.h"

namespace tessellon {

// A template library that breaks the rules the piece set-up relies on.
class ETemplateLibraryError : public EVnError {
public:
  using EVnError::EVnError;
};

struct TVnPieceTemplate {
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  // Run-length masks: 0 for a top side (horizontal) or a right side (vertical), 1 for the opposite.
  std::array<std::vector<std::uint8_t>, 2> Masks;
  bool Vertical = false;
  std::uint16_t SetIndex = 0;
};

struct TVnPuzzlePieceItem {
  std::int32_t HomeX = 0;
  std::int32_t HomeY = 0;
  Bitmap32 Image;
  std::int32_t TopTemplate = -1;
  std::int32_t BottomTemplate = -1;
  std::int32_t RightTemplate = -1;
  std::int32_t LeftTemplate = -1;
};

// The piece counts the grid fitting accepts in a band (both ends inclusive); 0..0 for a band that
// does not exist.
std::pair<std::int32_t, std::int32_t> DifficultyRange(int Difficulty);

// A Windows colour value (0x00BBGGRR, or a system colour with the high bit set) as an opaque pixel.
TColor32 WinColorToColor32(std::int32_t Color);

class TVnJigsawPieceCollection {
public:
  Bitmap32 Picture;
  Bitmap32 FittedPicture;
  std::uint8_t Difficulty = 0;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> Sizes;
  std::int32_t SizeSet = -1;
  std::uint16_t MaxWidth = 1024;
  std::uint16_t MaxHeight = 768;
  std::vector<TVnPuzzlePieceItem> PieceItems;
  bool OutlineMode = false;
  std::int32_t OutlineColor = 0;
  std::uint8_t EdgeShade = 0;  // 0-10
  std::vector<TVnPieceTemplate> Templates;

  // One library block (i32 length, zlib body) from the stream's position. A block that is cut
  // short, does not inflate, or breaks the library's rules raises ETemplateLibraryError.
  void LoadFromStream(TStream& Source);
  void LoadFromFile(const std::string& FileName);
  // The library body (inflated) directly.
  void LoadFromBody(const std::vector<std::uint8_t>& Body);

  void SetDifficulty(int Level) { Difficulty = static_cast<std::uint8_t>(Level); }
  // About this many pieces cut from the picture at its own size (a big game, ComputeBigFit); 0
  // fits the picture to MaxWidth x MaxHeight in the band of Difficulty.
  std::int32_t TargetPieces = 0;
  // Chooses SizeSet and makes FittedPicture (by the band, or by TargetPieces). A library that fits
  // no grid raises ETemplateLibraryError.
  void FitPicture();
  // Rows x Columns items with their sides, home positions and (with Images) images.
  void BuildPieces(bool Images = true);
  // Rebuilds the items from saved sides and homes (row-major), rendering their images (with Images).
  void RestorePieces(const std::vector<std::array<std::int32_t, 6>>& SidesAndHomes, bool Images = true);
  // The image of item Index of the layout, cut from the fitted picture into Dest.
  void RenderItem(std::size_t Index, Bitmap32& Dest) const;

  void RenderPiece(const Bitmap32& Source, Bitmap32& Dest, int Top, int Right, int Bottom, int Left, int X, int Y) const;
  // Side 0 top, 1 right, 2 bottom, 3 left.
  void DrawTemplateSide(const TVnPieceTemplate& Template, Bitmap32& Dest, int X, int Y, int Side) const;

  std::uint16_t Columns() const;
  std::uint16_t Rows() const;
  std::uint16_t GridWidth() const { return SizeSet < 0 ? 0 : static_cast<std::uint16_t>(FittedPicture.Width()); }
  std::uint16_t GridHeight() const { return SizeSet < 0 ? 0 : static_cast<std::uint16_t>(FittedPicture.Height()); }
  int CellWidth() const { return Columns() ? GridWidth() / Columns() : 0; }
  int CellHeight() const { return Rows() ? GridHeight() / Rows() : 0; }

  // The grid the fitting would choose, without making the fitted picture: the size set (-1 when
  // none), the fitted size, and whether the picture is used as it is.
  struct TFit {
    std::int32_t SizeSet = -1;
    int Width = 0;
    int Height = 0;
    bool Exact = false;
    // The fitted picture is the picture's centre, scaled down (never up) just enough that the
    // grid covers it with its aspect kept, rather than the whole picture stretched to the grid.
    bool Crop = false;
  };
  TFit ComputeFit(int PictureWidth, int PictureHeight) const;
  // A big game's grid: about TargetPieces cells of one size set (within kBigFitTolerance), cut
  // from the picture kept as near its own size as the cells allow (never scaled up). Of the grids
  // that qualify, the one whose count misses least plus whose picture is scaled down least (both as
  // fractions) wins, then the least crop, then the earlier set. SizeSet -1 when none qualifies: the
  // picture is too small for the library's cells. Bounded: a few columns around the ideal one per
  // size set.
  TFit ComputeBigFit(int PictureWidth, int PictureHeight, int TargetPieces) const;
  // The fit of a known grid, cut as a big fit cuts it; SizeSet -1 when the cells do not fit in the
  // picture (the picture would have to grow).
  TFit GridFit(int PictureWidth, int PictureHeight, int SizeSet, int Columns, int Rows) const;
  // Chooses SizeSet and makes FittedPicture from the picture for a fit found above.
  void ApplyFit(const TFit& Fit);
  // The part of the picture FittedPicture shows (in the picture's pixels), set by ApplyFit.
  TRect FittedSource{0, 0, 0, 0};
  // FittedPicture again at Factor times its size, made from Source (the picture the fit was made
  // from) where it has the detail: for a screen with more pixels than the game's. Empty when Source
  // holds no more detail than the fitted picture, or is not the picture of the fit. Source's draw
  // settings are used for the drawing and put back.
  Bitmap32 DetailedPicture(Bitmap32& Source, int Factor) const;

private:
  int TemplateWidth(int T) const { return T < 0 ? 0 : Templates[static_cast<std::size_t>(T)].Width; }
  int TemplateHeight(int T) const { return T < 0 ? 0 : Templates[static_cast<std::size_t>(T)].Height; }
  int DrawTemplate(bool Vertical);
  void Validate() const;
};

// How far a big game's piece count may stray from the choice (a fraction of it), and how much of
// the scaled picture a big fit may crop away to make whole cells.
inline constexpr double kBigFitTolerance = 0.10;
inline constexpr double kBigFitMaxCrop = 0.08;

// The big choices (indices into kBigChoices) a Width x Height picture allows with this library:
// those ComputeBigFit finds a grid for, so the pieces are at least the library's smallest cells at
// zoom 1 and the picture is never scaled up.
std::vector<int> BigChoicesFor(const TVnJigsawPieceCollection& Library, int Width, int Height);

// The part of a Width x Height picture that a big fit of GridW x GridH shows: the centre with the
// grid's aspect, scaled to the grid afterwards (not at all when it is the grid's size).
TRect BigFitSource(int Width, int Height, int GridW, int GridH);

// The full library reduced to the sets that pictures of these sizes use over bands 0-5, in the
// block form: i32 compressed length, then the zlib data.
std::vector<std::uint8_t> ReduceTemplateLibrary(const TVnJigsawPieceCollection& Full,
                                                const std::vector<std::pair<int, int>>& PictureSizes);

}  // namespace tessellon
