// tessellon-tool embed: writes a game executable as the running game's builder does.
#include <iostream>
#include <set>

#include "Commands.h"
#include "Json.h"
#include "data/uExecData.h"
#include "data/uExecTrailer.h"

namespace tessellon::tool {
namespace {

// Options may come in any order, and a repeated option overwrites the earlier one. --image is the
// exception: it may repeat, and its files keep the order given.
int Embed(const std::vector<std::string>& Args) {
  std::string program, projectFile, output;
  std::vector<std::string> images;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    // Takes the next argument as the value by advancing i, so the loop then skips it. A valued
    // flag given as the last argument is a usage error.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= Args.size()) throw UsageError{a + " needs a value"};
      return Args[++i];
    };
    if (a == "--program") program = value();
    else if (a == "--project") projectFile = value();
    else if (a == "--image") images.push_back(value());
    else if (a == "-o") output = value();
    else throw UsageError{"unknown argument: " + a};
  }
  if (program.empty() || projectFile.empty() || output.empty())
    throw UsageError{"--program, --project and -o are required"};

  // The project is loaded and saved to memory, then rewound, so BuildExecutable reads the
  // project's own save bytes from the start.
  TJigsawProject2 project;
  project.LoadFromFile(projectFile);
  TMemoryStream saved;
  project.SaveToStream(saved);
  saved.SetPosition(0);
  // Fresh for the project and for the records already written into this block.
  std::set<std::int32_t> given;
  // Asks the project for an ID until it gets one not yet handed out. The set records every ID
  // returned, so no two records in this block get the same ID.
  const TFreshPictureID fresh = [&]() {
    for (;;) {
      const std::int32_t id = project.FreshPictureID(0);
      if (given.insert(id).second) return static_cast<std::uint32_t>(id);
    }
  };
  BuildExecutable(saved, fresh, images, output, program, project.Icon);
  SetExecutableBits(output);

  TMemoryStream p, extra;
  TAppendedDataInfo info;
  // Reads the written executable back to report where the project was appended and its size, and
  // the extra block's size or null.
  ReadAppendedData(output, p, extra, &info);
  JsonWriter json(std::cout);
  json.BeginObject().Key("Output").Text(output);
  json.Key("Project").BeginObject().Field("Offset", info.ProjectOffset).Field("Size", info.ProjectSize).EndObject();
  json.Key("Extra");
  if (info.HasExtraImages) json.BeginObject().Field("Size", info.ExtraImagesSize).EndObject();
  else json.Null();
  json.EndObject();
  return 0;
}

const RegisterCommand kEmbed{{"embed", "--program EXE --project PROJECT [--image FILE]... -o OUT", Embed}};

}  // namespace
}  // namespace tessellon::tool
