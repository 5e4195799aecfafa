#pragma once
// Text drawn into a Bitmap32: one font at a time, no anti-aliasing. The Qt shell installs a
// rasteriser over the system's fonts; without it a built-in bitmap font serves (deterministic, the
// same on every machine, which is what tests and headless tools need).
//
// Text is single-byte Windows-1252, one line (no line breaks are interpreted).
#include <cstdint>
#include <string>

#include "core/Bitmap32.h"

namespace tessellon {

// Font style bits.
using TFontStyles = std::uint8_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

struct TVnFont {
  std::string Name = "Sans";
  // Size in points at 96 pixels per inch; used when Height is 0.
  int Size = 8;
  // Height of a line in pixels when not 0 (the sign is ignored).
  int Height = 0;
  // Pixel, 0xAARRGGBB; the alpha is the text's opacity.
  TColor32 Color = 0xFF000000u;
  TFontStyles Style = 0;

  // Line height in pixels: |Height|, or round(Size * 96 / 72) (at least 1).
  int PixelHeight() const;
  friend bool operator==(const TVnFont&, const TVnFont&) = default;
};

class ITextRasteriser {
public:
  virtual ~ITextRasteriser() = default;
  // Draws Text with its top-left at (X, Y), laying Font.Color over the target (clipped).
  virtual void TextOut(Bitmap32& Target, int X, int Y, const std::string& Text, const TVnFont& Font) = 0;
  // Advance width of Text in pixels: the next TextOut would start at X + TextWidth. Empty text is 0.
  virtual int TextWidth(const std::string& Text, const TVnFont& Font) = 0;
  // Height of the line in pixels (the rows TextOut may touch below Y).
  virtual int TextHeight(const std::string& Text, const TVnFont& Font) = 0;
};

// The built-in rasteriser: a 5 x 8 pixel glyph (7 rows above the baseline, one descender row) in a
// 6 x 9 cell, scaled by an integer factor max(1, PixelHeight / 9), nearest-neighbour. Bold adds one
// scaled column to each glyph (drawn a scaled pixel to the right) and to the advance; italic
// leans rows to the right; underline and strike-out are full-width lines. Characters outside
// 32..126 are drawn as a hollow box. The font name is ignored.
class TBitmapFontRasteriser : public ITextRasteriser {
public:
  void TextOut(Bitmap32& Target, int X, int Y, const std::string& Text, const TVnFont& Font) override;
  int TextWidth(const std::string& Text, const TVnFont& Font) override;
  int TextHeight(const std::string& Text, const TVnFont& Font) override;

  static constexpr int kCellWidth = 6;
  static constexpr int kCellHeight = 9;
  static int Scale(const TVnFont& Font);
};

// The installed rasteriser; the built-in one when none is installed.
ITextRasteriser& TextRasteriser();
// Installs Instance (not owned; it must outlive its use); null goes back to the built-in one.
// Returns the previous (null when it was the built-in one).
ITextRasteriser* SetTextRasteriser(ITextRasteriser* Instance);

}  // namespace tessellon
