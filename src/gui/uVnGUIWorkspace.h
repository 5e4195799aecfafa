#pragma once
// The root of the in-game control tree, created without parent by the game application. It starts
// disabled (it swallows all mouse events) until the application enables it when a game starts.
#include "gui/uVnGUIControl.h"

namespace tessellon {

class TVnGUIWorkspace : public TVnGUIControl {
public:
  std::string ClassName() const override { return "TVnGUIWorkspace"; }
  void Init() override;
  // Paints the whole tree with the workspace's own position as the parent origin.
  void RepaintAll();
};

}  // namespace tessellon
