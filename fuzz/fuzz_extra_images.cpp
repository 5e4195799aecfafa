// The extra-images block reader on arbitrary bytes; what reads back writes back the same way.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/uExtImgs.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream in(std::vector<std::uint8_t>(data, data + size));
  TExtJigsawImages images;
  try {
    images.LoadFromStream(in);
  } catch (const EVnError&) {
    if (images.Count() != 0) __builtin_trap();  // a broken block adds nothing
    return 0;
  }
  std::int64_t total = 0;
  for (int i = 0; i < images.Count(); ++i) total += images.Items(i).Stream().Size();
  if (total > static_cast<std::int64_t>(size)) __builtin_trap();

  TMemoryStream out;
  images.SaveToStream(out);
  TExtJigsawImages again;
  again.LoadFromStream(out);
  if (again.Count() != images.Count()) __builtin_trap();
  for (int i = 0; i < images.Count(); ++i) {
    const TExtJigsawImage& a = images.Items(i);
    const TExtJigsawImage& b = again.Items(i);
    if (a.ImageID != b.ImageID || a.ImgType != b.ImgType || a.ImgFormat != b.ImgFormat ||
        a.Stream().Bytes() != b.Stream().Bytes())
      __builtin_trap();
  }
  // Turning the items into picture data: bitmaps are decoded (small ones only, to keep runs fast).
  for (int i = 0; i < images.Count(); ++i) {
    if (images.Items(i).Stream().Size() > 4096) continue;
    TMemoryStream picture;
    try {
      images.Items(i).CopyTo(picture);
    } catch (const EVnError&) {
    }
  }
  return 0;
}
