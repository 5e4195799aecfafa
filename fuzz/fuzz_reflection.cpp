// The XML property document of a project from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "data/uExecData.h"
#include "data/uVnProjectReflection.h"
#include "services/uVnConfig.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fixed seed makes the shared random generator start the same way on every run.
  StandardFunc().Seed(1);
  TJigsawProject2 project;
  TMemoryStream in(std::vector<std::uint8_t>(data, data + size));
  try {
    // A load that throws skips the save, so only a document that loads is written back; only
    // EVnError is caught.
    TVnProjectReflection().LoadFromStream(in, project);
    TMemoryStream out;
    TVnProjectReflection().SaveToStream(out, project);
  } catch (const EVnError&) {
  }
  return 0;
}
