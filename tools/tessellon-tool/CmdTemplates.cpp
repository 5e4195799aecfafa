// templates: writes the piece-template library file that the game reads beside its executable
// (or looks at an existing one with --measure), reports the shapes of its templates per size set,
// and with --contact-sheet draws one piece per template, as the game renders it, enlarged.
#include <algorithm>
#include <charconv>
#include <iostream>
#include <set>

#include "Commands.h"
#include "Json.h"
#include "core/Bitmap32.h"
#include "core/ImageCodecs.h"
#include "core/Streams.h"
#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnJigsawCreator.h"

namespace tessellon::tool {
namespace {

// A soft diagonal gradient, so that the bevel's light and shade show on every side.
Bitmap32 SheetPicture(int Width, int Height) {
  Bitmap32 b(Width, Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const double t = (static_cast<double>(x) / Width + static_cast<double>(y) / Height) / 2;
      const auto r = static_cast<TColor32>(96 + 80 * t), g = static_cast<TColor32>(150 + 40 * t),
                 bl = static_cast<TColor32>(214 - 60 * t);
      b.SetPixel(x, y, 0xFF000000u | (r << 16) | (g << 8) | bl);
    }
  return b;
}

// One piece per template of the chosen sets, each template on both of its sides (a horizontal one
// as the piece's top and bottom, so both masks show; a vertical one as its right and left), on a
// board-grey background, every pixel Zoom x Zoom. A row of horizontal templates, then one of
// vertical ones, per set.
Bitmap32 ContactSheet(const std::vector<std::uint8_t>& Block, const std::set<int>& Sets, int Zoom) {
  TVnJigsawPieceCollection c;
  TMemoryStream in(Block);
  c.LoadFromStream(in);
  constexpr int kPad = 6;
  constexpr TColor32 kBoard = 0xFF5A6470u;
  struct Placed {
    Bitmap32 Image;
    int X, Y;
  };
  std::vector<Placed> placed;
  int sheetW = 0, y = kPad;
  for (int s = 0; s < static_cast<int>(c.Sizes.size()); ++s) {
    if (!Sets.empty() && !Sets.count(s)) continue;
    c.SizeSet = s;
    const int cw = c.Sizes[static_cast<std::size_t>(s)].first, ch = c.Sizes[static_cast<std::size_t>(s)].second;
    c.FittedPicture.SetSize(cw, ch);  // one cell: the renderer's cell size
    for (int vertical = 0; vertical < 2; ++vertical) {
      int x = kPad, rowH = 0;
      for (int t = 0; t < static_cast<int>(c.Templates.size()); ++t) {
        const TVnPieceTemplate& tpl = c.Templates[static_cast<std::size_t>(t)];
        if (tpl.SetIndex != s || tpl.Vertical != (vertical == 1)) continue;
        const Bitmap32 picture = SheetPicture(cw + tpl.Width, ch + tpl.Height);
        Bitmap32 piece;
        if (vertical) c.RenderPiece(picture, piece, -1, t, -1, t, 0, 0);
        else c.RenderPiece(picture, piece, t, -1, t, -1, 0, 0);
        placed.push_back({std::move(piece), x, y});
        x += placed.back().Image.Width() + kPad;
        rowH = std::max(rowH, placed.back().Image.Height());
      }
      sheetW = std::max(sheetW, x);
      y += rowH + kPad;
    }
  }
  Bitmap32 sheet(sheetW * Zoom, y * Zoom);
  sheet.Clear(kBoard);
  for (const Placed& p : placed) {
    Bitmap32 onBoard(p.Image.Width(), p.Image.Height());
    onBoard.Clear(kBoard);
    Bitmap32 piece = p.Image;
    piece.DrawMode = TDrawMode::dmBlend;
    onBoard.Draw(0, 0, piece);
    for (int py = 0; py < onBoard.Height() * Zoom; ++py)
      for (int px = 0; px < onBoard.Width() * Zoom; ++px)
        sheet.SetPixel(p.X * Zoom + px, p.Y * Zoom + py, onBoard.Pixel(px / Zoom, py / Zoom));
  }
  return sheet;
}

int RunTemplates(const std::vector<std::string>& Args) {
  std::string output, measure, sheet;
  std::uint32_t seed = kDefaultTemplateSeed;
  int zoom = 4;
  std::set<int> sets;  // empty: all
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a == "-o" || a == "--seed" || a == "--measure" || a == "--contact-sheet" || a == "--zoom" || a == "--set") {
      if (i + 1 >= Args.size()) throw UsageError{a + " needs a value"};
      const std::string& v = Args[++i];
      if (a == "-o") {
        output = v;
      } else if (a == "--measure") {
        measure = v;
      } else if (a == "--contact-sheet") {
        sheet = v;
      } else if (a == "--zoom" || a == "--set") {
        int n = 0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        const int hi = a == "--zoom" ? 16 : 127;
        if (ec != std::errc() || end != v.data() + v.size() || n < (a == "--zoom" ? 1 : 0) || n > hi)
          throw UsageError{"bad " + a.substr(2) + " " + v};
        if (a == "--zoom") zoom = n;
        else sets.insert(n);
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

  if (!sheet.empty()) TMemoryStream(EncodePng(ContactSheet(block, sets, zoom))).SaveToFile(sheet);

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

const RegisterCommand kTemplates{{"templates", "-o FILE [--seed N] | --measure FILE, [--contact-sheet OUT.png [--zoom Z] [--set I]...]", RunTemplates}};

}  // namespace
}  // namespace tessellon::tool
