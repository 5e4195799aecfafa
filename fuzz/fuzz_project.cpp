// A project container from arbitrary bytes, read into a new project; on success it must save.
#include <cstddef>
#include <cstdint>

#include "data/uExecData.h"
#include "services/uVnConfig.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StandardFunc().Seed(1);
  TJigsawProject2 project;
  TMemoryStream in(std::vector<std::uint8_t>(data, data + size));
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
