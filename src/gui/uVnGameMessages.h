#pragma once
// The messages controls and the board send to the games application (HandleMessage), and the
// actions of its game command.
#include <cstdint>

namespace tessellon {

// Message numbers.
constexpr std::uint32_t kGameMessageMouseMove = 512;  // the pointer's y in the second parameter
constexpr std::uint32_t kGameMessageCommand = 1024;

// Actions of game command 1024 (the first parameter).
constexpr std::int32_t kCmdStopSounds = 0;
constexpr std::int32_t kCmdBackgroundMusic = 1;
constexpr std::int32_t kCmdPauseSounds = 2;
constexpr std::int32_t kCmdCursor = 3;
constexpr std::int32_t kCmdCloseRequest = 16;
// The second parameter of these two is the sound event ID.
constexpr std::int32_t kCmdPlaySoundRepeated = 0xFFFE;
constexpr std::int32_t kCmdPlaySoundOnce = 0xFFFF;

}  // namespace tessellon
