#pragma once
// The XML document of a project's published properties. Each property is one child element
// of the root, named after it; simple values are text, string lists and stream-persistent
// objects are Base64 of zlib data. A small property table stands in for run-time type information.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Streams.h"

namespace tessellon {

class TVnCustomJigsawProject;

enum class TPropertyKind {
  pkInteger,     // decimal text
  pkString,      // the text
  pkStringList,  // Base64 of zlib of the lines, each followed by CR LF
  pkStreamData   // a "Data" child: Base64 of zlib of what the object writes to a stream
};

struct TPublishedProperty {
  std::string Name;
  TPropertyKind Kind = TPropertyKind::pkInteger;
  std::function<std::int64_t()> GetInteger;
  std::function<void(std::int64_t)> SetInteger;
  std::function<std::string()> GetString;
  std::function<void(const std::string&)> SetString;
  std::function<std::vector<std::string>()> GetLines;
  std::function<void(std::vector<std::string>)> SetLines;
  std::function<void(TStream&)> SaveData;
  std::function<void(TStream&)> LoadData;
};

// Name, Tag, Splash2, About2, Icon2, Language, in their declaration order.
std::vector<TPublishedProperty> PublishedProperties(TVnCustomJigsawProject& Project);

class TVnProjectReflection {
public:
  // Patterns "*.Name" exclude a property when writing.
  std::vector<std::string> Exclusions{"*.ReflectionName"};

  // Malformed XML raises EExecDataError; missing elements leave their properties unchanged.
  void LoadFromStream(TStream& Source, TVnCustomJigsawProject& Project);
  void SaveToStream(TStream& Dest, TVnCustomJigsawProject& Project);

  // Splitting and joining string-list text (CR, LF or CR LF end a line).
  static std::vector<std::string> SplitLines(const std::string& Text);
  static std::string JoinLines(const std::vector<std::string>& Lines);
};

}  // namespace tessellon
