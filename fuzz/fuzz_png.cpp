// libFuzzer target for the PNG reader: any input gives a picture or EImageError, nothing else.
#include <cstddef>
#include <cstdint>

#include "core/ImageCodecs.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  try {
    const Bitmap32 B = LoadPng(Data, Size);
    const TImageSize S = ReadPngSize(Data, Size);
    if (S.Width != B.Width() || S.Height != B.Height()) __builtin_trap();
    // RGBA 8-bit out and back in must be lossless.
    if (std::int64_t(B.Width()) * B.Height() <= 256 * 1024) {
      const auto Out = EncodePng(B);
      if (!(LoadPng(Out.data(), Out.size()) == B)) __builtin_trap();
    }
  } catch (const EVnError&) {
  }
  return 0;
}
