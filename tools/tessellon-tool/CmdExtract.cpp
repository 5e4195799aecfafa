// extract: writes the project (and the extra-images block) appended to a game executable.
#include <iostream>

#include "Commands.h"
#include "Json.h"
#include "data/uExecTrailer.h"

namespace tessellon::tool {
namespace {

// Takes one positional executable, a required -o and an optional --extra. Any other argument
// starting with '-' is rejected, so an executable whose name starts with '-' cannot be given.
int RunExtract(const std::vector<std::string>& Args) {
  std::string executable, projectName, extraName;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a == "-o" || a == "--extra") {
      if (i + 1 >= Args.size()) throw UsageError{a + " needs a file name"};
      (a == "-o" ? projectName : extraName) = Args[++i];
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError{"unknown option " + a};
    } else if (executable.empty()) {
      executable = a;
    } else {
      throw UsageError{"more than one executable given"};
    }
  }
  if (executable.empty()) throw UsageError{"no executable given"};
  if (projectName.empty()) throw UsageError{"no project file given (-o)"};

  TMemoryStream project, extra;
  TAppendedDataInfo info;
  // When no project is appended, prints to stderr and returns 1 without writing any file or any
  // JSON.
  if (!ReadAppendedData(executable, project, extra, &info)) {
    std::cerr << executable << ": no project is appended to this file\n";
    return 1;
  }
  // The project file is written before the JSON report, so the report is only printed once the
  // file has been saved.
  project.SaveToFile(projectName);
  // Without a block no file is written for --extra; "Extra" is then null.
  if (!extraName.empty() && info.HasExtraImages) extra.SaveToFile(extraName);

  JsonWriter json(std::cout);
  json.BeginObject();
  json.Key("Project").BeginObject().Field("Offset", info.ProjectOffset).Field("Size", info.ProjectSize).EndObject();
  json.Key("Extra");
  // Unlike the embed report, this one gives the block's offset as well as its size.
  if (info.HasExtraImages)
    json.BeginObject().Field("Offset", info.ExtraImagesOffset).Field("Size", info.ExtraImagesSize).EndObject();
  else
    json.Null();
  json.EndObject();
  return 0;
}

const RegisterCommand kExtract{{"extract", "EXECUTABLE -o PROJECT [--extra BLOCK]", RunExtract}};

}  // namespace
}  // namespace tessellon::tool
