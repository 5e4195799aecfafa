#pragma once
// Published properties as a small table: name, kind and value, in declaration order.
//
// Classes whose published properties matter outside themselves (animation items, which stream
// them generically; banners and containers, which the dump tool lists) return one of these from a
// const virtual. The table is a snapshot: changing it changes nothing in the object.
//
//   pkInteger  Integer holds the value (any integer type: Cardinal, Byte, colour values).
//   pkString   Text holds the single-byte text.
//   pkEnum     Integer holds the ordinal, Text the member's name ("tdJPG").
//   pkObject   Text describes an owned or referenced object ("1000 bytes", "ID 11, 1 parameter");
//              such values are never streamed.
#include <cstdint>
#include <string>
#include <vector>

namespace tessellon {

enum class TVnPropertyKind { pkInteger, pkString, pkEnum, pkObject };

struct TVnProperty {
  std::string Name;
  TVnPropertyKind Kind = TVnPropertyKind::pkInteger;
  std::int64_t Integer = 0;
  std::string Text;

  static TVnProperty Int(std::string Name, std::int64_t Value) {
    return {std::move(Name), TVnPropertyKind::pkInteger, Value, {}};
  }
  static TVnProperty Str(std::string Name, std::string Value) {
    return {std::move(Name), TVnPropertyKind::pkString, 0, std::move(Value)};
  }
  static TVnProperty Enum(std::string Name, std::int64_t Ordinal, std::string Member) {
    return {std::move(Name), TVnPropertyKind::pkEnum, Ordinal, std::move(Member)};
  }
  static TVnProperty Obj(std::string Name, std::string Description) {
    return {std::move(Name), TVnPropertyKind::pkObject, 0, std::move(Description)};
  }

  friend bool operator==(const TVnProperty&, const TVnProperty&) = default;
};

using TVnPropertyTable = std::vector<TVnProperty>;

}  // namespace tessellon
