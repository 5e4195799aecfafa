// The PE resource walk and icon replacement on arbitrary executables and icon files.
// Input: u16 length of the icon file, the icon file, then the executable.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/uPeResources.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t icoSize = std::size_t(data[0]) | (std::size_t(data[1]) << 8);
  if (icoSize > size - 2) icoSize = size - 2;
  const std::uint8_t* ico = data + 2;
  const std::uint8_t* exe = ico + icoSize;
  const std::size_t exeSize = size - 2 - icoSize;

  TMemoryStream exeStream(std::vector<std::uint8_t>(exe, exe + exeSize));
  TMemoryStream icoStream(std::vector<std::uint8_t>(ico, ico + icoSize));
  try {
    ReplaceIconInImage(exeStream, icoStream, 1, "fuzz.exe");
  } catch (const EVnError&) {
  }
  // The length never changes.
  if (exeStream.Size() != static_cast<std::int64_t>(exeSize)) __builtin_trap();
  return 0;
}
