// Split rules: which pieces an image is cut into, their sizes, and which pixels they show.
#include <gtest/gtest.h>

#include "gui/uVnThemeBitmap.h"
#include "SkinTestUtil.h"

using namespace tessellon;
using namespace skintest;

namespace {

TVnThemeBitmapItem& MakeItem(TVnThemeBitmapCollection& Theme, std::uint8_t Type, const Bitmap32& Image, int L,
                             int T, int R, int B, int W, int H, int Bd = 0) {
  TVnThemeBitmapItem& item = Theme.Add();
  item.SplitType = Type;
  item.MutableBitmap() = Image;
  item.Left = L, item.Top = T, item.Right = R, item.Bottom = B, item.Width = W, item.Height = H, item.Border = Bd;
  item.SplitBitmap();
  return item;
}

// Every pixel of Piece comes from Image at (Piece x + DX, Piece y + DY).
void ExpectCopyOf(const Bitmap32& Piece, int DX, int DY, const char* What) {
  for (int y = 0; y < Piece.Height(); ++y)
    for (int x = 0; x < Piece.Width(); ++x) {
      const TColor32 c = Piece.Pixel(x, y);
      ASSERT_EQ(SourceX(c), x + DX) << What << " at " << x << "," << y;
      ASSERT_EQ(SourceY(c), y + DY) << What << " at " << x << "," << y;
    }
}

struct SizeCase {
  const char* Name;
  std::uint8_t Type;
  int ImageW, ImageH, L, T, R, B, W, H, Bd;
  std::vector<std::pair<int, int>> Sizes;  // every piece, in order
};

class SplitSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SplitSizes, PieceCountAndSizes) {
  const SizeCase& c = GetParam();
  TVnThemeBitmapCollection theme;
  TVnThemeBitmapItem& item =
      MakeItem(theme, c.Type, Coordinates(c.ImageW, c.ImageH), c.L, c.T, c.R, c.B, c.W, c.H, c.Bd);
  ASSERT_EQ(item.PieceCount(), int(c.Sizes.size()));
  for (int i = 0; i < item.PieceCount(); ++i) {
    EXPECT_EQ(item.Piece(i).Width(), c.Sizes[std::size_t(i)].first) << "piece " << i;
    EXPECT_EQ(item.Piece(i).Height(), c.Sizes[std::size_t(i)].second) << "piece " << i;
    // Pieces blend, except the whole-image copy, which keeps the image's own (opaque) mode.
    EXPECT_EQ(item.Piece(i).DrawMode, c.Type == 2 ? TDrawMode::dmOpaque : TDrawMode::dmBlend) << "piece " << i;
  }
}

const std::vector<std::pair<int, int>> k13 = {{5, 5},  {10, 5}, {5, 5},  {5, 12}, {5, 12}, {5, 12}, {5, 12},
                                             {5, 12}, {5, 12}, {5, 5}, {10, 5}, {5, 5},  {10, 12}};

INSTANTIATE_TEST_SUITE_P(
    Rules, SplitSizes,
    ::testing::Values(
        SizeCase{"HorizontalCaps", 0, 97, 30, 48, 0, 23, 0, 97, 30, 0, {{48, 30}, {26, 30}, {23, 30}}},
        SizeCase{"HorizontalMargins", 0, 20, 10, 3, 2, 4, 1, 20, 10, 0, {{3, 7}, {13, 7}, {4, 7}}},
        // No left cap: piece 0 is still made, empty; the middle starts at column 0.
        SizeCase{"HorizontalNoLeft", 0, 20, 10, 0, 0, 4, 0, 20, 10, 0, {{0, 0}, {16, 10}, {4, 10}}},
        SizeCase{"HorizontalNoCaps", 0, 20, 10, 0, 0, 0, 0, 20, 10, 0, {{0, 0}, {0, 0}, {0, 0}}},
        SizeCase{"Vertical", 1, 5, 20, 0, 4, 0, 8, 5, 20, 0, {{5, 4}, {5, 8}, {5, 8}}},
        SizeCase{"VerticalSqueezed", 1, 8, 20, 2, 4, 0, 8, 6, 20, 0, {{4, 4}, {4, 8}, {4, 8}}},
        SizeCase{"Whole", 2, 7, 3, 0, 0, 0, 0, 0, 0, 0, {{7, 3}}},
        SizeCase{"Frame", 3, 20, 22, 0, 0, 0, 0, 20, 22, 5, k13},
        // Without a usable cell there are thirteen empty pieces.
        SizeCase{"FrameNoCell", 3, 20, 22, 0, 0, 0, 0, 0, 22, 5, std::vector<std::pair<int, int>>(13, {0, 0})},
        SizeCase{"UnknownType", 9, 20, 22, 0, 0, 0, 0, 20, 22, 5, {}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Split, HorizontalPiecesShowTheirColumns) {
  TVnThemeBitmapCollection theme;
  const TVnThemeBitmapItem& item = MakeItem(theme, 0, Coordinates(20, 10), 3, 2, 4, 1, 20, 10);
  ExpectCopyOf(item.Piece(0), 0, 2, "left");
  ExpectCopyOf(item.Piece(1), 3, 2, "middle");
  ExpectCopyOf(item.Piece(2), 16, 2, "right");
}

TEST(Split, HorizontalWithoutLeftCapStartsTheMiddleAtColumnZero) {
  TVnThemeBitmapCollection theme;
  const TVnThemeBitmapItem& item = MakeItem(theme, 0, Coordinates(20, 10), 0, 0, 4, 0, 20, 10);
  EXPECT_TRUE(item.Piece(0).Empty());
  ExpectCopyOf(item.Piece(1), 0, 0, "middle");
}

TEST(Split, HorizontalGroupsRepeatTheSameCopies) {
  TVnThemeBitmapCollection theme;
  TVnThemeBitmapItem& item = theme.Add();
  item.MutableBitmap() = Coordinates(20, 10);
  item.Left = 3, item.Right = 4, item.Width = 20, item.Height = 10, item.SplitCount = 2;
  item.SplitBitmap();
  ASSERT_EQ(item.PieceCount(), 6);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(item.Piece(k), item.Piece(k + 3));
}

TEST(Split, VerticalSqueezesTheStripIntoWidthMinusLeft) {
  TVnThemeBitmapCollection theme;
  TVnThemeBitmapItem& item = theme.Add();
  item.MutableBitmap() = Coordinates(8, 20);
  item.SplitType = 1, item.Left = 2, item.Top = 4, item.Bottom = 8, item.Width = 6, item.Height = 20;
  item.SplitCount = 2;
  item.SplitBitmap();
  ASSERT_EQ(item.PieceCount(), 6);
  // Six source columns from column 2 shown in four: nearest neighbour of each pixel's centre.
  const int expectedX[4] = {2, 4, 5, 7};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(SourceX(item.Piece(0).Pixel(x, 0)), expectedX[x]);
    EXPECT_EQ(SourceY(item.Piece(1).Pixel(x, 0)), 4);
    EXPECT_EQ(SourceY(item.Piece(2).Pixel(x, 7)), 19);
  }
  // Only the first group is filled.
  for (int k = 3; k < 6; ++k) EXPECT_TRUE(item.Piece(k).Empty());
}

TEST(Split, WholeImageKeepsItsOwnDrawMode) {
  TVnThemeBitmapCollection theme;
  const TVnThemeBitmapItem& item = MakeItem(theme, 2, Coordinates(7, 3), 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(item.Piece(0), item.Bitmap());
  EXPECT_EQ(item.Piece(0).DrawMode, TDrawMode::dmOpaque);
}

TEST(Split, FramePiecesComeFromTheirCellRectangles) {
  TVnThemeBitmapCollection theme;
  const TVnThemeBitmapItem& item = MakeItem(theme, 3, Coordinates(20, 22), 0, 0, 0, 0, 20, 22, 5);
  const int origin[13][2] = {{0, 0},  {5, 0},  {15, 0}, {0, 5},  {0, 5},  {0, 5},  {15, 5},
                             {15, 5}, {15, 5}, {0, 17}, {5, 17}, {15, 17}, {5, 5}};
  for (int k = 0; k < 13; ++k) ExpectCopyOf(item.Piece(k), origin[k][0], origin[k][1], "frame piece");
}

TEST(Split, FrameGroupsTakeSuccessiveCellsAndKeyTheTransparentColour) {
  // Two 10 x 10 cells side by side; the second cell's tag tells its pixels apart.
  Bitmap32 image(20, 10);
  image.Draw(0, 0, Coordinates(10, 10, 1));
  image.Draw(10, 0, Coordinates(10, 10, 2));
  image.SetPixel(12, 12 - 10, Color32(0x30, 0x20, 0x10));  // the colour keyed out below
  TVnThemeBitmapCollection theme;
  TVnThemeBitmapItem& item = theme.Add();
  item.MutableBitmap() = image;
  item.SplitType = 3, item.Width = 10, item.Height = 10, item.Border = 3, item.SplitCount = 2;
  item.TransparentColor = 0x00102030;  // Windows order: 0x00BBGGRR
  item.SplitBitmap();
  ASSERT_EQ(item.PieceCount(), 26);
  EXPECT_EQ(SourceTag(item.Piece(12).Pixel(0, 0)), 1);
  EXPECT_EQ(SourceTag(item.Piece(13 + 12).Pixel(0, 0)), 2);
  // (12, 2) of the image is (2, 2) of cell 1: piece 13 + 0, the top-left corner.
  EXPECT_EQ(item.Piece(13).Pixel(2, 2), 0u);
  EXPECT_NE(item.Piece(13).Pixel(1, 1), 0u);
}

TEST(Split, GridOf25Cells) {
  // 109 x 106 with 19 x 20 cells: 5 columns and 5 rows; the rest of the image is ignored.
  TVnThemeBitmapCollection theme;
  const TVnThemeBitmapItem& item = MakeItem(theme, 5, Coordinates(109, 106), 0, 0, 0, 0, 19, 20);
  ASSERT_EQ(item.PieceCount(), 25);
  for (int k = 0; k < 25; ++k) {
    ASSERT_EQ(item.Piece(k).Width(), 19);
    ASSERT_EQ(item.Piece(k).Height(), 20);
    ExpectCopyOf(item.Piece(k), (k % 5) * 19, (k / 5) * 20, "cell");
  }
}

TEST(Split, GridStopsAtItsPieceCount) {
  // 5 x 5 cells in the image, but type 4 has 13 pieces: the first 13 cells, row by row.
  TVnThemeBitmapCollection theme;
  const TVnThemeBitmapItem& item = MakeItem(theme, 4, Coordinates(50, 50), 0, 0, 0, 0, 10, 10);
  ASSERT_EQ(item.PieceCount(), 13);
  ExpectCopyOf(item.Piece(12), 20, 20, "cell 12");
  // Fewer cells than pieces: the rest stay empty.
  const TVnThemeBitmapItem& small = MakeItem(theme, 5, Coordinates(30, 10), 0, 0, 0, 0, 10, 10);
  ASSERT_EQ(small.PieceCount(), 25);
  EXPECT_FALSE(small.Piece(2).Empty());
  EXPECT_TRUE(small.Piece(3).Empty());
}

TEST(Split, GeometryLargerThanTheImageIsRefused) {
  // A few header words must not be able to ask for a huge piece.
  struct Case {
    std::uint8_t Type;
    int L, T, W, H, Bd;
  };
  const Case cases[] = {{0, 1, 0, 16000, 10, 0}, {0, 16000, 0, 20, 10, 0}, {1, 0, 2, 30, 10, 0},
                        {3, 0, 0, 16000, 16000, 5}, {3, 0, 0, 20, 11, 2}};
  for (const Case& c : cases) {
    TVnThemeBitmapCollection theme;
    TVnThemeBitmapItem& item = theme.Add();
    item.MutableBitmap() = Coordinates(20, 10);
    item.SplitType = c.Type, item.Left = c.L, item.Top = c.T, item.Width = c.W, item.Height = c.H;
    item.Border = c.Bd;
    EXPECT_THROW(item.SplitBitmap(), EImageError) << int(c.Type) << " " << c.W << "x" << c.H;
  }
}

}  // namespace
