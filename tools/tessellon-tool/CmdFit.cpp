// fit: the grid a template library gives a picture of some size in one band, or for about N pieces
// (a big game), as the game fits it.
#include <charconv>
#include <memory>
#include <iostream>

#include "Commands.h"
#include "core/Bitmap32.h"
#include "core/ImageCodecs.h"
#include "core/Windows1252.h"
#include "data/uExecData.h"
#include "jigsaw/uVnDifficulty.h"
#include "jigsaw/uVnJigsawCreator.h"

namespace tessellon::tool {
namespace {

int ParseInt(const std::string& Text, int Lo, int Hi, const std::string& What) {
  int v = 0;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  if (ec != std::errc() || end != Text.data() + Text.size() || v < Lo || v > Hi)
    throw UsageError{"bad " + What + " " + Text};
  return v;
}

// A band, or about Pieces pieces when Pieces > 0.
void PrintFit(TVnJigsawPieceCollection& Collection, int Band, int Pieces, int W, int H) {
  Collection.SetDifficulty(Band < 0 ? 0 : Band);
  // The fitting alone: the same choice FitPicture makes, without resampling a picture (FitPicture
  // fails exactly when this finds no set).
  const TVnJigsawPieceCollection::TFit fit =
      Pieces > 0 ? Collection.ComputeBigFit(W, H, Pieces) : Collection.ComputeFit(W, H);
  if (fit.SizeSet < 0) {
    std::cout << "set=-1\n";
    return;
  }
  const auto [pw, ph] = Collection.Sizes[static_cast<std::size_t>(fit.SizeSet)];
  std::cout << "set=" << fit.SizeSet << " fitted=" << fit.Width << 'x' << fit.Height << " grid=" << fit.Width / pw
            << 'x' << fit.Height / ph;
  if (Pieces > 0) std::cout << " pieces=" << (fit.Width / pw) * (fit.Height / ph);
  std::cout << '\n';
}

// A project file, or nothing when the file is something else (a template library).
std::unique_ptr<TJigsawProject2> TryProject(const std::string& File) {
  auto project = std::make_unique<TJigsawProject2>();
  try {
    project->LoadFromFile(File);
  } catch (const std::exception&) {
    return nullptr;
  }
  return project;
}

// The band the game cuts a picture in (see the main window's difficulty).
int GameBand(const TJigsawProject2& P, std::int32_t PictureID) {
  if (P.PieceRanges.empty()) return DifficultyOfProjectRange(P.PiecesMin, P.PiecesMax);
  for (const TPieceRange& r : P.PieceRanges)
    if (r.ID == PictureID) return DifficultyOfPictureRange(r.PiecesMin, r.PiecesMax);
  return 0;
}

int RunFit(const std::vector<std::string>& Args) {
  std::string library, size;
  int band = -1, pieces = 0;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a != "--library" && a != "--project" && a != "--size" && a != "--band" && a != "--pieces")
      throw UsageError{"unknown argument " + a};
    if (i + 1 >= Args.size()) throw UsageError{a + " needs a value"};
    const std::string& v = Args[++i];
    if (a == "--library" || a == "--project") library = v;
    else if (a == "--size") size = v;
    else if (a == "--pieces") pieces = ParseInt(v, 1, kMaxToolPieces, "piece count");
    else band = ParseInt(v, 0, kDifficultyCount - 1, "band");
  }
  if (band >= 0 && pieces > 0) throw UsageError{"--band and --pieces exclude each other"};
  if (library.empty()) throw UsageError{"--library (a template library or a project) is needed"};
  int w = -1, h = -1;
  if (!size.empty()) {
    const auto x = size.find('x');
    if (x == std::string::npos) throw UsageError{"bad size " + size};
    w = ParseInt(size.substr(0, x), 0, kMaxBitmapSide, "width");
    h = ParseInt(size.substr(x + 1), 0, kMaxBitmapSide, "height");
  }

  TVnJigsawPieceCollection collection;
  const std::unique_ptr<TJigsawProject2> project = TryProject(library);
  if (!project) {
    if (size.empty() || (band < 0 && pieces == 0))
      throw UsageError{"--size and --band are needed with a template library (or --pieces instead of --band)"};
    collection.LoadFromFile(library);
    PrintFit(collection, band, pieces, w, h);
    return 0;
  }
  // A project: its own library, and its own pictures unless a size is given.
  project->TemplateLibrary.SetPosition(0);
  collection.LoadFromStream(project->TemplateLibrary);
  if (!size.empty()) {
    if (band < 0 && pieces == 0) throw UsageError{"--band is needed with --size (or --pieces instead)"};
    PrintFit(collection, band, pieces, w, h);
    return 0;
  }
  for (const auto& picture : project->Pictures) {
    if (!IsPuzzlePictureID(picture->ID)) continue;
    const TImageSize s = ReadJpegSize(picture->Data.Memory(), static_cast<std::size_t>(picture->Data.Size()));
    const int b = band >= 0 ? band : GameBand(*project, picture->ID);
    std::cout << "picture=\"" << Cp1252ToUtf8(picture->Name) << "\" size=" << s.Width << 'x' << s.Height << ' ';
    if (pieces > 0) std::cout << "target=" << pieces << ' ';
    else std::cout << "band=" << b << ' ';
    PrintFit(collection, pieces > 0 ? -1 : b, pieces, s.Width, s.Height);
  }
  return 0;
}

const RegisterCommand kFit{
    {"fit", "--library FILE (--size WxH (--band N | --pieces N) | a project: [--size WxH] [--band N | --pieces N])",
     RunFit}};

}  // namespace
}  // namespace tessellon::tool
