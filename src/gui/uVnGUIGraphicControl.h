#pragma once
// A control that owns a picture the size of the control (blended, bilinear when stretched).
#include <memory>

#include "core/Bitmap32.h"
#include "gui/uVnGUIControl.h"

namespace tessellon {

class TVnGUIGraphicControl : public TVnGUIControl {
public:
  std::string ClassName() const override { return "TVnGUIGraphicControl"; }

  Bitmap32& Picture() { return *FPicture; }
  const Bitmap32& Picture() const { return *FPicture; }

  void Init() override;
  void Done() override;
  // Gives the picture the control's size.
  void Resized() override;
  // The picture 1:1 at the control's screen position.
  void Draw() override;

private:
  std::unique_ptr<Bitmap32> FPicture = std::make_unique<Bitmap32>();
};

}  // namespace tessellon
