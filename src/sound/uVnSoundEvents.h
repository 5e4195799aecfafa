#pragma once
// The sound events of a jigsaw game and the roles a project gives its sounds. A project names the
// sound of each role in one of its numbered ID groups; the game registers that sound under the
// role's event ID, and the board and the main window play events by ID.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessellon {

// Event IDs: the last parameter of the play actions of game command 1024.
enum TSoundEventID : std::int32_t {
  kSoundMusic = 1,  // the game's background music, repeated
  kSoundPickUp = 100,
  kSoundTurn = 101,
  kSoundJoin = 102,
  kSoundPreview = 104,  // the main window plays it when it shows or hides the preview
  kSoundTimeOut = 106,
  kSoundWin = 107,  // repeated
};

struct TSoundRole {
  const char* Name;   // as a game folder names the role
  std::size_t Group;  // the project's ID group whose first value is the sound's ID
  TSoundEventID Event;
};

// In the order the authoring guide lists them.
inline constexpr std::array<TSoundRole, 7> kSoundRoles{{
    {"Music", 0, kSoundMusic},
    {"PickUp", 9, kSoundPickUp},
    {"Turn", 8, kSoundTurn},
    {"Join", 7, kSoundJoin},
    {"Preview", 3, kSoundPreview},
    {"TimeOut", 5, kSoundTimeOut},
    {"Win", 6, kSoundWin},
}};

// Each role reads a group of its own (a project has ten, 0-9) and plays an event of its own.
static_assert(
    [] {
      for (std::size_t i = 0; i < kSoundRoles.size(); ++i) {
        if (kSoundRoles[i].Group >= 10) return false;
        for (std::size_t k = 0; k < i; ++k)
          if (kSoundRoles[k].Group == kSoundRoles[i].Group || kSoundRoles[k].Event == kSoundRoles[i].Event)
            return false;
      }
      return true;
    }(),
    "each role has a group and an event of its own");

// The role a game folder names; null for an unknown name.
constexpr const TSoundRole* FindSoundRole(std::string_view Name) {
  for (const TSoundRole& r : kSoundRoles)
    if (Name == r.Name) return &r;
  return nullptr;
}

}  // namespace tessellon
