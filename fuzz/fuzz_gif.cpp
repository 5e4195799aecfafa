// libFuzzer target for the GIF reader (all frames): any input gives an animation or EImageError.
#include <cstddef>
#include <cstdint>

#include "core/ImageCodecs.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  try {
    const TGifAnimation A = LoadGifAnimation(Data, Size);
    if (A.Frames.empty()) __builtin_trap();
    for (const auto& F : A.Frames)
      if (F.Image.Width() != A.Width || F.Image.Height() != A.Height) __builtin_trap();
    const TImageSize S = ReadGifSize(Data, Size);
    if (S.Width != A.Width || S.Height != A.Height) __builtin_trap();
    // The first-frame reader must give the animation's first frame.
    if (!(LoadGif(Data, Size) == A.Frames.front().Image)) __builtin_trap();
  } catch (const EVnError&) {
  }
  return 0;
}
