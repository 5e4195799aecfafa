/*
 * Registers the version subcommand: it ignores its arguments, prints the program name and the
 * build's TESSELLON_VERSION as one JSON object, and exits with 0.
 */
#include <iostream>

#include "Commands.h"
#include "Json.h"

namespace tessellon::tool {
namespace {
const RegisterCommand kVersion{{"version", "", [](const std::vector<std::string>&) {
                                  JsonWriter json(std::cout);
                                  json.BeginObject().Key("Program").Utf8("tessellon-tool").Key("Version").Utf8(TESSELLON_VERSION).EndObject();
                                  return 0;
                                }}};
}  // namespace
}  // namespace tessellon::tool
