// Placeholder until the preview is written.
#include <iostream>

#include "ThemePreview.h"

namespace tessellon::tool {

int ThemePreview(const std::vector<std::string>&) {
  std::cerr << "theme --preview: not built yet\n";
  return 1;
}

}  // namespace tessellon::tool
