// tessellon-tool records PROJECT: where each record of the project's inflated body lies, one line
// "tag offset size" each, for tools that change one record at a time (scripts/mutation-sweep).
#include <iostream>

#include "Commands.h"
#include "core/Streams.h"
#include "data/uExecData.h"

namespace tessellon::tool {
namespace {
const RegisterCommand kRecords{{"records", "PROJECT", [](const std::vector<std::string>& Args) {
                                  if (Args.size() != 1) throw UsageError{"records takes one project file"};
                                  TFileStream file(Args[0], TFileMode::fmOpenRead);
                                  TJigsawProject2 project;
                                  for (const auto& span : project.ListRecords(&file))
                                    std::cout << span.Tag << ' ' << span.Offset << ' ' << span.Size << '\n';
                                  return 0;
                                }}};
}  // namespace
}  // namespace tessellon::tool
