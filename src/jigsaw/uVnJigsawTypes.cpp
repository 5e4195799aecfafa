/*
 * Copies a piece's game state to and from the 40-byte saved record and totals the bytes its
 * pictures hold; knobs, column, row and board state never pass through the record.
 */
#include "jigsaw/uVnJigsawTypes.h"

#include "data/TJigsawFile.h"

namespace tessellon {

std::int64_t TPieceImages::BufferBytes() const {
  std::int64_t total = 0;
  for (const auto& s : Sprites) total += static_cast<std::int64_t>(s.size());
  // Shadows count four bytes per pixel, sprites one per packed byte.
  for (const auto& s : Shadows) total += static_cast<std::int64_t>(s.size()) * 4;
  return total;
}

void TPieceState::ToRecord(TJigsawArrayData& R) const {
  R.LeftSide = LeftSide;
  R.TopSide = TopSide;
  R.RightSide = RightSide;
  R.BottomSide = BottomSide;
  R.X = X;
  R.Y = Y;
  R.HomeX = HomeX;
  R.HomeY = HomeY;
  R.StartX = StartX;
  R.StartY = StartY;
  R.Width = Width;
  R.Height = Height;
  R.Rotation = Rotation;
  R.StartRotation = StartRotation;
  R.Joined = Joined;
  R.Reserved = 0;
}

void TPieceState::FromRecord(const TJigsawArrayData& R) {
  LeftSide = R.LeftSide;
  TopSide = R.TopSide;
  RightSide = R.RightSide;
  BottomSide = R.BottomSide;
  X = R.X;
  Y = R.Y;
  HomeX = R.HomeX;
  HomeY = R.HomeY;
  StartX = R.StartX;
  StartY = R.StartY;
  Width = R.Width;
  Height = R.Height;
  // Masked to 0-3, so a record holding 5 gives rotation 1; the knob bytes, Column and Row keep the
  // values they had before.
  Rotation = R.Rotation & 3;
  StartRotation = R.StartRotation & 3;
  Joined = R.Joined;
}

}  // namespace tessellon
