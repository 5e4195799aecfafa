/*
 * Keeps the registry in a function-local static, built on first use.
 */
#include "Commands.h"

namespace tessellon::tool {
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}
}  // namespace tessellon::tool
