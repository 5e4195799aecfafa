/*
 * Converts between the splash holder's compressed bytes and pictures: bitmaps are JPEG-encoded on
 * the way in and decoded on the way out, while JPEG images are copied byte for byte.
 */
#include "data/usplashscreen.h"

#include "core/ImageCodecs.h"

namespace tessellon {

void TSplash::Assign(const Bitmap32& Source) {
  FData.Clear();
  if (Source.Empty()) return;
  SaveJpeg(Source, FData);
  FData.SetPosition(0);
}

void TSplash::Assign(const TJpegImage& Source) {
  FData.Clear();
  FData.Bytes() = Source.Data.Bytes();
}

void TSplash::AssignTo(Bitmap32& Dest) {
  if (Empty()) return;
  FData.SetPosition(0);
  Dest = LoadJpeg(FData);
}

void TSplash::AssignTo(TJpegImage& Dest) {
  if (Empty()) return;
  FData.SetPosition(0);
  Dest.Data.Clear();
  Dest.Data.Bytes() = FData.Bytes();
}

}  // namespace tessellon
