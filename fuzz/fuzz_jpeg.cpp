// libFuzzer target for the JPEG reader: any input gives a picture or EImageError, nothing else.
#include <cstddef>
#include <cstdint>

#include "core/ImageCodecs.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  try {
    const Bitmap32 B = LoadJpeg(Data, Size);
    const TImageSize S = ReadJpegSize(Data, Size);
    if (S.Width != B.Width() || S.Height != B.Height()) __builtin_trap();
  } catch (const EVnError&) {
  }
  return 0;
}
