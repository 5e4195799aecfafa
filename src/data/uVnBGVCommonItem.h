#pragma once
// The two items without content: a placement of an object at a depth, and the frame marker.
#include <cstdint>

#include "data/uVnBGVBaseItem.h"

namespace tessellon {

// Marks the end of a frame: the player draws its display list.
class TVnBGVShowFrame : public TVnBGVBaseItem {
public:
  static constexpr std::int32_t kTag = 1;

  std::int32_t GetTag() const override { return kTag; }
  const char* ClassName() const override { return "TVnBGVShowFrame"; }
};

// Puts object SourceObjectID at layer Depth of the display list (replacing what was there).
class TVnBGVPlaceObject : public TVnBGVBaseItem {
public:
  static constexpr std::int32_t kTag = 3;

  std::int32_t GetTag() const override { return kTag; }
  const char* ClassName() const override { return "TVnBGVPlaceObject"; }

  // Depth, SourceObjectID.
  TVnPropertyTable GetProperties() const override;
  bool SetProperty(const TVnProperty& Value) override;

  std::uint8_t Depth = 0;
  std::int32_t SourceObjectID = 0;
};

}  // namespace tessellon
