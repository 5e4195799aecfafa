/*
 * Starts the workspace disabled after base initialisation, and repaints the tree from its own
 * origin.
 */
#include "gui/uVnGUIWorkspace.h"

namespace tessellon {

void TVnGUIWorkspace::Init() {
  TVnGUIControl::Init();
  SetEnabled(false);
}

void TVnGUIWorkspace::RepaintAll() { Paint({Left(), Top()}); }

}  // namespace tessellon
