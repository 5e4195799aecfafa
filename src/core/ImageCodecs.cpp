/*
 * Identifies a picture's format from its first bytes and dispatches to the matching decoder or
 * size reader. Stream overloads first copy the picture into memory. Shared helpers bound how many
 * bytes are read and how large a decoded picture may be, and both report problems as EImageError.
 */
#include "core/ImageCodecs.h"

#include <cstring>
#include <string>

namespace tessellon {

namespace imagecodecs_detail {

std::vector<std::uint8_t> ReadPictureBytes(TStream& Source, std::int64_t Count) {
  const std::int64_t Available = Source.Remaining();
  // A negative Count means everything left in the stream.
  if (Count < 0) Count = Available;
  // Checked before allocating: a length field read from a container may be garbage.
  if (Count > Available) throw EImageError("Picture data is truncated");
  // Count is at most Available here, so the allocation matches bytes the stream actually has.
  std::vector<std::uint8_t> Bytes(static_cast<std::size_t>(Count));
  Source.ReadBuffer(Bytes.data(), Count);
  return Bytes;
}

void CheckPictureSize(const char* Format, std::int64_t Width, std::int64_t Height) {
  // Zero or negative sides are rejected before the upper limit, so each case gets its own message.
  if (Width <= 0 || Height <= 0)
    throw EImageError(std::string(Format) + " picture has no pixels (" + std::to_string(Width) + " x " +
                      std::to_string(Height) + ")");
  if (Width > kMaxBitmapSide || Height > kMaxBitmapSide)
    throw EImageError(std::string(Format) + " picture is too large (" + std::to_string(Width) + " x " +
                      std::to_string(Height) + ", at most " + std::to_string(kMaxBitmapSide) + " per side)");
}

}  // namespace imagecodecs_detail

TImageFormat DetectImageFormat(const std::uint8_t* Data, std::size_t Size) {
  static const std::uint8_t PngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (Data == nullptr) return TImageFormat::ifUnknown;
  if (Size >= 8 && std::memcmp(Data, PngSig, 8) == 0) return TImageFormat::ifPng;
  if (Size >= 3 && Data[0] == 0xFF && Data[1] == 0xD8 && Data[2] == 0xFF) return TImageFormat::ifJpeg;
  if (Size >= 6 && (std::memcmp(Data, "GIF87a", 6) == 0 || std::memcmp(Data, "GIF89a", 6) == 0))
    return TImageFormat::ifGif;
  // Tested last: a file starting with "BM" is taken for BMP on those two bytes alone.
  if (Size >= 2 && Data[0] == 'B' && Data[1] == 'M') return TImageFormat::ifBmp;
  return TImageFormat::ifUnknown;
}

Bitmap32 LoadImageAuto(const std::uint8_t* Data, std::size_t Size) {
  switch (DetectImageFormat(Data, Size)) {
    case TImageFormat::ifBmp: return LoadBmp(Data, Size);
    case TImageFormat::ifPng: return LoadPng(Data, Size);
    case TImageFormat::ifJpeg: return LoadJpeg(Data, Size);
    case TImageFormat::ifGif: return LoadGif(Data, Size);
    // Unknown leaves the switch and reaches the throw below.
    case TImageFormat::ifUnknown: break;
  }
  throw EImageError("Unknown picture format");
}

Bitmap32 LoadImageAuto(TStream& Source, std::int64_t Count) {
  // Reads exactly Count bytes, or the rest of the stream, so a container stream is left just after
  // the picture.
  const auto Bytes = imagecodecs_detail::ReadPictureBytes(Source, Count);
  return LoadImageAuto(Bytes.data(), Bytes.size());
}

TImageSize ReadImageSize(const std::uint8_t* Data, std::size_t Size) {
  switch (DetectImageFormat(Data, Size)) {
    case TImageFormat::ifBmp: return ReadBmpSize(Data, Size);
    case TImageFormat::ifPng: return ReadPngSize(Data, Size);
    case TImageFormat::ifJpeg: return ReadJpegSize(Data, Size);
    case TImageFormat::ifGif: return ReadGifSize(Data, Size);
    case TImageFormat::ifUnknown: break;
  }
  throw EImageError("Unknown picture format");
}

}  // namespace tessellon
