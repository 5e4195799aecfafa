#pragma once
// The runtime piece record shared by the piece set-up, the board and saved games.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Arena.h"
#include "core/Bitmap32.h"

namespace tessellon {

struct TJigsawArrayData;

// What a piece is and where it lies. Plain values only, so that one assignment copies a piece's
// game state.
struct TPieceState {
  // Template index + 1; 0 is a flat side.
  std::uint8_t LeftSide = 0, TopSide = 0, RightSide = 0, BottomSide = 0;
  std::int32_t X = 0, Y = 0;
  std::int32_t HomeX = 0, HomeY = 0;
  std::int32_t StartX = 0, StartY = 0;
  // Sprite size at rotation 0.
  std::int32_t Width = 0, Height = 0;
  std::uint8_t Rotation = 0;  // clockwise quarter turns 0-3
  std::uint8_t StartRotation = 0;
  std::uint8_t Joined = 0;
  std::uint8_t TopKnob = 0, RightKnob = 0, BottomKnob = 0, LeftKnob = 0;
  std::int32_t Column = 0, Row = 0;

  // Sprite size for a rotation: width and height swap for odd quarter turns.
  std::int32_t RotatedWidth(int K) const { return (K & 1) ? Height : Width; }
  std::int32_t RotatedHeight(int K) const { return (K & 1) ? Width : Height; }

  // The 40-byte saved record and back (the record's fields only).
  void ToRecord(TJigsawArrayData& Record) const;
  void FromRecord(const TJigsawArrayData& Record);

  friend bool operator==(const TPieceState&, const TPieceState&) = default;
};

// A game's sprites and shadows sit in the arena when they are made inside a scope.
using TSpriteBytes = std::vector<std::uint8_t, TArenaAllocator<std::uint8_t>>;
using TShadowPixels = std::vector<TColor32, TArenaAllocator<TColor32>>;

// The pictures a piece owns.
struct TPieceImages {
  // Packed (TRLE) sprite per rotation; empty when that rotation was not made.
  std::array<TSpriteBytes, 4> Sprites;
  // Shadow image per rotation (ShadowPixels pixels each), or empty.
  std::array<TShadowPixels, 4> Shadows;
  std::int32_t ShadowPixels = 0;

  std::int32_t SpriteSizes(int K) const { return static_cast<std::int32_t>(Sprites[K].size()); }
  // Bytes held by the sprites and shadows.
  std::int64_t BufferBytes() const;
};

// What the board is doing with a piece at the moment; a board's copy of a piece starts with these
// values.
struct TPieceBoardState {
  std::uint8_t Visible = 1;
  std::uint8_t Marked = 0;
  std::uint8_t Moving = 0;
  std::uint8_t Rotating = 0;
  std::uint8_t Flying = 0;
  std::int32_t WalkMark = 0;  // visited mark of a group walk; clear between walks
  std::int32_t TargetX = -1, TargetY = -1;  // where a flying piece goes
  double PivotX = 0, PivotY = 0;  // turning pivot, relative to (X, Y)
  double Angle = 0;

  friend bool operator==(const TPieceBoardState&, const TPieceBoardState&) = default;
};

class TPiece : public TPieceState, public TPieceBoardState, public TPieceImages {};

// [row][column]; the rows own their pieces. A class, so that lower layers can name it.
class TPieces : public std::vector<std::vector<std::unique_ptr<TPiece>>> {
public:
  using std::vector<std::vector<std::unique_ptr<TPiece>>>::vector;
};

}  // namespace tessellon
