// High-score loading on arbitrary bytes. A table read must save, load into a fresh table and
// save again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/THighScore.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream in(std::vector<std::uint8_t>(data, data + size));
  THighScore table;
  try {
    table.LoadFromStream(&in);
  } catch (const EReadError&) {
    // What was read before the end stays; it must still write out.
  } catch (const EVnError&) {
    return 0;
  }
  TMemoryStream once;
  table.SaveToStream(&once);
  THighScore back;
  once.SetPosition(0);
  back.LoadFromStream(&once);
  TMemoryStream twice;
  back.SaveToStream(&twice);
  if (twice.Bytes() != once.Bytes()) __builtin_trap();
  std::int32_t position = 0;
  for (std::int32_t level = 0; level < kHighScoreLevelCount; ++level) back.IsHighScore(level, 100, position);
  return 0;
}
