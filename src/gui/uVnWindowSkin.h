#pragma once
// Window skins of a skinned main window: the outline taken from the skin bitmap, and the pictures
// of the image buttons placed on it. Pure pixel work, so the shell only hands the results to the
// window system.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Geometry.h"

namespace tessellon {

// The pixels of Bitmap whose colour differs from Key (alpha ignored; Key 0 is black) as
// rectangles, found in one pass: each row is cut into runs [x, c) of such pixels, and rows whose
// runs are the same as the row above extend that row's rectangles downwards. The result is in
// the order window regions are kept in: bands top to bottom, within a band left to right, every
// rectangle of a band as tall as the band, none touching another on its left or right. Empty for
// an empty bitmap or one where every pixel is the key.
std::vector<TRect> SkinRegionRects(const Bitmap32& Bitmap, TColor32 Key = 0);

// Largest button picture accepted, in pixels (a project names the size; the bytes may be few).
constexpr std::int64_t kMaxSkinButtonPixels = std::int64_t(1) << 24;

// A Width x Height picture from Raw, 32-bit pixels row by row as a 32-bit bitmap holds them in
// memory (little-endian 0xAARRGGBB). Raw normally holds 4 x Width x Height bytes; with fewer, the
// pixels it covers are filled in order and the rest stay transparent; bytes beyond the picture
// and a trailing partial pixel are ignored. Pictures of the old kind carry no alpha (every alpha
// byte 0): they are shown opaque. Empty for a side that is not positive, larger than
// kMaxBitmapSide, or a size beyond kMaxSkinButtonPixels.
Bitmap32 SkinButtonPicture(const std::uint8_t* Raw, std::size_t Size, int Width, int Height);
inline Bitmap32 SkinButtonPicture(const std::vector<std::uint8_t>& Raw, int Width, int Height) {
  return SkinButtonPicture(Raw.data(), Raw.size(), Width, Height);
}

}  // namespace tessellon
