/*
 * Builds settings keys from a project hash and a picture ID, then reads and writes the big choice
 * and the best time under those keys. Any stored text that is not a whole number in range reads as
 * the no-value result: 0 for the choice, -1 for the time.
 */
#include "jigsaw/uVnBigGames.h"

#include <charconv>
#include <cstdio>

#include "jigsaw/uVnDifficulty.h"

namespace tessellon {

namespace {

// Sixteen lowercase hex digits with leading zeros, so every hash gives a key part of the same
// length; the buffer holds the 16 digits plus the terminator.
std::string Hex(std::uint64_t V) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(V));
  return text;
}

// A whole decimal number, or Default for anything else (settings are a text file the player may edit).
std::int64_t Number(const std::string& Text, std::int64_t Default) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
  // An empty text, a bare sign, a leading plus or trailing characters (as in "12s") all give
  // Default, and so does a value beyond int64, which from_chars reports as an error.
  return ec == std::errc() && end == Text.data() + Text.size() && !Text.empty() ? v : Default;
}

}  // namespace

std::string BigChoiceKey(std::uint64_t ProjectHash, std::int32_t PictureID) {
  return "BigPieces." + Hex(ProjectHash) + "." + std::to_string(PictureID);
}

std::string BigBestTimeKey(std::uint64_t ProjectHash, std::int32_t PictureID, std::int32_t Pieces) {
  return "BigBestTime." + Hex(ProjectHash) + "." + std::to_string(PictureID) + "." + std::to_string(Pieces);
}

std::int32_t ReadBigChoice(const TVnCustomConfig& Config, std::uint64_t ProjectHash, std::int32_t PictureID) {
  const std::int64_t pieces = Number(Config.ReadString(BigChoiceKey(ProjectHash, PictureID), ""), 0);
  // The range check comes before the narrowing cast, so a huge stored value cannot wrap into a
  // valid count. For example, 3000 passes this check but matches no entry of kBigChoices, so it
  // reads as 0.
  if (pieces <= 0 || pieces > kBigChoices.back().Pieces) return 0;
  return BigChoiceOfPieces(static_cast<std::int32_t>(pieces)) >= 0 ? static_cast<std::int32_t>(pieces) : 0;
}

void WriteBigChoice(TVnCustomConfig& Config, std::uint64_t ProjectHash, std::int32_t PictureID, std::int32_t Pieces) {
  const std::string key = BigChoiceKey(ProjectHash, PictureID);
  // Nothing is written for a picture that never had a big choice.
  if (Pieces <= 0 && Config.ReadString(key, "").empty()) return;
  // A cleared choice is stored as "0", which ReadBigChoice reads back as none.
  Config.WriteString(key, Pieces > 0 ? std::to_string(Pieces) : "0");
}

std::int32_t ReadBigBestTime(const TVnCustomConfig& Config, std::uint64_t ProjectHash, std::int32_t PictureID,
                             std::int32_t Pieces) {
  const std::int64_t t = Number(Config.ReadString(BigBestTimeKey(ProjectHash, PictureID, Pieces), ""), -1);
  // A negative value or one above the int32 maximum reads as no time, so the cast never truncates.
  return t < 0 || t > 0x7FFFFFFF ? -1 : static_cast<std::int32_t>(t);
}

bool RecordBigBestTime(TVnCustomConfig& Config, std::uint64_t ProjectHash, std::int32_t PictureID,
                       std::int32_t Pieces, std::int32_t Seconds) {
  if (Seconds < 0) return false;
  const std::int32_t best = ReadBigBestTime(Config, ProjectHash, PictureID, Pieces);
  // An equal time is not a new record: with best 90 and Seconds 90 this returns false and writes
  // nothing.
  if (best >= 0 && best <= Seconds) return false;
  Config.WriteString(BigBestTimeKey(ProjectHash, PictureID, Pieces), std::to_string(Seconds));
  return true;
}

}  // namespace tessellon
