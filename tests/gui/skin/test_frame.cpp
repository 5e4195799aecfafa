// Frame assembly: where every run puts its pieces, with the exact tile arithmetic.
#include <gtest/gtest.h>

#include "gui/uVnSkinEngine.h"
#include "SkinTestUtil.h"

using namespace tessellon;
using namespace skintest;

namespace {

TVnThemeBitmapItem& AddItem(TVnGamesSkin& Skin, const std::string& Name, std::uint8_t Type, const Bitmap32& Image,
                            int L, int T, int R, int B, int Bd = 0) {
  TVnThemeBitmapItem& item = Skin.Theme().Add();
  item.SkinName = Name;
  item.SplitType = Type;
  item.MutableBitmap() = Image;
  item.Left = L, item.Top = T, item.Right = R, item.Bottom = B;
  item.Width = Image.Width(), item.Height = Image.Height(), item.Border = Bd;
  item.SplitBitmap();
  return item;
}

TEST(Frame, TopRunOf300WithCapsOf48And23AndA26WideMiddle) {
  TVnGamesSkin skin(false);
  AddItem(skin, "window_top", 0, Coordinates(97, 4), 48, 0, 23, 0);
  Bitmap32 target(300, 10);
  skin.DrawFrame(target, {0, 0, 300, 10}, "window");
  // 8 whole middle tiles from x = 48, a closing tile of 21 columns at 256, the right cap at 277.
  for (int x = 0; x < 300; ++x) {
    int expected;
    if (x < 48) expected = x;
    else if (x < 256) expected = 48 + (x - 48) % 26;
    else if (x < 277) expected = 48 + (x - 256);
    else expected = 74 + (x - 277);
    ASSERT_EQ(SourceX(target.Pixel(x, 2)), expected) << "x = " << x;
  }
  // Nothing else is there to draw.
  EXPECT_EQ(target.Pixel(150, 4), 0u);
}

TEST(Frame, SideAndBottomRunsOfAWindow) {
  TVnGamesSkin skin(false);
  AddItem(skin, "window_top", 0, Coordinates(24, 28, 1), 8, 0, 8, 0);
  AddItem(skin, "window_left", 1, Coordinates(5, 20, 2), 0, 4, 0, 8);
  AddItem(skin, "window_right", 1, Coordinates(6, 20, 3), 0, 4, 0, 8);
  AddItem(skin, "window_bottom", 0, Coordinates(20, 5, 4), 7, 0, 5, 0);
  Bitmap32 background(2, 2);
  background.SetPixel(0, 0, Color32(5, 0, 0));
  background.SetPixel(1, 0, Color32(5, 1, 0));
  background.SetPixel(0, 1, Color32(5, 0, 1));
  background.SetPixel(1, 1, Color32(5, 1, 1));
  AddItem(skin, "window_background", 2, background, 0, 0, 0, 0);

  Bitmap32 target(120, 90);
  const TRect r{10, 5, 110, 85};
  skin.DrawFrame(target, r, "window");
  auto at = [&](int x, int y) { return target.Pixel(x, y); };

  // Left run: from below the caption (y = 5 + 28) down to the bottom edge of the rectangle.
  EXPECT_EQ(SourceTag(at(10, 33)), 2);
  EXPECT_EQ(SourceY(at(10, 33)), 0);
  EXPECT_EQ(SourceY(at(10, 85 - 8)), 12);  // the last piece ends at the bottom
  EXPECT_EQ(SourceY(at(14, 84)), 19);
  // Right run: 6 wide, at the right edge.
  EXPECT_EQ(SourceTag(at(104, 50)), 3);
  EXPECT_EQ(SourceX(at(104, 50)), 0);
  EXPECT_EQ(SourceTag(at(103, 50)), 5);  // the centre ends at RR - w(6)
  // Bottom run starts after the left run's width and stops one right cap before the right edge:
  // the right cap lies at RR - 2 * 5.
  EXPECT_EQ(SourceTag(at(15, 80)), 4);
  EXPECT_EQ(SourceX(at(15, 80)), 0);
  EXPECT_EQ(SourceTag(at(100, 80)), 4);
  EXPECT_EQ(SourceX(at(100, 80)), 15);
  EXPECT_EQ(SourceX(at(22, 80)), 7);   // the first middle tile
  EXPECT_EQ(SourceX(at(99, 80)), 12);  // the last tile, cut at RR - 10
  EXPECT_EQ(SourceTag(at(105, 80)), 3);  // the right run covers the end of the bottom run
  // Centre: the 2 x 2 background stretched into (15, 33, 104, 80).
  EXPECT_EQ(at(15, 33), background.Pixel(0, 0));
  EXPECT_EQ(at(103, 33), background.Pixel(1, 0));
  EXPECT_EQ(at(15, 79), background.Pixel(0, 1));
  EXPECT_EQ(at(103, 79), background.Pixel(1, 1));
  EXPECT_EQ(SourceTag(at(15, 32)), 1);  // the caption above it
}

// A half-transparent thirteen-piece frame shows how often each pixel was drawn.
TEST(Frame, Button64x28LeftRunHasNoMiddleTile) {
  TVnGamesSkin skin(false);
  Bitmap32 image(20, 22);
  image.Clear(Color32(200, 0, 0, 128));
  AddItem(skin, "button", 3, image, 0, 0, 0, 0, 5);
  Bitmap32 target(64, 28);
  skin.DrawFrame(target, {0, 0, 64, 28}, "@button");
  ASSERT_EQ(skin.PieceSlots[3]->Height(), 12);
  const std::uint8_t once = AlphaComponent(target.Pixel(0, 0));
  ASSERT_GT(once, 0);
  for (int x : {0, 4, 59, 63}) {
    for (int y = 5; y < 11; ++y) EXPECT_EQ(AlphaComponent(target.Pixel(x, y)), once) << x << "," << y;  // piece 3
    for (int y = 11; y < 17; ++y) EXPECT_GT(AlphaComponent(target.Pixel(x, y)), once) << x << "," << y;  // 3 and 5
    for (int y = 17; y < 23; ++y) EXPECT_EQ(AlphaComponent(target.Pixel(x, y)), once) << x << "," << y;  // piece 5
  }
  // Top and bottom runs meet without overlap; the centre is stretched once.
  for (int x = 0; x < 64; ++x) {
    EXPECT_EQ(AlphaComponent(target.Pixel(x, 2)), once) << x;
    EXPECT_EQ(AlphaComponent(target.Pixel(x, 25)), once) << x;
  }
  EXPECT_EQ(AlphaComponent(target.Pixel(30, 14)), once);
}

TEST(Frame, NamesWithoutItemsDrawNothing) {
  TVnGamesSkin skin(false);
  TMemoryStream empty(Bytes{0, 0});
  skin.Theme().LoadFromStream(empty);
  Bitmap32 target(100, 80);
  target.Clear(0xFF123456);
  const Bitmap32 before = target;
  skin.DrawFrame(target, {0, 0, 100, 80}, "window");
  skin.DrawFrame(target, {0, 0, 64, 28}, "@button");
  skin.DrawPiece(target, {0, 0, 19, 19}, "window_buttons", 0);
  EXPECT_EQ(target, before);
  EXPECT_TRUE(skin.GetPiece("window_top", 0).Empty());
}

TEST(Frame, DrawPieceStretchesNearestNeighbour) {
  TVnGamesSkin skin(false);
  AddItem(skin, "grid", 2, Coordinates(2, 1), 0, 0, 0, 0);
  Bitmap32 target(10, 10);
  skin.DrawPiece(target, {2, 2, 6, 4}, "GRID", 0);
  EXPECT_EQ(skin.PieceSlots[0], &skin.GetPiece("grid", 0));
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 6; ++x) EXPECT_EQ(SourceX(target.Pixel(x, y)), (x - 2) / 2);
  EXPECT_EQ(target.Pixel(6, 2), 0u);
  EXPECT_EQ(target.Pixel(1, 2), 0u);
  // An index beyond the pieces draws nothing.
  Bitmap32 other(10, 10);
  skin.DrawPiece(other, {0, 0, 10, 10}, "grid", 1);
  EXPECT_EQ(other, Bitmap32(10, 10));
}

TEST(Frame, HugeRectanglesCostOnlyTheVisibleTiles) {
  // A one-pixel middle piece on a rectangle a billion pixels wide must not loop a billion times.
  TVnGamesSkin skin(false);
  AddItem(skin, "window_top", 0, Coordinates(3, 3), 1, 0, 1, 0);
  AddItem(skin, "window_left", 1, Coordinates(3, 3), 0, 1, 0, 1);
  AddItem(skin, "window_right", 1, Coordinates(3, 3), 0, 1, 0, 1);
  AddItem(skin, "window_bottom", 0, Coordinates(3, 3), 1, 0, 1, 0);
  Bitmap32 target(50, 50);
  skin.DrawFrame(target, {-1000000000, -1000000000, 1000000000, 1000000000}, "window");
  skin.DrawFrame(target, {-1000000000, 10, 1000000000, 40}, "window");
  // The middle column of the top image fills the visible part of the top run.
  for (int x = 0; x < 50; ++x) EXPECT_EQ(SourceX(target.Pixel(x, 10)), 1) << x;
}

}  // namespace
