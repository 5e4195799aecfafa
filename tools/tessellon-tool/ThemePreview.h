#pragma once
// theme --preview: shows what a theme draws. Lives in its own file so that it can grow separately
// from the theme writer.
#include <string>
#include <vector>

namespace tessellon::tool {

// All arguments of the theme command (--preview among them). Returns the exit status; errors are
// exceptions, bad use is UsageError.
int ThemePreview(const std::vector<std::string>& Args);

}  // namespace tessellon::tool
