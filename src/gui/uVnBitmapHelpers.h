#pragma once
// Small bitmap helpers of the graphic engine: colour keying, stretched copies of keyed pictures,
// and the drop shadow of skinned elements.
#include "core/Bitmap32.h"

namespace tessellon {

// A picture with an optional transparent (key) colour, as the skins and item pictures carry it.
struct TKeyedBitmap {
  Bitmap32 Image;
  bool Transparent = false;
  TColor32 TransparentColor = 0;  // compared by red, green and blue only
};

// Every pixel whose red, green and blue equal Color's becomes 0 (alpha ignored on both sides).
void ClearColor(Bitmap32& Image, TColor32 Color);

// Image becomes a copy of Bitmap taken as an opaque picture (its alpha is dropped). With Keyed,
// pixels whose colour is KeyColor's become 0 instead. Image is given blend draw mode.
// Image may be Bitmap itself.
void ToBitmap32(const Bitmap32& Bitmap, Bitmap32& Image, bool Keyed, TColor32 KeyColor);

// Source converted with ToBitmap32 (keyed by its transparent colour when it is transparent),
// stretched to Width x Height with bilinear resampling; Dest takes the source's transparency flag
// and colour. A size below 1 gives an empty image. Dest may be Source.
void StretchBitmap(const TKeyedBitmap& Source, TKeyedBitmap& Dest, int Width, int Height);

// Dest becomes Source with a shadow Offset pixels down and right, (Width + Offset) x
// (Height + Offset). Hard: a 0x7F000000 rectangle under the source. Soft (the graphic engine's
// skins, offset 4, key colour 0): the shadow follows the shape of the source's opaque pixels, and
// pixels of KeyColor's colour are cleared first. Then, row by row in place, every pixel whose
// colour is black gets colour 0x606060 and alpha round(sum of its eight neighbours' alphas / 9).
// Dest is given blend draw mode. A negative offset counts as 0. Dest must not be Source.
void AddDropShadow(const Bitmap32& Source, Bitmap32& Dest, bool Soft, int Offset, TColor32 KeyColor);

// Dest becomes Source made Factor times smaller each way (rounded up): every pixel the
// alpha-weighted mean of its Factor x Factor block (cut short at the right and bottom edges), so fine
// lines fade rather than break up when the result is drawn small. Dest takes Source's draw mode,
// master alpha and resampler. Dest must not be Source; a factor below 1 counts as 1.
void ReduceBox(const Bitmap32& Source, int Factor, Bitmap32& Dest);

}  // namespace tessellon
