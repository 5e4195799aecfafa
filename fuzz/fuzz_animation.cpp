// Animation documents from arbitrary bytes: load, play into a canvas, and save what loaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Errors.h"
#include "core/Streams.h"
#include "data/uVnBGVClass.h"
#include "present/uVnBGVPlayer.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TVnBGVClass Doc;
  try {
    TMemoryStream In(std::vector<std::uint8_t>(data, data + size));
    Doc.LoadFromStream(In);
  } catch (const EVnError&) {
    if (Doc.Items().Count() != 0) __builtin_trap();  // a failed load leaves no items
    return 0;
  }
  try {
    Bitmap32 Canvas;
    TVnBGVPlayer Player;
    // Small enough to keep each run quick; the limit itself is what is being exercised.
    Player.MaxRenderWork = std::int64_t(1) << 22;
    Player.SetDocument(&Doc);
    Player.SetCanvas(&Canvas);
    Player.Play();
    if (!Canvas.Empty() && (Canvas.Width() != Doc.Width || Canvas.Height() != Doc.Height)) __builtin_trap();

    // What loaded saves, and reads back to the same bytes.
    TMemoryStream First;
    Doc.SaveToStream(First);
    First.SetPosition(0);
    TVnBGVClass Again;
    Again.LoadFromStream(First);
    TMemoryStream Second;
    Again.SaveToStream(Second);
    if (Second.Bytes() != First.Bytes()) __builtin_trap();
  } catch (const EVnError&) {
  }
  return 0;
}
