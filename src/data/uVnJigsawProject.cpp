/*
 * Builds the three owned property documents and reads name=value entries from the project's
 * Language lines.
 */
#include "data/uVnJigsawProject.h"

#include "data/uVnBGVClass.h"

namespace tessellon {

TVnCustomJigsawProject::TVnCustomJigsawProject()
    : FSplash2(std::make_unique<TVnBGVClass>()),
      FAbout2(std::make_unique<TVnBGVClass>()),
      FIcon2(std::make_unique<TVnBGVClass>()) {}

TVnCustomJigsawProject::~TVnCustomJigsawProject() = default;

// Returns the text after the first '=' of the first line whose part before it equals Name exactly,
// case included. "Title=A=B" gives "A=B" for Title; lines without '=' never match.
std::string TVnCustomJigsawProject::LanguageValue(const std::string& Name) const {
  for (const std::string& line : Language) {
    const auto eq = line.find('=');
    if (eq != std::string::npos && line.compare(0, eq, Name) == 0) return line.substr(eq + 1);
  }
  return {};
}

}  // namespace tessellon
