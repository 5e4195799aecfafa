// fit: the grid a template library gives a picture of some size in one band, as the game fits it.
#include <charconv>
#include <iostream>

#include "Commands.h"
#include "core/Bitmap32.h"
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

int RunFit(const std::vector<std::string>& Args) {
  std::string library, size;
  int band = -1;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a != "--library" && a != "--size" && a != "--band") throw UsageError{"unknown argument " + a};
    if (i + 1 >= Args.size()) throw UsageError{a + " needs a value"};
    const std::string& v = Args[++i];
    if (a == "--library") library = v;
    else if (a == "--size") size = v;
    else band = ParseInt(v, 0, kDifficultyCount - 1, "band");
  }
  if (library.empty() || size.empty() || band < 0) throw UsageError{"--library, --size and --band are needed"};
  const auto x = size.find('x');
  if (x == std::string::npos) throw UsageError{"bad size " + size};
  const int w = ParseInt(size.substr(0, x), 0, kMaxBitmapSide, "width");
  const int h = ParseInt(size.substr(x + 1), 0, kMaxBitmapSide, "height");

  TVnJigsawPieceCollection collection;
  collection.LoadFromFile(library);
  collection.SetDifficulty(band);
  // The fitting alone: the same choice FitPicture makes, without resampling a picture (FitPicture
  // fails exactly when this finds no set).
  const TVnJigsawPieceCollection::TFit fit = collection.ComputeFit(w, h);
  if (fit.SizeSet < 0) {
    std::cout << "set=-1\n";
    return 0;
  }
  const auto [pw, ph] = collection.Sizes[static_cast<std::size_t>(fit.SizeSet)];
  std::cout << "set=" << fit.SizeSet << " fitted=" << fit.Width << 'x' << fit.Height << " grid=" << fit.Width / pw
            << 'x' << fit.Height / ph << '\n';
  return 0;
}

const RegisterCommand kFit{{"fit", "--library FILE --size WxH --band N", RunFit}};

}  // namespace
}  // namespace tessellon::tool
