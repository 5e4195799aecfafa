#include "core/Bitmap32.h"

#include <string>

namespace tessellon {

void Bitmap32::SetSize(int Width, int Height) {
  if (Width < 0 || Height < 0 || Width > kMaxBitmapSide || Height > kMaxBitmapSide)
    throw EImageError("Bitmap size " + std::to_string(Width) + " x " + std::to_string(Height) +
                      " is out of range");
  FWidth = Width;
  FHeight = Height;
  FBits.assign(static_cast<std::size_t>(Width) * Height, 0);
}

}  // namespace tessellon
