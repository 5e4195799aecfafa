// The piece-count bands: which band and which high-score level a range of piece counts plays in.
// The expected values are written out here, not taken from the table, so a slip in it shows.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>

#include "jigsaw/uVnDifficulty.h"
#include "jigsaw/uVnJigsawCreator.h"

using namespace tessellon;

namespace {

struct TRangeCase {
  std::int32_t Lo, Hi;
  int Expected;  // a band, or a high-score level with -1 for none
};

std::string Show(const TRangeCase& C) { return std::to_string(C.Lo) + ".." + std::to_string(C.Hi); }

}  // namespace

TEST(Difficulty, DialogItemsAndWhatEachStores) {
  const std::pair<const char*, TPieceCountRange> items[] = {
      {"< 25 pieces", {0, 24}},       {"25 - 50 pieces", {25, 50}},     {"50 -100 pieces", {51, 100}},
      {"100 - 150 pieces", {101, 150}}, {"150 - 200 pieces", {151, 200}}, {"> 200 pieces", {201, 65535}}};
  ASSERT_EQ(kDifficultyBands.size(), std::size(items));
  for (std::size_t band = 0; band < std::size(items); ++band) {
    EXPECT_STREQ(kDifficultyBands[band].Caption, items[band].first) << band;
    EXPECT_EQ(kDifficultyBands[band].Chosen, items[band].second) << band;
    // A chosen range plays in its own band, whether the project or the picture holds it.
    EXPECT_EQ(DifficultyOfPictureRange(items[band].second.Min, items[band].second.Max), band);
    EXPECT_EQ(DifficultyOfProjectRange(items[band].second.Min, items[band].second.Max), band);
  }
}

TEST(Difficulty, GridFittingAcceptsTheBandsPieceCounts) {
  const std::pair<std::int32_t, std::int32_t> grid[] = {{5, 25},    {25, 50},   {50, 100},
                                                        {100, 150}, {150, 200}, {200, 65535}};
  for (int band = 0; band < kDifficultyCount; ++band) EXPECT_EQ(DifficultyRange(band), grid[band]) << band;
  for (const int outside : {-1, kDifficultyCount, 255}) EXPECT_EQ(DifficultyRange(outside), std::make_pair(0, 0));
}

TEST(Difficulty, BandOfTheProjectRange) {
  // Bounds, not exact ranges; whatever no band takes plays in the last one.
  const TRangeCase cases[] = {
      {0, 24, 0},    {3, 10, 0},    {25, 50, 1},   {30, 40, 1},     {50, 100, 2},  {51, 100, 2},
      {101, 150, 3}, {151, 200, 4}, {160, 170, 4}, {201, 65535, 5}, {0, 25, 5},    {-1, 24, 5},
      {100, 150, 5}, {150, 200, 5}, {25, 100, 5},  {-1, -1, 5},     {INT_MIN, INT_MAX, 5},
  };
  for (const TRangeCase& c : cases) EXPECT_EQ(DifficultyOfProjectRange(c.Lo, c.Hi), c.Expected) << Show(c);
}

TEST(Difficulty, BandOfAPictureRangeAndTheDialogItemItShows) {
  // The three small bands take their exact range only; none matching gives band 0.
  const TRangeCase cases[] = {
      {0, 24, 0},    {25, 50, 1},     {51, 100, 2},   {101, 150, 3}, {120, 130, 3},
      {151, 200, 4}, {201, 65535, 5}, {300, 400, 5},  {201, INT_MAX, 5},
      {50, 100, 0},  {0, 50, 0},      {3, 10, 0},     {100, 150, 0}, {150, 200, 0},
      {25, 24, 0},   {-1, -1, 0},
      {201, 10, 3},  // tried in order: hi <= 150 comes before lo > 200
  };
  for (const TRangeCase& c : cases) EXPECT_EQ(DifficultyOfPictureRange(c.Lo, c.Hi), c.Expected) << Show(c);
}

TEST(Difficulty, HighScoreLevelOfARange) {
  // 3 Very Easy, 0 Easy, 1 Normal, 2 Hard; -1: not eligible.
  const TRangeCase cases[] = {
      {0, 24, 3},   {5, 10, 3},    {25, 50, 0},    {50, 100, 1}, {51, 100, 1},   {101, 150, 2},
      {101, 65535, 2}, {300, 200, 2}, {-1, 24, -1},  {-1, -1, -1}, {24, 50, -1},  {0, 50, -1},
      {25, 100, -1}, {100, 150, -1},
  };
  for (const TRangeCase& c : cases) {
    std::uint8_t level = 99;
    const bool eligible = HighScoreLevelOfRange(c.Lo, c.Hi, level);
    EXPECT_EQ(eligible ? level : -1, c.Expected) << Show(c);
    if (!eligible) {
      EXPECT_EQ(level, 99) << "left alone";
    }
  }
}
