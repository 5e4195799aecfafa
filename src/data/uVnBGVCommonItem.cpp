#include "data/uVnBGVCommonItem.h"

namespace tessellon {

TVnPropertyTable TVnBGVPlaceObject::GetProperties() const {
  return {TVnProperty::Int("Depth", Depth), TVnProperty::Int("SourceObjectID", SourceObjectID)};
}

bool TVnBGVPlaceObject::SetProperty(const TVnProperty& Value) {
  if (Value.Name == "Depth") {
    // A byte property keeps the low byte of what it is given.
    Depth = static_cast<std::uint8_t>(Value.Integer);
    return true;
  }
  if (Value.Name == "SourceObjectID") {
    SourceObjectID = static_cast<std::int32_t>(Value.Integer);
    return true;
  }
  return false;
}

}  // namespace tessellon
