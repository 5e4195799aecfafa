// The appended-data reader and the program-image length on arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/uExecTrailer.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::int64_t n = static_cast<std::int64_t>(size);

  const std::int64_t image = ProgramImageSize(bytes.data(), n);
  if (image < 0 || image > n) __builtin_trap();

  TMemoryStream file(bytes);
  TMemoryStream project, extra;
  TAppendedDataInfo info;
  try {
    if (ReadAppendedData(file, project, extra, &info)) {
      // What was found lies inside the file and was copied from where the trailer said.
      if (info.ProjectOffset < 0 || info.ProjectOffset + info.ProjectSize > n) __builtin_trap();
      if (project.Size() != info.ProjectSize || extra.Size() != info.ExtraImagesSize) __builtin_trap();
      if (project.Size() > 0 && std::vector<std::uint8_t>(bytes.begin() + info.ProjectOffset,
                                                          bytes.begin() + info.ProjectOffset + info.ProjectSize) !=
                                    project.Bytes())
        __builtin_trap();
    } else if (project.Size() != 0 || extra.Size() != 0) {
      __builtin_trap();
    }
  } catch (const EVnError&) {
  }
  return 0;
}
