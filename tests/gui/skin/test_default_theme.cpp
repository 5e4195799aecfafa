// The built-in default theme: what it holds, that it stands in for missing names, and that the
// frames it makes have no holes.
#include <gtest/gtest.h>

#include "gui/uVnDefaultTheme.h"
#include "gui/uVnSkinEngine.h"
#include "SkinTestUtil.h"

using namespace tessellon;
using namespace skintest;

namespace {

TEST(DefaultTheme, HoldsTheSevenNamesInTheirRules) {
  TVnThemeBitmapCollection theme;
  AddDefaultThemeItems(theme);
  struct Expect {
    const char* Name;
    std::uint8_t Type;
    int Pieces;
  };
  // Each entry gives a theme name, the split type it must have and how many pieces that type
  // yields. Every piece must be non-empty.
  for (const Expect& e : {Expect{"window_top", 0, 3}, Expect{"window_bottom", 0, 3}, Expect{"window_left", 1, 3},
                          Expect{"window_right", 1, 3}, Expect{"window_background", 2, 1},
                          Expect{"window_buttons", 5, 25}, Expect{"button", 3, 13}}) {
    SCOPED_TRACE(e.Name);
    TVnThemeBitmapItem* item = theme.FindItem(e.Name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->SplitType, e.Type);
    ASSERT_EQ(item->PieceCount(), e.Pieces);
    for (int k = 0; k < e.Pieces; ++k) EXPECT_FALSE(item->Piece(k).Empty()) << "piece " << k;
  }
  // The caption bar holds the 19 x 19 close button at y = 4 with room to spare.
  EXPECT_EQ(theme.FindItem("window_top")->Piece(0).Height(), kDefaultCaptionHeight);
  // The caption height has to fit 4 pixels above the button, the button itself, and 4 pixels
  // below.
  EXPECT_GE(kDefaultCaptionHeight, 4 + kDefaultCaptionButtonSize + 4);
  for (int k = 0; k < 25; ++k) {
    EXPECT_EQ(theme.FindItem("window_buttons")->Piece(k).Width(), kDefaultCaptionButtonSize);
    EXPECT_EQ(theme.FindItem("window_buttons")->Piece(k).Height(), kDefaultCaptionButtonSize);
  }
  // Normal, hover and pressed close buttons differ.
  const TVnThemeBitmapItem& grid = *theme.FindItem("window_buttons");
  EXPECT_NE(grid.Piece(0), grid.Piece(2));
  EXPECT_NE(grid.Piece(2), grid.Piece(3));
}

TEST(DefaultTheme, ReadsBackFromItsThemeStream) {
  TVnThemeBitmapCollection theme;
  AddDefaultThemeItems(theme);
  TMemoryStream s;
  theme.SaveToStream(s);
  // Rewinds the stream so the load reads from the start of what was just saved.
  s.SetPosition(0);
  TVnThemeBitmapCollection read;
  read.LoadFromStream(s);
  ASSERT_EQ(read.Count(), theme.Count());
  for (int i = 0; i < theme.Count(); ++i) {
    SCOPED_TRACE(theme.Item(i).SkinName);
    EXPECT_EQ(read.Item(i).SkinName, theme.Item(i).SkinName);
    EXPECT_EQ(read.Item(i).Bitmap(), theme.Item(i).Bitmap());
    ASSERT_EQ(read.Item(i).PieceCount(), theme.Item(i).PieceCount());
    for (int k = 0; k < theme.Item(i).PieceCount(); ++k) EXPECT_EQ(read.Item(i).Piece(k), theme.Item(i).Piece(k));
  }
}

TEST(DefaultTheme, StandsInForNamesTheLoadedThemeLacks) {
  TVnGamesSkin skin;
  // A project theme with its own caption bar only.
  Record top;
  top.SplitType = 0;
  top.Image = EncodeBmp(Coordinates(30, 20, 9));
  top.SkinName = "WINDOW_TOP";
  // Split type 0 with Left 10, Right 10, Width 30 and Height 20. Tag 9 in every pixel marks pieces
  // cut from this picture.
  top.Geometry[0] = 10, top.Geometry[2] = 10, top.Geometry[4] = 30, top.Geometry[5] = 20;
  Load(skin.Theme(), ThemeStream({top}));

  // The lookup ignores letter case: "window_top" finds the item saved as "WINDOW_TOP".
  EXPECT_EQ(SourceTag(skin.GetPiece("window_top", 0).Pixel(0, 0)), 9);
  // A name missing from the loaded theme falls back to the default theme's piece. The test checks
  // the same address, not a copy.
  EXPECT_EQ(&skin.GetPiece("window_left", 0), &skin.DefaultTheme()->FindItem("window_left")->Piece(0));
  EXPECT_EQ(&skin.GetPiece("Button", 12), &skin.DefaultTheme()->FindItem("button")->Piece(12));
  EXPECT_TRUE(skin.GetPiece("no_such_name", 0).Empty());
  // "button" has 13 pieces (indices 0 to 12), so index 13 gives an empty bitmap.
  EXPECT_TRUE(skin.GetPiece("button", 13).Empty());
}

TEST(DefaultTheme, GlobalSkinDrawsWindowsAndButtonsWithoutAProjectTheme) {
  // SetGamesSkin returns the previous global skin, which is restored at the end.
  auto previous = SetGamesSkin(std::make_unique<TVnGamesSkin>());
  TVnGamesSkin& skin = GamesSkin();
  EXPECT_EQ(&skin, &GamesSkin());
  EXPECT_EQ(skin.Theme().Count(), 0);
  Bitmap32 target(320, 230);
  skin.DrawFrame(target, {10, 10, 310, 220}, "window");
  skin.DrawPiece(target, MakeRect(10 + 273, 14, 19, 19), "window_buttons", 0);
  skin.DrawFrame(target, MakeRect(40, 150, 64, 28), "@button");
  EXPECT_EQ(AlphaComponent(target.Pixel(150, 20)), 255);   // caption bar
  EXPECT_EQ(AlphaComponent(target.Pixel(150, 120)), 255);  // inside
  EXPECT_EQ(AlphaComponent(target.Pixel(72, 164)), 255);   // button face
  // The close button's centre, at (292, 23), must differ from a plain caption pixel at (270, 23).
  EXPECT_NE(target.Pixel(10 + 273 + 9, 14 + 9), target.Pixel(10 + 260, 14 + 9));  // close glyph on the bar
  // The target starts with all pixels 0, and this pixel lies outside every drawn rectangle.
  EXPECT_EQ(target.Pixel(5, 5), 0u);  // outside the frame
  SetGamesSkin(std::move(previous));
}

// Every pixel of the rectangle but the rounded corners is opaque: no run leaves a gap, whatever
// the size. Outside the rectangle nothing is drawn.
void ExpectSolidFrame(TVnGamesSkin& Skin, const std::string& Name, int W, int H, int Corner) {
  // A 2-pixel margin on every side shows any drawing outside the rectangle.
  Bitmap32 target(W + 4, H + 4);
  Skin.DrawFrame(target, {2, 2, 2 + W, 2 + H}, Name);
  for (int y = 0; y < H + 4; ++y)
    for (int x = 0; x < W + 4; ++x) {
      const bool inside = x >= 2 && y >= 2 && x < 2 + W && y < 2 + H;
      // cx and cy are distances to the nearest edge. With W = 40, x = 2 and x = 41 both give cx =
      // 0. Pixels where both are below Corner count as corners and are not checked.
      const int cx = std::min(x - 2, W + 1 - x), cy = std::min(y - 2, H + 1 - y);
      if (!inside) {
        ASSERT_EQ(target.Pixel(x, y), 0u) << Name << " " << W << "x" << H << " at " << x << "," << y;
      } else if (cx >= Corner || cy >= Corner) {
        ASSERT_EQ(AlphaComponent(target.Pixel(x, y)), 255) << Name << " " << W << "x" << H << " at " << x << "," << y;
      }
    }
}

TEST(DefaultTheme, FramesOfAnySizeHaveNoGaps) {
  TVnGamesSkin skin;
  // The list mixes odd and even sizes, so a rounding gap between runs would show.
  for (int w : {40, 41, 57, 64, 99, 250, 300})
    for (int h : {40, 47, 125, 210}) ExpectSolidFrame(skin, "window", w, h, 8);
  // Buttons are checked with a corner size of 5, windows with 8.
  for (int w : {20, 21, 33, 64, 101})
    for (int h : {15, 16, 22, 28, 29, 41, 59, 60}) ExpectSolidFrame(skin, "@button", w, h, 5);
}

}  // namespace
