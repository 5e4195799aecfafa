// pieces: cuts a picture into the pieces of one band, or into about N pieces as a big game does, as
// the game sets them up (fit, build, the packed sprite of the shown turn, shadows) and writes them out
// as pictures for inspection (only the summary with --summary-only):
//   DIR/assembled.png    every piece (rotation 0) at its home, over a transparent fitted-size canvas
//   DIR/piece_R_C.png    each piece's rotation-0 sprite, unpacked
//   DIR/summary.json     columns, rows, pieces, packed_bytes, shadow_bytes, milliseconds (of the
//                        build alone, in this fresh process: what a player meets)
#include <charconv>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "Commands.h"
#include "Json.h"
#include "core/ImageCodecs.h"
#include "core/Streams.h"
#include "jigsaw/uVnDifficulty.h"
#include "jigsaw/uVnJigsawSprites.h"
#include "services/uVnConfig.h"

namespace tessellon::tool {
namespace {

template <class T>
T ParseNumber(const std::string& Text, T Lo, T Hi, const std::string& What) {
  T v{};
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  if (ec != std::errc() || end != Text.data() + Text.size() || v < Lo || v > Hi)
    throw UsageError{"bad " + What + " " + Text};
  return v;
}

void WritePng(const Bitmap32& Image, const std::filesystem::path& Path) {
  TMemoryStream(EncodePng(Image)).SaveToFile(Path.string());
}

int RunPieces(const std::vector<std::string>& Args) {
  std::string library, pictureFile, output;
  int band = -1;
  int target = 0;
  int edgeShade = 0;
  bool outline = false;
  bool summaryOnly = false;
  bool seeded = false;
  std::uint32_t seed = 0;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a == "--outline" || a == "--summary-only") {
      (a == "--outline" ? outline : summaryOnly) = true;
      continue;
    }
    if (a != "--library" && a != "--picture" && a != "--band" && a != "--pieces" && a != "--seed" &&
        a != "--edge-shade" && a != "-o")
      throw UsageError{"unknown argument " + a};
    if (i + 1 >= Args.size()) throw UsageError{a + " needs a value"};
    const std::string& v = Args[++i];
    if (a == "--library") library = v;
    else if (a == "--picture") pictureFile = v;
    else if (a == "-o") output = v;
    else if (a == "--band") band = ParseNumber(v, 0, kDifficultyCount - 1, "band");
    else if (a == "--pieces") target = ParseNumber(v, 1, kMaxToolPieces, "piece count");
    else if (a == "--edge-shade") edgeShade = ParseNumber(v, 0, 10, "edge shade");
    else {
      seed = ParseNumber<std::uint32_t>(v, 0, 0xFFFFFFFFu, "seed");
      seeded = true;
    }
  }
  if (library.empty() || pictureFile.empty() || output.empty() || (band < 0) == (target == 0))
    throw UsageError{"--library, --picture, --band and -o are needed (or --pieces instead of --band)"};

  TMemoryStream file;
  file.LoadFromFile(pictureFile);
  Bitmap32 picture = LoadImageAuto(file.Memory(), static_cast<std::size_t>(file.Size()));
  if (seeded) StandardFunc().Seed(seed);

  TJigsawSpriteCreator creator(std::move(picture));
  creator.LoadLibraryFromFile(library);
  // The game's set-up: the project's shading on the collection, pieces laid onto cleared work
  // images, shadows in the project's grey, four quarter turns. The scatter board is the fitted picture.
  TVnJigsawPieceCollection& collection = creator.Collection();
  collection.EdgeShade = static_cast<std::uint8_t>(edgeShade);
  collection.OutlineMode = outline;
  collection.OutlineColor = 0;
  creator.Difficulty = band < 0 ? 0 : band;
  creator.TargetPieces = target;
  creator.NoRotation = false;
  creator.BlendOntoCleared = true;
  creator.ShadowEdgeShade = edgeShade;
  const auto start = std::chrono::steady_clock::now();
  creator.Execute();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  const std::filesystem::path dir(output);
  std::filesystem::create_directories(dir);
  Bitmap32 assembled(summaryOnly ? 0 : collection.GridWidth(), summaryOnly ? 0 : collection.GridHeight());
  std::int64_t packed = 0, shadows = 0;
  int pieces = 0;
  for (const auto& row : creator.Pieces()) {
    for (const auto& piece : row) {
      ++pieces;
      for (int k = 0; k < 4; ++k) {
        packed += piece->SpriteSizes(k);
        shadows += static_cast<std::int64_t>(piece->Shadows[k].size()) * 4;
      }
      if (summaryOnly) continue;
      Bitmap32 sprite = UnpackSprite(*piece, 0);
      WritePng(sprite, dir / ("piece_" + std::to_string(piece->Row) + "_" + std::to_string(piece->Column) + ".png"));
      sprite.DrawMode = TDrawMode::dmBlend;
      assembled.Draw(piece->HomeX, piece->HomeY, sprite);
    }
  }
  if (!summaryOnly) WritePng(assembled, dir / "assembled.png");

  std::ostringstream text;
  {
    JsonWriter json(text);
    json.BeginObject()
        .Field("columns", creator.Columns())
        .Field("rows", creator.Rows())
        .Field("pieces", pieces)
        .Field("packed_bytes", packed)
        .Field("shadow_bytes", shadows)
        .Field("milliseconds", ms)
        .EndObject();
  }
  const std::string summary = text.str();
  TMemoryStream(std::vector<std::uint8_t>(summary.begin(), summary.end())).SaveToFile((dir / "summary.json").string());
  std::cout << text.str();
  return 0;
}

const RegisterCommand kPieces{
    {"pieces",
     "--library FILE --picture PICTURE (--band N | --pieces N) [--seed S] [--edge-shade E] [--outline] "
     "[--summary-only] -o DIR",
     RunPieces}};

}  // namespace
}  // namespace tessellon::tool
