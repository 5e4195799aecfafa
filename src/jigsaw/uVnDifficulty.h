#pragma once
// The piece-count bands of a game (its difficulty, 0-5): the items of the difficulty dialog, the
// range each item stores, the piece counts the grid fitting accepts in each band, and the band and
// high-score level that a project's or a picture's range of piece counts plays in; then the big
// choices the dialog offers after the bands.
#include <array>
#include <cstdint>
#include <limits>

#include "data/THighScore.h"

namespace tessellon {

// Piece counts from Min to Max, both included.
struct TPieceCountRange {
  std::int32_t Min;
  std::int32_t Max;
  friend constexpr bool operator==(const TPieceCountRange&, const TPieceCountRange&) = default;
};

inline constexpr std::int32_t kNoPieceMin = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kNoPieceLimit = std::numeric_limits<std::int32_t>::max();

// How a range given by a project or a picture (lo, hi) is compared with a band's range.
enum TRangeMatch : std::uint8_t {
  rmEqual,   // lo and hi are the range's ends
  rmInside,  // lo >= Min and hi <= Max
};

struct TRangeRule {
  TRangeMatch Match;
  TPieceCountRange Range;
  constexpr bool Matches(std::int32_t Lo, std::int32_t Hi) const {
    return Match == rmEqual ? Lo == Range.Min && Hi == Range.Max : Lo >= Range.Min && Hi <= Range.Max;
  }
};

struct TDifficultyBand {
  const char* Caption;       // the item of the difficulty dialog
  TPieceCountRange Chosen;   // what the dialog stores when the player picks the item
  TPieceCountRange Grid;     // the piece counts the grid fitting accepts
  TRangeRule ProjectRange;   // the project's PiecesMin..PiecesMax plays in this band
  TRangeRule PictureRange;   // a picture's own range plays in this band, and the dialog shows the item
};

// In the order of the bands; the rules are tried in this order and the first match wins.
inline constexpr std::array<TDifficultyBand, 6> kDifficultyBands{{
    // Caption            Chosen        Grid          ProjectRange           PictureRange
    {"< 25 pieces",       {0, 24},      {5, 25},      {rmInside, {0, 24}},     {rmEqual, {0, 24}}},
    {"25 - 50 pieces",    {25, 50},     {25, 50},     {rmInside, {25, 50}},    {rmEqual, {25, 50}}},
    {"50 -100 pieces",    {51, 100},    {50, 100},    {rmInside, {50, 100}},   {rmEqual, {51, 100}}},
    {"100 - 150 pieces",  {101, 150},   {100, 150},   {rmInside, {101, 150}},  {rmInside, {101, 150}}},
    {"150 - 200 pieces",  {151, 200},   {150, 200},   {rmInside, {151, 200}},  {rmInside, {151, 200}}},
    // The project ranges no band before takes.
    {"> 200 pieces",      {201, 65535}, {200, 65535}, {rmInside, {kNoPieceMin, kNoPieceLimit}},
                                                                               {rmInside, {201, kNoPieceLimit}}},
}};
inline constexpr int kDifficultyCount = static_cast<int>(kDifficultyBands.size());
static_assert(kDifficultyBands.back().ProjectRange.Matches(kNoPieceMin, kNoPieceLimit),
              "the last band takes every project range");

// The big puzzles offered after the bands: about Pieces pieces cut from the picture at its own
// size (never scaled up), each offered only when the picture is large enough for them (see
// BigChoicesFor). They are the player's choice, kept in our settings, never in a project; a big
// game has no high-score level.
struct TBigChoice {
  const char* Caption;
  std::int32_t Pieces;
};

inline constexpr std::array<TBigChoice, 4> kBigChoices{{
    {"About 1,000 pieces", 1000},
    {"About 2,000 pieces", 2000},
    {"About 5,000 pieces", 5000},
    {"About 10,000 pieces", 10000},
}};
inline constexpr int kBigChoiceCount = static_cast<int>(kBigChoices.size());
static_assert(
    [] {
      for (int i = 0; i < kBigChoiceCount; ++i)
        if (kBigChoices[i].Pieces <= kDifficultyBands.back().Chosen.Min ||
            (i > 0 && kBigChoices[i].Pieces <= kBigChoices[i - 1].Pieces))
          return false;
      return true;
    }(),
    "big choices grow and start above the bands");

// The big choice of a piece count, -1 when it is none.
constexpr int BigChoiceOfPieces(std::int32_t Pieces) {
  for (int i = 0; i < kBigChoiceCount; ++i)
    if (kBigChoices[i].Pieces == Pieces) return i;
  return -1;
}

// The band of the project-wide range PiecesMin..PiecesMax.
constexpr std::uint8_t DifficultyOfProjectRange(std::int32_t Lo, std::int32_t Hi) {
  std::uint8_t band = 0;
  while (band + 1 < kDifficultyCount && !kDifficultyBands[band].ProjectRange.Matches(Lo, Hi)) ++band;
  return band;
}

// The band of a picture's own range, which is also the dialog item shown for a range; 0 when none
// matches.
constexpr std::uint8_t DifficultyOfPictureRange(std::int32_t Lo, std::int32_t Hi) {
  for (std::uint8_t band = 0; band < kDifficultyCount; ++band)
    if (kDifficultyBands[band].PictureRange.Matches(Lo, Hi)) return band;
  return 0;
}

// The high-score level of a range of piece counts.
struct THighScoreBand {
  std::uint8_t Level;
  TPieceCountRange Range;  // lo >= Min and hi <= Max
};

// Tried in this order; a range no row takes is not eligible for a high score.
inline constexpr std::array<THighScoreBand, kHighScoreLevelCount> kHighScoreBands{{
    {3, {0, 24}},               // Very Easy
    {0, {25, 50}},              // Easy
    {1, {50, 100}},             // Normal
    {2, {101, kNoPieceLimit}},  // Hard
}};
static_assert(
    [] {
      for (std::int32_t level = 0; level < kHighScoreLevelCount; ++level) {
        int rows = 0;
        for (const THighScoreBand& b : kHighScoreBands) rows += b.Level == level;
        if (rows != 1) return false;
      }
      return true;
    }(),
    "one row for every high-score level");

// False when no level takes the range.
constexpr bool HighScoreLevelOfRange(std::int32_t Lo, std::int32_t Hi, std::uint8_t& Level) {
  for (const THighScoreBand& b : kHighScoreBands) {
    if (Lo >= b.Range.Min && Hi <= b.Range.Max) {
      Level = b.Level;
      return true;
    }
  }
  return false;
}

}  // namespace tessellon
