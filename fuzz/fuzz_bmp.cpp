// libFuzzer target for the BMP reader: any input gives a picture or EImageError, nothing else.
#include <cstddef>
#include <cstdint>

#include "core/ImageCodecs.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  try {
    const Bitmap32 B = LoadBmp(Data, Size);
    // The header-only reader must agree with the full decode.
    const TImageSize S = ReadBmpSize(Data, Size);
    if (S.Width != B.Width() || S.Height != B.Height()) __builtin_trap();
    // Our writer must reproduce what was read (a picture with no alpha at all reads back opaque).
    if (std::int64_t(B.Width()) * B.Height() <= 256 * 1024) {
      bool AnyAlpha = false;
      for (int Y = 0; Y < B.Height() && !AnyAlpha; ++Y)
        for (int X = 0; X < B.Width(); ++X)
          if (AlphaComponent(B.Pixel(X, Y)) != 0) {
            AnyAlpha = true;
            break;
          }
      if (AnyAlpha) {
        const auto Out = EncodeBmp(B, TBmpFormat::bf32);
        if (!(LoadBmp(Out.data(), Out.size()) == B)) __builtin_trap();
      }
    }
  } catch (const EVnError&) {
  }
  return 0;
}
