#pragma once
// A point of a piece's body in its turned sprite: the middle of its grid cell. Knobs and sockets
// keep clear of it, unlike the middle of the sprite, which a deep socket can reach.
#include "core/Geometry.h"
#include "jigsaw/uVnJigsawTypes.h"

namespace tessellon::testsupport {

inline TPoint PieceBody(const TPiece& P, int Rotation) {
  const int w = P.Width, h = P.Height;
  const int cx = (P.LeftKnob / 2 + w - P.RightKnob / 2) / 2;
  const int cy = (P.TopKnob / 2 + h - P.BottomKnob / 2) / 2;
  switch (Rotation & 3) {
    case 1: return {h - 1 - cy, cx};
    case 2: return {w - 1 - cx, h - 1 - cy};
    case 3: return {cy, w - 1 - cx};
    default: return {cx, cy};
  }
}
inline TPoint PieceBody(const TPiece& P) { return PieceBody(P, P.Rotation); }

}  // namespace tessellon::testsupport
