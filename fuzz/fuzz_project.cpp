// A project container from arbitrary bytes, read into a new project; on success it must save.
// Inputs starting with 'B' are taken as the inflated body and compressed first, so the fuzzer
// reaches the record readers instead of stopping at zlib's checks.
#include <cstddef>
#include <cstdint>

#include "data/uExecData.h"
#include "data/uVnStreamFunc.h"
#include "services/uVnConfig.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StandardFunc().Seed(1);
  TJigsawProject2 project;
  TMemoryStream in(std::vector<std::uint8_t>(data, data + size));
  if (size > 0 && data[0] == 'B') {
    TMemoryStream body(std::vector<std::uint8_t>(data + 1, data + size));
    StreamFunc().CompressStream(body, in);
  }
  try {
    project.LoadFromStream(&in);
  } catch (const EVnError&) {
    return 0;
  }
  try {
    TMemoryStream out;
    project.SaveToStream(out);
  } catch (const EVnError&) {
    // Saving decodes the first picture for the preview; a picture that does not decode fails.
  }
  return 0;
}
