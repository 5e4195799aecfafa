#pragma once
// What a big game keeps of its own beyond the formats: the player's big choice for a picture of a
// project and the best time per picture and piece count. Both live in our settings (never in a
// project, saved game or high-score file, whose four levels have no place for a big game).
#include <cstdint>
#include <string>

#include "services/uVnConfig.h"

namespace tessellon {

// Settings names: the project by the hash of its bytes, the picture by its ID.
std::string BigChoiceKey(std::uint64_t ProjectHash, std::int32_t PictureID);
std::string BigBestTimeKey(std::uint64_t ProjectHash, std::int32_t PictureID, std::int32_t Pieces);

// The pieces of the big choice kept for the picture (one of kBigChoices), 0 for none; a value
// that names no big choice (edited by hand, or of another version) is none.
std::int32_t ReadBigChoice(const TVnCustomConfig& Config, std::uint64_t ProjectHash, std::int32_t PictureID);
// Pieces 0 goes back to the bands.
void WriteBigChoice(TVnCustomConfig& Config, std::uint64_t ProjectHash, std::int32_t PictureID, std::int32_t Pieces);

// The best time in seconds for the picture cut into Pieces pieces; -1 when there is none.
std::int32_t ReadBigBestTime(const TVnCustomConfig& Config, std::uint64_t ProjectHash, std::int32_t PictureID,
                             std::int32_t Pieces);
// Keeps Seconds when there was no better (or equal) time; true when it was kept.
bool RecordBigBestTime(TVnCustomConfig& Config, std::uint64_t ProjectHash, std::int32_t PictureID,
                       std::int32_t Pieces, std::int32_t Seconds);

}  // namespace tessellon
