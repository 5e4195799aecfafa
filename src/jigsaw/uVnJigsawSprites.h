#pragma once
// Sprites of the pieces: every piece image in one or four quarter turns, each packed with the
// word-run codec, plus a soft grey shadow; and the standalone creator that runs the whole piece
// set-up off-screen (the project writer uses it to make the layout a project may carry).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Streams.h"
#include "data/TJigsawFile.h"
#include "jigsaw/uVnJigsawCreator.h"
#include "jigsaw/uVnJigsawTypes.h"

namespace tessellon {

// --- shadows ---------------------------------------------------------------------------------

// Grey level of the shadows for a project's edge shade 0-10 (values outside are clamped).
constexpr std::uint8_t ShadowGrey(int EdgeShade) {
  return static_cast<std::uint8_t>(30 + 5 * (EdgeShade < 0 ? 0 : EdgeShade > 10 ? 10 : EdgeShade));
}

// The shadow of a Width x Height image: every pixel is (Grey, Grey, Grey) with the alpha
// (sum of the alphas of the 5 x 5 window centred on it) div 25, pixels outside the image
// counting 0. Out receives Width x Height pixels and must not overlap Pixels.
void MakeShadow(const TColor32* Pixels, int Width, int Height, std::uint8_t Grey, TColor32* Out);
std::vector<TColor32> MakeShadow(const Bitmap32& Image, std::uint8_t Grey);

// --- sprites of one piece ----------------------------------------------------------------------

// Extent of the template on each side (height of top and bottom, width of right and left);
// 0 for a flat side.
struct TPieceKnobs {
  std::uint8_t Top = 0, Right = 0, Bottom = 0, Left = 0;
};
TPieceKnobs KnobsOfItem(const TVnJigsawPieceCollection& Collection, const TVnPuzzlePieceItem& Item);

struct TSpriteOptions {
  bool NoRotation = false;  // one sprite (rotation 0) instead of four
  int EdgeShade = 0;        // shadows in grey 30 + 5 x EdgeShade
  // The game lays the piece image onto a cleared work image (a pixel of alpha 0 becomes 0, so
  // it packs into a zero run); the standalone creator packs the image as it is.
  bool BlendOntoCleared = true;
  // Every quarter turn at once; otherwise only the shown rotation, the others made from it (exact
  // quarter turns) when the piece first turns to them. A game holds a quarter of the sprite bytes.
  bool AllRotations = false;
};

// Makes the sprites of a piece whose Rotation and Joined are already set: Width, Height and
// ShadowPixels from the image, Sprites[k] as the image turned k quarter turns clockwise and packed
// for k = Rotation (k = 0..3 with AllRotations, only 0 with NoRotation), Shadows[k] for
// k = Rotation (every k made when Joined = 1 and AllRotations), the knob bytes. Buffers of earlier
// sprites and shadows are dropped.
void MakePieceSprites(TPiece& Piece, const Bitmap32& PieceImage, const TPieceKnobs& Knobs,
                      const TSpriteOptions& Options);

// Sides (template index + 1), home, size of the item's image and the knob bytes.
void FillPieceFromItem(TPiece& Piece, const TVnJigsawPieceCollection& Collection, const TVnPuzzlePieceItem& Item);

// The sprite of rotation K unpacked (turned from a rotation that was made when K was not); an
// empty bitmap when the piece has no sprite at all.
Bitmap32 UnpackSprite(const TPiece& Piece, int K);
// The pixels of rotation K into Out (RotatedWidth(K) x RotatedHeight(K)), turned from a rotation
// that was made when K was not; false when the piece has no sprite at all.
bool SpritePixels(const TPiece& Piece, int K, std::vector<TColor32>& Out);
// Makes and keeps the sprite of rotation K from another rotation of the piece, when it has none
// yet; false when the piece has no sprite to turn.
bool EnsureSprite(TPiece& Piece, int K);

// Columns x Rows records in row-major order (byte 39 zero); a missing piece gives a zero record.
// One piece of a game made from its item: restored from Saved when given, otherwise turned at
// random (unless NoRotation) and scattered over a BoardW x BoardH board; sides, knobs and sprites
// filled in. Random numbers are drawn in the order rotation, X, Y.
std::unique_ptr<TPiece> MakeGamePiece(const TVnJigsawPieceCollection& Collection, const TVnPuzzlePieceItem& Item,
                                      int Column, int Row, const TJigsawArrayData* Saved, bool NoRotation,
                                      int BoardW, int BoardH, const TSpriteOptions& Options);

std::vector<TJigsawArrayData> PiecesToRecords(const TPieces& Pieces, int Columns, int Rows);

// About the bytes the sprites and shadows of the collection's items take as a game makes them (the
// shown turn only), and their images too with Images.
std::size_t EstimatePieceBytes(const TVnJigsawPieceCollection& Collection, bool Images);

// Fits the collection's picture for Columns x Rows saved records: the band's fit (Difficulty) when
// the records are its grid, as a saved game always was; otherwise the grid the records themselves
// describe, as a big game saves it (its cells from the homes and sides of the first pieces, its
// picture cut as a big fit cuts it). A file of an older version without its grid size (0 x 0)
// plays in the band, and so do records that describe no grid of this picture (the caller rejects
// them as before). Returns whether the records' own grid was taken; raises ETemplateLibraryError
// only when the band fits no grid either.
bool FitSavedGrid(TVnJigsawPieceCollection& Collection, const std::vector<TJigsawArrayData>& Records,
                  int Columns, int Rows);

// --- the standalone creator --------------------------------------------------------------------

class TJigsawSpriteCreator {
public:
  using TProgress = std::function<void(TJigsawSpriteCreator& Sender, int Done, int Total)>;

  // A new layout of Picture.
  explicit TJigsawSpriteCreator(Bitmap32 Picture);
  // The layout of a saved game: its picture, band and piece records. Files of version 6 name
  // their picture instead of carrying it; the second form gives the picture for them.
  explicit TJigsawSpriteCreator(const TJigsawFile& Saved);
  TJigsawSpriteCreator(const TJigsawFile& Saved, Bitmap32 Picture);

  // The template library block (i32 length, zlib body), e.g. the whole of "all.vnpz".
  void LoadLibrary(TStream& Source) { FCollection.LoadFromStream(Source); }
  void LoadLibrary(const std::vector<std::uint8_t>& Block);
  void LoadLibraryFromFile(const std::string& FileName) { FCollection.LoadFromFile(FileName); }

  // Band 0-5; a saved game supplies its own.
  int Difficulty = 0;
  // About this many pieces at the picture's own size instead of the band (a big game); 0 none.
  int TargetPieces = 0;
  bool NoRotation = false;
  TProgress OnProgress;

  // What the game does differently from the creator, for callers that want the game's pieces:
  // the shading of the collection (Collection().EdgeShade, OutlineMode, OutlineColor) is set there.
  bool BlendOntoCleared = false;
  int ShadowEdgeShade = 0;  // the creator's shadows are grey 30
  // New pieces are placed like the game scatters them on its board, X in [0, BoardWidth - image
  // width div 2), Y likewise; 0 means the size of the fitted picture.
  int BoardWidth = 0;
  int BoardHeight = 0;

  // Fit, build (or restore the saved layout) and make every piece's sprites. Raises EVnError
  // for an empty picture, ETemplateLibraryError when the library fits no grid or the saved
  // records do not match the grid.
  void Execute();

  int Columns() const { return FCollection.Columns(); }
  int Rows() const { return FCollection.Rows(); }
  TPieces& Pieces() { return FPieces; }
  const TPieces& Pieces() const { return FPieces; }
  TVnJigsawPieceCollection& Collection() { return FCollection; }
  const TVnJigsawPieceCollection& Collection() const { return FCollection; }
  // Bytes held by all sprites and shadows.
  std::int64_t BufferBytes() const;

  // The pieces as saved records, row-major, and the same written as 40-byte blocks.
  std::vector<TJigsawArrayData> Records() const;
  void WriteRecords(TStream& Stream) const;

private:
  TVnJigsawPieceCollection FCollection;
  TPieces FPieces;
  bool FRestoring = false;
  std::vector<TJigsawArrayData> FSaved;
  std::int32_t FSavedColumns = 0;
  std::int32_t FSavedRows = 0;
};

}  // namespace tessellon
