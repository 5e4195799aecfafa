#pragma once
// A bitmap item: a 32-bit picture that shapes use as their fill pattern (by ObjectID).
//
// Body: byte format (0 = BMP), int32 size, then size bytes of a BMP file of 32 bits per pixel
// that keeps alpha. Any other format leaves Image empty; an empty Image is written with size 0.
#include <cstdint>

#include "core/Bitmap32.h"
#include "data/uVnBGVBaseItem.h"

namespace tessellon {

class TVnBGVBitmapItem : public TVnBGVBaseItem {
public:
  static constexpr std::int32_t kTag = 2;
  static constexpr std::uint8_t kFormatBmp = 0;

  TVnBGVBitmapItem() { Image.DrawMode = TDrawMode::dmOpaque; }

  std::int32_t GetTag() const override { return kTag; }
  const char* ClassName() const override { return "TVnBGVBitmapItem"; }
  void WriteBody(TStream& Stream) const override;
  // A size beyond the body raises EReadError; picture data that does not decode raises the BMP
  // decoder's EImageError.
  void ReadBody(TStream& Stream) override;

  // ObjectID.
  TVnPropertyTable GetProperties() const override;
  bool SetProperty(const TVnProperty& Value) override;

  Bitmap32 Image;
};

}  // namespace tessellon
