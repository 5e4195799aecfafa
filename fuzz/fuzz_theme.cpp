// Theme streams from arbitrary bytes: read them, draw frames and pieces with what was read into a
// small bitmap, and check that what we write reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Streams.h"
#include "gui/uVnSkinEngine.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the frame's rectangle; the rest is the theme stream.
  const int w = data[0] % 97, h = data[1] % 61;
  TVnGamesSkin skin(false);
  TMemoryStream in(std::vector<std::uint8_t>(data + 2, data + size));
  bool complete = true;
  try {
    skin.Theme().LoadFromStream(in);
  } catch (const EReadError&) {
    complete = false;
  } catch (const EImageError&) {
    complete = false;
  } catch (const EFOpenError&) {
    complete = false;
  }

  // Draw with every name the theme has (and with what was read before an error).
  Bitmap32 target(64, 48);
  std::vector<std::string> names = {"window", "@button"};
  for (int i = 0; i < skin.Theme().Count(); ++i) {
    const std::string& name = skin.Theme().Item(i).SkinName;
    names.push_back("@" + name);
    for (const std::string suffix : {"_top", "_left", "_right", "_bottom", "_background"})
      if (name.ends_with(suffix)) names.push_back(name.substr(0, name.size() - suffix.size()));
  }
  for (const std::string& name : names) {
    try {
      skin.DrawFrame(target, {-3, -2, w - 3, h - 2}, name);
      skin.DrawPiece(target, {5, 5, 5 + w, 5 + h}, name.substr(name[0] == '@' ? 1 : 0), w % 26);
    } catch (const EImageError&) {
      // Items split on demand may have geometry that does not fit their picture.
    }
  }

  if (complete) {
    TMemoryStream out;
    try {
      skin.Theme().SaveToStream(out);
    } catch (const EWriteError&) {
      return 0;  // not every theme read can be written (sizes beyond 65535 cannot come from a read, though)
    }
    TVnThemeBitmapCollection again;
    out.SetPosition(0);
    again.LoadFromStream(out);
    TMemoryStream out2;
    again.SaveToStream(out2);
    if (out.Bytes() != out2.Bytes()) std::abort();
  }
  return 0;
}
