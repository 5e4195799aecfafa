#pragma once
// The splash image holder: one picture kept JPEG-compressed, owned by the project. Nothing in a
// project file fills it; it only holds what it is given.
#include "core/Bitmap32.h"
#include "core/Component.h"
#include "core/Streams.h"

namespace tessellon {

// A JPEG image as a picture object holds it: the compressed file (empty for no picture).
struct TJpegImage {
  TMemoryStream Data;
  bool Empty() const { return Data.Size() == 0; }
};

class TSplash : public TObject {
public:
  // The compressed picture (owned).
  TMemoryStream& Data() { return FData; }
  const TMemoryStream& Data() const { return FData; }
  // True while Data is empty (so initially).
  bool Empty() const { return FData.Size() == 0; }

  // The bitmap compressed with the JPEG encoder's default settings; an empty bitmap leaves the
  // holder empty.
  void Assign(const Bitmap32& Source);
  // The JPEG file as it is (an empty image leaves the holder empty).
  void Assign(const TJpegImage& Source);
  // Nothing when Empty; otherwise Data is rewound and decoded into Dest (a picture that does not
  // decode raises the decoder's EImageError and leaves Dest as it was).
  void AssignTo(Bitmap32& Dest);
  // Nothing when Empty; otherwise Dest receives a copy of the JPEG file.
  void AssignTo(TJpegImage& Dest);

private:
  TMemoryStream FData;
};

}  // namespace tessellon
