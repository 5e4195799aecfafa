// dump-scores FILE: the four level tables of a high-score file as JSON, as the game reads them
// (a file without the "HGSC" magic reads as empty tables).
#include <iostream>

#include "Commands.h"
#include "Json.h"
#include "data/THighScore.h"

namespace tessellon::tool {
namespace {

int DumpScores(const std::vector<std::string>& Args) {
  if (Args.size() != 1) throw UsageError{"dump-scores takes one file name"};
  THighScore table;
  table.LoadFromFile(Args[0]);

  JsonWriter json(std::cout);
  json.BeginObject().Key("Levels").BeginArray();
  for (std::int32_t level = 0; level < kHighScoreLevelCount; ++level) {
    json.BeginObject()
        .Field("Level", level)
        .Key("Name").Utf8(HighScoreLevelName(level))
        .Field("Section", int(HighScoreSectionCode(level)))
        .Key("Entries")
        .BeginArray();
    for (std::int32_t i = 0; i < table.Count(level); ++i) {
      const THighScoreData e = table.Entry(level, i);
      json.BeginObject().TextField("Name", e.Name).Field("Time", e.Time).Field("Level", int(e.Level)).EndObject();
    }
    json.EndArray().EndObject();
  }
  json.EndArray().EndObject();
  return 0;
}

const RegisterCommand kDumpScores{{"dump-scores", "FILE", DumpScores}};

}  // namespace
}  // namespace tessellon::tool
