// templates: writes the piece-template library file that the game reads beside its executable.
#include <algorithm>
#include <charconv>
#include <iostream>

#include "Commands.h"
#include "Json.h"
#include "core/Streams.h"
#include "jigsaw/uTemplateGenerator.h"

namespace tessellon::tool {
namespace {

int RunTemplates(const std::vector<std::string>& Args) {
  std::string output, measure;
  std::uint32_t seed = kDefaultTemplateSeed;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a == "-o" || a == "--seed" || a == "--measure") {
      if (i + 1 >= Args.size()) throw UsageError{a + " needs a value"};
      const std::string& v = Args[++i];
      if (a == "-o") {
        output = v;
      } else if (a == "--measure") {
        measure = v;
      } else {
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
        if (ec != std::errc() || end != v.data() + v.size()) throw UsageError{"bad seed " + v};
      }
    } else {
      throw UsageError{"unknown argument " + a};
    }
  }
  if (output.empty() == measure.empty()) throw UsageError{"give either an output file (-o) or --measure FILE"};

  TTemplateLibrary lib;
  std::vector<std::uint8_t> block;
  if (!measure.empty()) {
    // An existing library, looked at without writing anything.
    TMemoryStream file;
    file.LoadFromFile(measure);
    block.assign(file.Memory(), file.Memory() + file.Size());
    lib = template_check::ReadLibraryBlock(block);
    output = measure;
  } else {
    TTemplateGeneratorOptions options;
    options.Seed = seed;
    lib = GenerateTemplateLibrary(options);
    block = TemplateLibraryBlock(lib);
    TMemoryStream(block).SaveToFile(output);
  }

  std::size_t horizontal = 0, maskBytes = 0;
  for (const TGeneratedTemplate& t : lib.Templates) {
    horizontal += t.Vertical ? 0 : 1;
    maskBytes += t.Masks[0].size() + t.Masks[1].size();
  }
  JsonWriter json(std::cout);
  json.BeginObject();
  if (measure.empty()) json.Field("Seed", seed);
  json.Key("File").Utf8(output);
  json.Field("FileSize", static_cast<std::int64_t>(block.size()));
  json.Field("CompressedSize", static_cast<std::int64_t>(block.size() - 4));
  json.Field("BodySize", static_cast<std::int64_t>(SerializeTemplateLibrary(lib).size()));
  json.Field("MaskBytes", static_cast<std::int64_t>(maskBytes));
  json.Field("Templates", static_cast<std::int64_t>(lib.Templates.size()));
  json.Field("Horizontal", static_cast<std::int64_t>(horizontal));
  json.Field("Vertical", static_cast<std::int64_t>(lib.Templates.size() - horizontal));
  json.Key("Sets").BeginArray();
  for (std::size_t s = 0; s < lib.Sizes.size(); ++s) {
    json.BeginObject().Field("Width", int(lib.Sizes[s].Width)).Field("Height", int(lib.Sizes[s].Height));
    json.Key("Extents").BeginArray();
    for (const TGeneratedTemplate& t : lib.Templates)
      if (t.SetIndex == s) json.Value(int(t.Vertical ? t.Width : t.Height));
    json.EndArray();
    // The shapes as mask 0 draws them: neck and head widths as fractions of the side, head over
    // neck, and the share of boundary pixels that carry a partial coverage.
    double neckLo = 1, neckHi = 0, headLo = 1, headHi = 0, ratioLo = 1e9, shareLo = 1e9;
    std::int64_t boundary = 0, partial = 0;
    for (const TGeneratedTemplate& t : lib.Templates) {
      if (t.SetIndex != s) continue;
      const template_check::TTemplateShape m = template_check::MeasureTemplate(t);
      neckLo = std::min(neckLo, m.Neck);
      neckHi = std::max(neckHi, m.Neck);
      headLo = std::min(headLo, m.Head);
      headHi = std::max(headHi, m.Head);
      ratioLo = std::min(ratioLo, m.Neck > 0 ? m.Head / m.Neck : 0.0);
      shareLo = std::min(shareLo, m.PartialShare());
      boundary += m.BoundaryPixels;
      partial += m.PartialPixels;
    }
    json.Key("Shapes").BeginObject();
    json.Field("NeckMin", neckLo).Field("NeckMax", neckHi).Field("HeadMin", headLo).Field("HeadMax", headHi);
    json.Field("HeadOverNeckMin", ratioLo).Field("PartialShareMin", shareLo);
    json.Field("PartialShare", boundary > 0 ? static_cast<double>(partial) / static_cast<double>(boundary) : 0.0);
    json.EndObject().EndObject();
  }
  json.EndArray().EndObject();
  return 0;
}

const RegisterCommand kTemplates{{"templates", "-o FILE [--seed N] | --measure FILE", RunTemplates}};

}  // namespace
}  // namespace tessellon::tool
