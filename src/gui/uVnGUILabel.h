#pragma once
// A line of black text at the control's top-left corner.
#include "gui/uVnGUIControl.h"

namespace tessellon {

class TVnGUILabel : public TVnGUIControl {
public:
  std::string ClassName() const override { return "TVnGUILabel"; }
  void Draw() override;
};

}  // namespace tessellon
