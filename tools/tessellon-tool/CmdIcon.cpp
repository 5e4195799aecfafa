// icon --from PICTURE -o OUT.ico [--sizes 16,32,48,256]: a Windows icon from the middle square of
// a picture, for a game's Icon. With OUT.png and one size, that one image as PNG (the desktop's
// icon sizes).
#include <charconv>
#include <iostream>

#include "Commands.h"
#include "Json.h"
#include "PackManifest.h"
#include "core/ImageCodecs.h"
#include "core/Streams.h"

namespace tessellon::tool {
namespace {

// Splits the text at commas. Each piece must be a whole decimal from 1 to 256. For "16,32": at=0,
// comma=2 gives 16; at=3, comma=min(npos,5)=5 gives 32; at=6 ends the loop. An empty text or a
// trailing comma leaves an empty piece, which fails. Duplicate sizes are kept.
std::vector<int> ParseSizes(const std::string& Text) {
  std::vector<int> sizes;
  std::size_t at = 0;
  while (at <= Text.size()) {
    const std::size_t comma = std::min(Text.find(',', at), Text.size());
    int v = 0;
    const auto [end, ec] = std::from_chars(Text.data() + at, Text.data() + comma, v);
    if (ec != std::errc() || end != Text.data() + comma || v < 1 || v > 256)
      throw UsageError{"--sizes takes sides from 1 to 256 separated by commas, not " + Text};
    sizes.push_back(v);
    at = comma + 1;
  }
  return sizes;
}

int RunIcon(const std::vector<std::string>& Args) {
  std::string from, output;
  // These sizes are used when --sizes is not given, and a later --sizes replaces them entirely.
  std::vector<int> sizes = {16, 32, 48, 256};
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a != "--from" && a != "-o" && a != "--sizes") throw UsageError{"unknown argument " + a};
    if (i + 1 >= Args.size()) throw UsageError{a + " needs a value"};
    const std::string& v = Args[++i];
    if (a == "--from") from = v;
    else if (a == "-o") output = v;
    else sizes = ParseSizes(v);
  }
  if (from.empty()) throw UsageError{"no picture given (--from)"};
  if (output.empty()) throw UsageError{"no output file given (-o)"};

  TMemoryStream file;
  file.LoadFromFile(from);
  Bitmap32 picture;
  try {
    picture = LoadImageAuto(file.Memory(), static_cast<std::size_t>(file.Size()));
  } catch (const EVnError& e) {
    // Rethrows the decoding error with the file name in front.
    throw EVnError(from + " cannot be decoded: " + e.what());
  }
  // PNG output is chosen by a lowercase ".png" suffix on a name longer than four characters. Every
  // other name gets an icon.
  const bool png = output.size() > 4 && output.compare(output.size() - 4, 4, ".png") == 0;
  if (png && sizes.size() != 1) throw UsageError{"a PNG icon has one size (--sizes N)"};
  std::vector<Bitmap32> images;
  // Makes one square thumbnail per side, in the order given, so the icon's images follow --sizes.
  for (const int side : sizes) images.push_back(SquareThumbnail(picture, side));
  // For PNG only the single image is encoded.
  TMemoryStream(png ? EncodePng(images.front()) : EncodeIcon(images)).SaveToFile(output);

  JsonWriter json(std::cout);
  // Reports the output name and the sizes in the order they were written.
  json.BeginObject().Key("Output").Utf8(output).Key("Sizes").BeginArray();
  for (const int side : sizes) json.Value(side);
  json.EndArray().EndObject();
  return 0;
}

const RegisterCommand kIcon{{"icon", "--from PICTURE -o OUT.ico|OUT.png [--sizes 16,32,48,256]", RunIcon}};

}  // namespace
}  // namespace tessellon::tool
