#pragma once
// The high-score table: one list of completion times per level, best first, and its file
// ("HGSC", one section per non-empty level, end code 4320).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Component.h"
#include "core/Errors.h"
#include "core/Streams.h"

namespace tessellon {

// An entry for a level the table does not have.
class EHighScoreError : public EVnError {
public:
  using EVnError::EVnError;
};

struct THighScoreData {
  std::string Name;
  std::int32_t Time = -1;  // seconds; -1 marks an empty place
  std::uint8_t Level = 0;

  friend bool operator==(const THighScoreData&, const THighScoreData&) = default;
};

// Level codes: 0 Easy, 1 Normal, 2 Hard, 3 Very Easy.
constexpr std::int32_t kHighScoreLevelCount = 4;
// "Easy", "Normal", "Hard", "Very Easy"; empty for any other code.
const char* HighScoreLevelName(std::int32_t Level);
// The file section of a level: 4321 + level code.
constexpr std::uint16_t HighScoreSectionCode(std::int32_t Level) { return static_cast<std::uint16_t>(4321 + Level); }

class THighScore : public TObject {
public:
  static constexpr std::uint16_t kEndCode = 4320;
  // IsHighScore looks at this many places.
  static constexpr std::int32_t kPlaces = 10;

  // Inserts before the first entry with a greater time or an empty time (so after equal times),
  // else appends; lists are never cut. An unknown level raises EHighScoreError.
  void Add(const THighScoreData& Entry);
  void ClearLevel(std::int32_t Level);
  // The entry at Position, or an empty one (name empty, Time -1) outside the list.
  THighScoreData Entry(std::int32_t Level, std::int32_t Position) const;
  std::int32_t Count(std::int32_t Level) const;
  // True with the first of the places 0..9 whose time is greater than Time or empty (places past
  // the list's end are empty); false with Position -1 when none of the ten qualifies.
  bool IsHighScore(std::int32_t Level, std::int32_t Time, std::int32_t& Position) const;

  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }

  // A high-score file larger than this is not read.
  static constexpr std::int64_t kMaxFileSize = 1 << 20;

  // Errors of creating, opening or writing the file propagate. Saving replaces the file in one
  // step (a temporary file renamed over it); loading refuses a file above kMaxFileSize.
  void SaveToFile(const std::string& FileName);
  void LoadFromFile(const std::string& FileName);
  // True when FileName exists and is not a high-score table (no "HGSC", not a plain file, too
  // large, unreadable): such a file is never written over. A missing or empty file is not foreign.
  static bool IsForeignFile(const std::string& FileName);
  // A null stream does nothing. Writing goes through the memory image of the file.
  void SaveToStream(TStream* Stream);
  // Appends the whole stream to the memory image and reads the image from its start (so an image
  // kept from an earlier save or load is what is read). Without "HGSC" nothing changes; a file
  // that ends inside a section raises EReadError with the lists read so far kept. Sections may
  // come in any order; a section code other than 4321 to 4324 is skipped by its size.
  void LoadFromStream(TStream* Stream);

  const TMemoryStream& Image() const { return FImage; }

private:
  std::vector<THighScoreData>* ListOf(std::int32_t Level);
  const std::vector<THighScoreData>* ListOf(std::int32_t Level) const;

  std::array<std::vector<THighScoreData>, kHighScoreLevelCount> FLists;
  TMemoryStream FImage;
  bool FModified = false;
};

}  // namespace tessellon
