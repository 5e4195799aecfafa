#pragma once
// A small stand-in for a dynamically typed property value.
#include <cstdint>
#include <string>
#include <variant>

namespace tessellon {

using TVariant = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

}  // namespace tessellon
