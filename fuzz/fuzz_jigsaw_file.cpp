// Saved-game loading on arbitrary bytes. A file that loads must save as version 6 and that
// file must load and save again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/TJigsawFile.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream in(std::vector<std::uint8_t>(data, data + size));
  TJigsawFile file;
  try {
    file.LoadFromStream(in);
  } catch (const EVnError&) {
    return 0;
  }
  // Versions 1 and 2 leave Columns and Rows at 0; the keep-records path writes what was read.
  file.SetKeepRecords(true);
  TMemoryStream once;
  file.SaveToStream(once);
  TJigsawFile back;
  once.SetPosition(0);
  back.LoadFromStream(once);
  back.SetKeepRecords(true);
  TMemoryStream twice;
  back.SaveToStream(twice);
  if (twice.Bytes() != once.Bytes() || back.Version != 6) __builtin_trap();
  return 0;
}
