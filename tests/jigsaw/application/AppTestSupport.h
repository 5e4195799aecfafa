#pragma once
// What the application tests share: the template library they cut with, and an application that
// plays no sound.
#include <cstdint>
#include <vector>

#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnJigsawApplication.h"

namespace tessellon::apptest {

inline const std::vector<std::uint8_t>& LibraryBlock() {
  static const std::vector<std::uint8_t> block = TemplateLibraryBlock();
  return block;
}

class TQuietJigsawApp : public TVnJigsawApplication {
public:
  void LoadSoundEvent(std::int32_t, TStream&, std::uint8_t) override {}
  void PlaySoundEvent(std::int32_t, std::int32_t) override {}
  void StopSounds() override {}
};

}  // namespace tessellon::apptest
