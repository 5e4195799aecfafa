#include "gui/uVnDefaultTheme.h"

namespace tessellon {

void AddDefaultThemeItems(TVnThemeBitmapCollection&) {}

}  // namespace tessellon
