/*
 * Keeps a blended, bilinear picture matched to the control's size and draws all of it at the
 * control's screen position.
 */
#include "gui/uVnGUIGraphicControl.h"

#include <algorithm>

#include "gui/uVnGraphicEngine.h"

namespace tessellon {

void TVnGUIGraphicControl::Init() {
  TVnGUIControl::Init();
  FPicture = std::make_unique<Bitmap32>();
  FPicture->DrawMode = TDrawMode::dmBlend;
  FPicture->Resampler = TResampler::rsBilinear;
}

void TVnGUIGraphicControl::Done() {
  TVnGUIControl::Done();
  // Kept (empty) rather than freed: a stray Picture() call during teardown must not crash.
  FPicture->SetSize(0, 0);
}

void TVnGUIGraphicControl::Resized() {
  TVnGUIControl::Resized();
  const int w = std::max(Width(), 0), h = std::max(Height(), 0);
  // The flag set ahead lasts for one Resized only, negative sizes count as 0, and a picture that
  // keeps its own size is never resized here.
  const bool keep = FPictureSizedAhead && FPicture->Width() == w && FPicture->Height() == h;
  FPictureSizedAhead = false;
  if (!keep && !FOwnPictureSize) FPicture->SetSize(w, h);
}

void TVnGUIGraphicControl::Draw() {
  const TRect screen = GetScreenRect();
  GraphicEngine().DrawBitmap(screen, FPicture->BoundsRect(), *FPicture);
}

}  // namespace tessellon
