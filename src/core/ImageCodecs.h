#pragma once
// Picture files <-> Bitmap32: JPEG (libjpeg), BMP (own reader/writer), PNG (libpng), GIF (giflib).
//
// Every loader takes the whole file as bytes, or reads Count bytes (all that remain when Count is
// negative) from a stream's position. Pictures come from outside and are untrusted: anything that
// cannot be decoded raises EImageError with a message saying why, sizes above kMaxBitmapSide are
// refused before any pixel memory is allocated, and no decoder prints to stderr.
// Decoded pixels are 0xAARRGGBB, not premultiplied; formats without alpha give opaque pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Streams.h"

namespace tessellon {

enum class TImageFormat { ifUnknown, ifBmp, ifPng, ifJpeg, ifGif };

struct TImageSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const TImageSize&, const TImageSize&) = default;
};

// Recognises a picture by its first bytes ("BM", the PNG signature, FF D8 FF, "GIF87a"/"GIF89a").
TImageFormat DetectImageFormat(const std::uint8_t* Data, std::size_t Size);

// Any of the four formats, chosen by DetectImageFormat; unknown formats raise EImageError.
// A GIF gives its first frame.
Bitmap32 LoadImageAuto(const std::uint8_t* Data, std::size_t Size);
Bitmap32 LoadImageAuto(TStream& Source, std::int64_t Count = -1);
// Width and height from the header only, without decoding the pixels.
TImageSize ReadImageSize(const std::uint8_t* Data, std::size_t Size);

// --- JPEG ----------------------------------------------------------------------------------------
// Reads greyscale, YCbCr/RGB and CMYK/YCCK (Adobe's inverted CMYK included) pictures; the EXIF
// orientation is not applied. A file cut short is an error, not a grey-padded picture.
// MaxSide > 0: a picture whose larger side exceeds it is decoded at 1/2, 1/4 or 1/8 of its size
// (the least that fits, 1/8 at most), never at full size first.
Bitmap32 LoadJpeg(const std::uint8_t* Data, std::size_t Size, int MaxSide = 0);
Bitmap32 LoadJpeg(TStream& Source, std::int64_t Count = -1, int MaxSide = 0);
TImageSize ReadJpegSize(const std::uint8_t* Data, std::size_t Size);
// The size LoadJpeg decodes a picture of size Full at with this MaxSide.
constexpr TImageSize JpegDecodedSize(TImageSize Full, int MaxSide) {
  const int side = Full.Width > Full.Height ? Full.Width : Full.Height;
  int denom = 1;
  while (MaxSide > 0 && denom < 8 && (side + denom - 1) / denom > MaxSide) denom *= 2;
  return {(Full.Width + denom - 1) / denom, (Full.Height + denom - 1) / denom};
}
// The EXIF orientation (1-8) a camera wrote into the file: how the stored picture must be turned
// and mirrored to be seen upright. 1 when there is none or it cannot be read.
int ReadJpegOrientation(const std::uint8_t* Data, std::size_t Size);
// The picture as an EXIF orientation says it is to be seen (1 and unknown values: unchanged).
Bitmap32 ApplyOrientation(const Bitmap32& Bitmap, int Orientation);
// Writes a baseline YCbCr JPEG; alpha is dropped. Quality 1..100, or -1 for libjpeg's default (75).
std::vector<std::uint8_t> EncodeJpeg(const Bitmap32& Bitmap, int Quality = -1);
void SaveJpeg(const Bitmap32& Bitmap, TStream& Dest, int Quality = -1);

// --- BMP -----------------------------------------------------------------------------------------
// Reads 1/4/8/16/24/32 bits per pixel with OS/2 core (12), info (40), V2/V3 (52/56) and V4/V5
// (108/124) headers, bottom-up or top-down, BI_RGB, BI_BITFIELDS / BI_ALPHABITFIELDS and RLE4/RLE8.
// 32-bit pictures keep their alpha unless every alpha value is zero (see Bmp.cpp).
Bitmap32 LoadBmp(const std::uint8_t* Data, std::size_t Size);
Bitmap32 LoadBmp(TStream& Source, std::int64_t Count = -1);
TImageSize ReadBmpSize(const std::uint8_t* Data, std::size_t Size);

enum class TBmpFormat {
  bf24,  // opaque, alpha dropped
  bf32   // BI_RGB with the alpha byte kept
};
// Bottom-up, BITMAPINFOHEADER. A 32-bit picture whose alpha is zero everywhere reads back opaque.
std::vector<std::uint8_t> EncodeBmp(const Bitmap32& Bitmap, TBmpFormat Format = TBmpFormat::bf32);
void SaveBmp(const Bitmap32& Bitmap, TStream& Dest, TBmpFormat Format = TBmpFormat::bf32);

// --- PNG -----------------------------------------------------------------------------------------
// Any colour type and bit depth (palette, tRNS, grey, 16-bit, interlaced) becomes 8-bit RGBA.
Bitmap32 LoadPng(const std::uint8_t* Data, std::size_t Size);
Bitmap32 LoadPng(TStream& Source, std::int64_t Count = -1);
TImageSize ReadPngSize(const std::uint8_t* Data, std::size_t Size);
// Writes 8-bit RGBA, non-interlaced.
std::vector<std::uint8_t> EncodePng(const Bitmap32& Bitmap);
void SavePng(const Bitmap32& Bitmap, TStream& Dest);

// --- GIF -----------------------------------------------------------------------------------------
enum class TGifDisposal {
  gdUnspecified = 0,  // leave the frame in place (as gdNone)
  gdNone = 1,         // leave the frame in place
  gdBackground = 2,   // clear the frame's rectangle to transparent before the next frame
  gdPrevious = 3      // restore what was under the frame before the next frame
};

struct TGifFrame {
  // The whole logical screen as it looks once this frame has been drawn over what the earlier
  // frames left (after their disposal). The screen starts transparent; the background colour
  // index is ignored, as browsers do.
  Bitmap32 Image;
  // The frame's rectangle as stored; it may reach outside the screen (drawing is clipped).
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int DelayCs = 0;  // in 1/100 s, from the graphic control extension
  TGifDisposal Disposal = TGifDisposal::gdUnspecified;
  int TransparentIndex = -1;  // -1: none
  bool Interlaced = false;
};

struct TGifAnimation {
  int Width = 0;  // logical screen
  int Height = 0;
  int LoopCount = -1;  // from the NETSCAPE2.0 extension: 0 loops forever, -1 no extension
  std::vector<TGifFrame> Frames;  // at least one
};

// All frames of one animation together may hold at most this many pixels by default (a single
// full-screen frame is always allowed), so a small file cannot ask for gigabytes of canvases.
constexpr std::int64_t kMaxGifAnimationPixels = std::int64_t(1) << 26;

// The first frame on the full logical screen.
Bitmap32 LoadGif(const std::uint8_t* Data, std::size_t Size);
Bitmap32 LoadGif(TStream& Source, std::int64_t Count = -1);
TGifAnimation LoadGifAnimation(const std::uint8_t* Data, std::size_t Size,
                               std::int64_t MaxPixels = kMaxGifAnimationPixels);
TGifAnimation LoadGifAnimation(TStream& Source, std::int64_t Count = -1,
                               std::int64_t MaxPixels = kMaxGifAnimationPixels);
// The logical screen size.
TImageSize ReadGifSize(const std::uint8_t* Data, std::size_t Size);

// --- helpers shared by the codec files -----------------------------------------------------------
namespace imagecodecs_detail {
// Count bytes (all remaining when negative) from Source; a short stream raises EImageError.
std::vector<std::uint8_t> ReadPictureBytes(TStream& Source, std::int64_t Count);
// Refuses zero or out-of-range sizes with EImageError naming the format.
void CheckPictureSize(const char* Format, std::int64_t Width, std::int64_t Height);
}  // namespace imagecodecs_detail

}  // namespace tessellon
