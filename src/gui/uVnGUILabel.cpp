/*
 * Draws the caption in black at the control's screen top-left, and draws nothing when the caption
 * is empty.
 */
#include "gui/uVnGUILabel.h"

#include "gui/uVnGraphicEngine.h"

namespace tessellon {

void TVnGUILabel::Draw() {
  if (Caption().empty()) return;
  const TRect r = GetScreenRect();
  GraphicEngine().TextOut(r.Left, r.Top, Caption(), clBlack);
}

}  // namespace tessellon
