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
  // The picture keeps its own size whatever the control's: an image then shows all of it in the
  // rectangle the control covers, which may follow a zoom without the picture being made again
  // (the guide under the board).
  bool OwnPictureSize() const { return FOwnPictureSize; }
  void SetOwnPictureSize(bool Value) { FOwnPictureSize = Value; }

  // Gives the picture the control's size (cleared), unless it was given that size ahead or keeps
  // its own.
  void Resized() override;
  // The picture 1:1 at the control's screen position.
  void Draw() override;

protected:
  // The picture already holds what the control will show at its next size: the next Resized
  // keeps it when the sizes agree, instead of clearing a full-size picture only to fill it again.
  void KeepPictureAtNextResize() { FPictureSizedAhead = true; }
  bool PictureSizedAhead() const { return FPictureSizedAhead; }

private:
  std::unique_ptr<Bitmap32> FPicture = std::make_unique<Bitmap32>();
  bool FPictureSizedAhead = false;
  bool FOwnPictureSize = false;
};

}  // namespace tessellon
