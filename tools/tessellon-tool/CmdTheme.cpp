// theme: writes the built-in default theme as a theme stream, so that a game author can start
// from it (-o), or shows a theme (--preview, in ThemePreview*.cpp).
#include <algorithm>
#include <iostream>

#include "Commands.h"
#include "Json.h"
#include "ThemePreview.h"
#include "core/Streams.h"
#include "gui/uVnDefaultTheme.h"
#include "gui/uVnThemeBitmap.h"

namespace tessellon::tool {
namespace {

int WriteDefaultTheme(const std::string& Output) {
  TVnThemeBitmapCollection theme;
  AddDefaultThemeItems(theme);
  TMemoryStream stream;
  theme.SaveToStream(stream);

  // What we write must read back as the same items, or the file is no use to anyone.
  TVnThemeBitmapCollection check;
  stream.SetPosition(0);
  check.LoadFromStream(stream);
  bool same = check.Count() == theme.Count();
  for (int i = 0; same && i < theme.Count(); ++i) {
    const TVnThemeBitmapItem& a = theme.Item(i);
    const TVnThemeBitmapItem& b = check.Item(i);
    same = a.SkinName == b.SkinName && a.Bitmap() == b.Bitmap() && a.PieceCount() == b.PieceCount();
    for (int k = 0; same && k < a.PieceCount(); ++k) same = a.Piece(k) == b.Piece(k);
  }
  if (!same) throw EVnError("The default theme does not read back as written");
  stream.SaveToFile(Output);

  JsonWriter json(std::cout);
  json.BeginObject().Key("File").Utf8(Output).Field("FileSize", stream.Size());
  json.Key("Items").BeginArray();
  for (int i = 0; i < theme.Count(); ++i) {
    const TVnThemeBitmapItem& item = theme.Item(i);
    json.BeginObject().Key("SkinName").Text(item.SkinName);
    json.Field("SplitType", int(item.SplitType));
    json.Field("ImageWidth", item.Bitmap().Width()).Field("ImageHeight", item.Bitmap().Height());
    json.Field("Left", item.Left).Field("Top", item.Top).Field("Right", item.Right).Field("Bottom", item.Bottom);
    json.Field("Width", item.Width).Field("Height", item.Height).Field("Border", item.Border);
    json.Field("Pieces", item.PieceCount());
    json.EndObject();
  }
  json.EndArray().EndObject();
  return 0;
}

int RunTheme(const std::vector<std::string>& Args) {
  if (std::find(Args.begin(), Args.end(), "--preview") != Args.end()) return ThemePreview(Args);
  std::string output;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    if (Args[i] == "-o") {
      if (i + 1 >= Args.size()) throw UsageError{"-o needs a value"};
      output = Args[++i];
    } else {
      throw UsageError{"unknown argument " + Args[i]};
    }
  }
  if (output.empty()) throw UsageError{"no output file given (-o)"};
  return WriteDefaultTheme(output);
}

const RegisterCommand kTheme{{"theme", "-o THEME.bin | --preview ...", RunTheme}};

}  // namespace
}  // namespace tessellon::tool
