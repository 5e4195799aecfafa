#pragma once
// Shared pieces of the sprite tests: the generated template library, test pictures, and the
// picture put back together from the pieces' sprites.
#include <cstdint>
#include <random>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Streams.h"
#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnJigsawCreator.h"
#include "jigsaw/uVnJigsawSprites.h"

namespace tessellon::spritetest {

// The library the game ships, generated once per test program.
inline const std::vector<std::uint8_t>& LibraryBlock() {
  static const std::vector<std::uint8_t> block = TemplateLibraryBlock(kDefaultTemplateSeed);
  return block;
}

inline void LoadLibrary(TVnJigsawPieceCollection& C) {
  TMemoryStream s(LibraryBlock());
  C.LoadFromStream(s);
}

// Opaque noise: any pixel taken from the wrong place shows.
inline Bitmap32 Noise(int W, int H, unsigned Seed) {
  std::mt19937 rng(Seed);
  Bitmap32 b(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b.SetPixel(x, y, 0xFF000000u | (rng() & 0xFFFFFFu));
  return b;
}

// Opaque smooth picture (colour from position).
inline Bitmap32 Gradient(int W, int H) {
  Bitmap32 b(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      b.SetPixel(x, y, Color32(static_cast<std::uint8_t>(x * 255 / W), static_cast<std::uint8_t>(y * 255 / H),
                               static_cast<std::uint8_t>((x + y) & 0xFF)));
  return b;
}

// Every piece's rotation-0 sprite blended at its home on a transparent canvas of the grid's size.
inline Bitmap32 Assemble(const TPieces& Pieces, int Width, int Height) {
  Bitmap32 canvas(Width, Height);
  for (const auto& row : Pieces) {
    for (const auto& piece : row) {
      Bitmap32 sprite = UnpackSprite(*piece, 0);
      sprite.DrawMode = TDrawMode::dmBlend;
      canvas.Draw(piece->HomeX, piece->HomeY, sprite);
    }
  }
  return canvas;
}

}  // namespace tessellon::spritetest
