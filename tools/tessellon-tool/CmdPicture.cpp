// picture: draws one of our own pictures (a puzzle, or a window skin, image button or banner) and
// writes it as JPEG, PNG or BMP (chosen by the output's extension).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "Commands.h"
#include "Json.h"
#include "PictureArt.h"
#include "core/Errors.h"
#include "core/ImageCodecs.h"

namespace tessellon::tool {
namespace {

// Used only for .jpg and .jpeg output.
constexpr int kJpegQuality = 90;

// The whole text must be a decimal from kMinPictureSide to kMaxPictureSide. The error message
// quotes the full WxH text, not just the bad side.
int ParseSide(const std::string& Text, const std::string& Size) {
  int v = 0;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  if (Text.empty() || ec != std::errc() || end != Text.data() + Text.size() || v < kMinPictureSide ||
      v > kMaxPictureSide)
    throw UsageError{"bad size " + Size + " (width and height must be " + std::to_string(kMinPictureSide) + ".." +
                     std::to_string(kMaxPictureSide) + ")"};
  return v;
}

// Only a dot after the last slash counts, and the result is lowercased. "a.PNG" gives ".png",
// "dir.v/file" gives "", and "file." gives ".".
std::string LowerExtension(const std::string& Name) {
  const auto dot = Name.rfind('.');
  const auto slash = Name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = Name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

// LEFT,TOP,WIDTH,HEIGHT with a width and a height above 0.
ArtRect ParseRect(const std::string& Text) {
  // Fills Left, Top, Width and Height in that order through the pointer array.
  ArtRect r;
  int* const parts[] = {&r.Left, &r.Top, &r.Width, &r.Height};
  const char* p = Text.data();
  const char* const end = Text.data() + Text.size();
  for (std::size_t i = 0; i < 4; ++i) {
    const auto [next, ec] = std::from_chars(p, end, *parts[i]);
    const bool last = i == 3;
    // Each number must consume at least one character. The first three must be followed by a
    // comma, and the fourth must end the text. "10,20,30,40" passes, while "10,,30,40" and
    // "10,20,30,40," fail.
    if (ec != std::errc() || next == p || (last ? next != end : next == end || *next != ','))
      throw UsageError{"bad rectangle " + Text + " (expected LEFT,TOP,WIDTH,HEIGHT)"};
    p = next + 1;
  }
  // Which sizes count as empty is decided by ArtRect::Empty.
  if (r.Empty()) throw UsageError{"bad rectangle " + Text + " (width and height must be above 0)"};
  return r;
}

int RunPicture(const std::vector<std::string>& Args) {
  std::string kind, size, output;
  std::uint32_t seed = 0;
  ArtOptions options;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    // --list prints the kinds and returns at once. Arguments before it are ignored once parsed,
    // and arguments after it are never looked at.
    if (a == "--list") {
      for (const auto& k : PictureKinds()) std::cout << k << '\n';
      return 0;
    }
    // Every option other than --list takes a value. An unknown option is rejected before its value
    // is checked. --button and --box accumulate; the others keep the last value given.
    static const char* const kValued[] = {"--kind", "--size", "--seed",  "-o",     "--text", "--action",
                                          "--variant", "--glyph", "--area", "--clock", "--button", "--box"};
    if (std::find(std::begin(kValued), std::end(kValued), a) == std::end(kValued))
      throw UsageError{"unknown argument " + a};
    if (i + 1 >= Args.size()) throw UsageError{a + " needs a value"};
    const std::string& v = Args[++i];
    if (a == "--kind") kind = v;
    else if (a == "--size") size = v;
    else if (a == "-o") output = v;
    else if (a == "--text") options.Text = v;
    else if (a == "--action") options.Action = v;
    else if (a == "--variant") options.Variant = v;
    else if (a == "--glyph") options.Glyph = v;
    else if (a == "--area") options.Area = ParseRect(v);
    else if (a == "--clock") options.Clock = ParseRect(v);
    else if (a == "--button") options.Buttons.push_back(ParseRect(v));
    else if (a == "--box") options.Boxes.push_back(ParseRect(v));
    else {
      // The seed must be a decimal that fits in 32 unsigned bits; a value too large fails through
      // ec.
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
      if (v.empty() || ec != std::errc() || end != v.data() + v.size()) throw UsageError{"bad seed " + v};
    }
  }
  if (kind.empty() || size.empty() || output.empty()) throw UsageError{"--kind, --size and -o are needed"};
  const auto kinds = PictureKinds();
  // The kind must be one of those --list prints.
  if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
    throw UsageError{"unknown picture kind " + kind + " (see --list)"};
  // The size is split at the first 'x', so "640x480x2" leaves "480x2" as the height and fails.
  const auto x = size.find('x');
  if (x == std::string::npos) throw UsageError{"bad size " + size + " (expected WxH)"};
  const int w = ParseSide(size.substr(0, x), size);
  const int h = ParseSide(size.substr(x + 1), size);
  const std::string ext = LowerExtension(output);
  // The output type comes from the extension in any case, so "OUT.JPG" gives JPEG.
  if (ext != ".jpg" && ext != ".jpeg" && ext != ".png" && ext != ".bmp")
    throw UsageError{"unknown output type for " + output + " (use .jpg, .jpeg, .png or .bmp)"};

  Bitmap32 picture;
  try {
    // An invalid_argument from drawing becomes a usage error. Other exceptions pass through
    // unchanged.
    picture = DrawPicture(kind, w, h, seed, options);
  } catch (const std::invalid_argument& e) {
    throw UsageError{e.what()};  // the options do not fit the kind or the size
  }
  // BMP is written as 24-bit and JPEG at kJpegQuality; PNG takes no options.
  const std::vector<std::uint8_t> bytes = ext == ".png"   ? EncodePng(picture)
                                          : ext == ".bmp" ? EncodeBmp(picture, TBmpFormat::bf24)
                                                          : EncodeJpeg(picture, kJpegQuality);
  // The file is truncated, then the stream is checked after close, so a failed open, write or
  // flush is all reported as one error.
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) throw EVnError("Cannot write " + output);

  // The report is printed only after the file has been written.
  JsonWriter json(std::cout);
  json.BeginObject().Key("File").Utf8(output).Key("Kind").Utf8(kind);
  json.Field("Width", w).Field("Height", h).Field("Seed", seed).Field("FileSize", std::int64_t(bytes.size()));
  json.EndObject();
  return 0;
}

// The usage text lists every option the loop above accepts.
const RegisterCommand kPicture{{"picture",
                                "--kind KIND --size WxH [--seed N] [--text WORDS] [--action WORDS] "
                                "[--variant normal|hover|pressed] [--glyph NAME] [--area L,T,W,H] [--clock L,T,W,H] "
                                "[--button L,T,W,H]... [--box L,T,W,H]... -o OUT.jpg|.png|.bmp | --list",
                                RunPicture}};

}  // namespace
}  // namespace tessellon::tool
