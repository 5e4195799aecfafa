// Colour values and the built-in text rasteriser.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "core/SystemColors.h"
#include "core/TextRasteriser.h"

namespace tessellon {
namespace {

TEST(SystemColors, ColourValuesBecomeOpaquePixels) {
  struct Case {
    TColor Value;
    TColor32 Pixel;
  };
  const Case cases[] = {
      {clBlack, 0xFF000000u},
      {clRed, 0xFFFF0000u},           // 0x000000FF: red is the low byte
      {clBlue, 0xFF0000FFu},
      {0x00123456, 0xFF563412u},      // red and blue swap
      {0x02123456, 0xFF563412u},      // a non-system top byte is dropped
      {clBtnFace, 0xFFF0F0F0u},
      {clAppWorkSpace, 0xFFABABABu},
      {clWindow, 0xFFFFFFFFu},
      {clWindowText, 0xFF000000u},
      {clHighlight, 0xFF0078D7u},
      {clInfoBk, 0xFFFFFFE1u},
      {SystemColor(25), 0xFF000000u},  // unused index
      {SystemColor(31), 0xFF000000u},  // beyond the palette
      {static_cast<TColor>(0x800000FFu), 0xFF000000u},
      {static_cast<TColor>(0xFF00000Fu), 0xFFF0F0F0u},  // only the low byte picks the colour
  };
  // std::hex prints the input colour in hex on a failure.
  for (const Case& c : cases) EXPECT_EQ(ColorToColor32(c.Value), c.Pixel) << std::hex << c.Value;
}

TEST(SystemColors, PaletteIsLightAndConsistent) {
  // Indexes 0 to 30 are all valid. Each has the same RGB through both lookups and becomes a fully
  // opaque pixel.
  for (int i = 0; i <= 30; ++i) {
    EXPECT_EQ(ColorToRGB(SystemColor(i)), GetSysColor(i)) << i;
    EXPECT_EQ(AlphaComponent(ColorToColor32(SystemColor(i))), 255) << i;
  }
  // Indexes outside 0 to 30 give 0.
  EXPECT_EQ(GetSysColor(-1), 0u);
  EXPECT_EQ(GetSysColor(31), 0u);
  // Text on faces and windows must be readable: dark text on light backgrounds.
  auto luma = [](std::uint32_t bgr) { return (bgr & 0xFF) + ((bgr >> 8) & 0xFF) + ((bgr >> 16) & 0xFF); };
  EXPECT_GT(luma(ColorToRGB(clBtnFace)), luma(ColorToRGB(clBtnText)) + 400);
  EXPECT_GT(luma(ColorToRGB(clWindow)), luma(ColorToRGB(clWindowText)) + 400);
  EXPECT_GT(luma(ColorToRGB(clHighlightText)), luma(ColorToRGB(clHighlight)) + 200);
}

// The box around every pixel that differs from Background (empty when none does).
TRect Touched(const Bitmap32& B, TColor32 Background) {
  // The box starts inverted, so the first differing pixel sets all four sides. Right and Bottom
  // are exclusive, hence x + 1 and y + 1.
  TRect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      if (B.Pixel(x, y) != Background) {
        r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
      }
  // If Left is still INT_MAX, no pixel differed, and an empty rectangle is returned.
  return r.Left == INT_MAX ? TRect{} : r;
}

TVnFont MakeFont(int Height, TFontStyles Style, TColor32 Color = 0xFF000000u) {
  TVnFont f;
  f.Height = Height;
  f.Style = Style;
  f.Color = Color;
  return f;
}

TEST(TextRasteriser, FontHeightFromPointSize) {
  TVnFont f;
  // 8 pt at 96 dpi is 8 * 96 / 72 = 10.67, giving 11. 12 pt gives exactly 16.
  EXPECT_EQ(f.PixelHeight(), 11);  // 8 pt at 96 dpi
  f.Size = 12;
  EXPECT_EQ(f.PixelHeight(), 16);
  // A negative Height is taken by its magnitude, and zero size with zero height still gives 1 px.
  f.Height = -20;
  EXPECT_EQ(f.PixelHeight(), 20);
  f.Height = 0, f.Size = 0;
  EXPECT_EQ(f.PixelHeight(), 1);
  f.Height = INT_MIN;
  // INT_MIN has no positive counterpart, so the result saturates to INT_MAX.
  EXPECT_EQ(f.PixelHeight(), INT_MAX);
}

TEST(TextRasteriser, TextStaysInsideItsMeasuredBox) {
  TBitmapFontRasteriser r;
  // These texts cover descenders, a single glyph, blank text, high bytes and repeated glyphs.
  const std::string texts[] = {"Hello, World!", "gjpqy_|", "M", " ", "\x80\xff", "88:88:88"};
  const TFontStyles styles[] = {0, fsBold, fsUnderline, fsStrikeOut, fsBold | fsUnderline};
  for (int height : {9, 11, 18, 30}) {
    for (TFontStyles style : styles) {
      for (const std::string& text : texts) {
        const TVnFont font = MakeFont(height, style);
        Bitmap32 b(400, 100);
        b.Clear(0xFFFFFFFFu);
        r.TextOut(b, 20, 10, text, font);
        const TRect t = Touched(b, 0xFFFFFFFFu);
        const int w = r.TextWidth(text, font), h = r.TextHeight(text, font);
        // Every character, high bytes included, advances by the same width as "x".
        EXPECT_EQ(w, int(text.size()) * r.TextWidth("x", font));
        if (t.IsEmpty()) {
          // Only the blank text may leave the white bitmap untouched.
          EXPECT_EQ(text, " ");
          continue;
        }
        SCOPED_TRACE(text + " height " + std::to_string(height) + " style " + std::to_string(style));
        EXPECT_GE(t.Left, 20);
        EXPECT_GE(t.Top, 10);
        // Ink must stay inside the measured box that starts at the (20, 10) origin.
        EXPECT_LE(t.Right, 20 + w);
        EXPECT_LE(t.Bottom, 10 + h);
      }
    }
  }
}

TEST(TextRasteriser, WidthIsTheAdvanceSoPiecesJoinUp) {
  TBitmapFontRasteriser r;
  for (TFontStyles style : {TFontStyles(0), fsBold, fsItalic, TFontStyles(fsBold | fsUnderline)}) {
    const TVnFont font = MakeFont(20, style);
    Bitmap32 whole(300, 40), parts(300, 40);
    whole.Clear(0xFFFFFFFFu);
    parts.Clear(0xFFFFFFFFu);
    r.TextOut(whole, 5, 3, "Tile7", font);
    r.TextOut(parts, 5, 3, "Ti", font);
    // The second piece starts at the first piece's advance. Even with bold or italic, the joined
    // pieces must match the whole word pixel for pixel.
    r.TextOut(parts, 5 + r.TextWidth("Ti", font), 3, "le7", font);
    EXPECT_TRUE(whole == parts) << int(style);
    EXPECT_EQ(r.TextWidth("Tile7", font), r.TextWidth("Ti", font) + r.TextWidth("le7", font));
  }
  // The empty string has no width.
  EXPECT_EQ(r.TextWidth("", MakeFont(20, 0)), 0);
}

TEST(TextRasteriser, ScalesByWholePixelsWithoutAntiAliasing) {
  TBitmapFontRasteriser r;
  const TColor32 ink = 0xFF102030u;
  Bitmap32 small(40, 20), big(80, 40);
  small.Clear(0xFFFFFFFFu);
  big.Clear(0xFFFFFFFFu);
  r.TextOut(small, 0, 0, "A&g", MakeFont(9, 0, ink));
  r.TextOut(big, 0, 0, "A&g", MakeFont(18, 0, ink));
  // Doubling the height from 9 to 18 exactly doubles the width.
  EXPECT_EQ(r.TextWidth("A&g", MakeFont(18, 0)), 2 * r.TextWidth("A&g", MakeFont(9, 0)));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      const TColor32 p = big.Pixel(x, y);
      ASSERT_TRUE(p == ink || p == 0xFFFFFFFFu);
      // Each pixel of the 18 px text equals the pixel at half its coordinates in the 9 px text, so
      // every glyph pixel becomes a 2 x 2 block with no blended edges.
      ASSERT_EQ(p, small.Pixel(x / 2, y / 2)) << x << "," << y;
    }
}

TEST(TextRasteriser, TranslucentInkIsLaidOnceEvenWhereStrokesOverlap) {
  // Bold doubles columns and the underline crosses descenders: every touched pixel must still be
  // one blend of the ink over white, not two.
  TBitmapFontRasteriser r;
  Bitmap32 b(200, 40);
  b.Clear(0xFFFFFFFFu);
  r.TextOut(b, 2, 2, "gypj_W", MakeFont(18, fsBold | fsUnderline | fsItalic, 0x80000000u));
  TColor32 seen = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor32 p = b.Pixel(x, y);
      if (p == 0xFFFFFFFFu) continue;
      // The first non-white pixel becomes the reference colour for all the others.
      if (!seen) seen = p;
      ASSERT_EQ(p, seen) << x << "," << y;
    }
  EXPECT_NE(seen, 0u);
  // Ink of alpha 0x80 over white leaves red at about 255 - 128 = 127.
  EXPECT_NEAR(RedComponent(seen), 127, 1);
}

TEST(TextRasteriser, ClippedTextMatchesTheUnclippedPicture) {
  TBitmapFontRasteriser r;
  const TVnFont font = MakeFont(18, fsItalic | fsUnderline);
  Bitmap32 full(400, 80);
  full.Clear(0xFFFFFFFFu);
  r.TextOut(full, 100, 20, "Clip me, please", font);
  // Each offset cuts a 90 x 25 window out of the full picture.
  for (TPoint off : {TPoint{60, 10}, TPoint{150, 14}, TPoint{230, 25}, TPoint{95, 30}}) {
    // A window of the full picture: the same text drawn at the shifted origin.
    Bitmap32 part(90, 25);
    part.Clear(0xFFFFFFFFu);
    // Drawing at the origin minus the offset must give that window of the full picture exactly.
    r.TextOut(part, 100 - off.X, 20 - off.Y, "Clip me, please", font);
    for (int y = 0; y < part.Height(); ++y)
      for (int x = 0; x < part.Width(); ++x)
        ASSERT_EQ(part.Pixel(x, y), full.PixelS(x + off.X, y + off.Y)) << off.X << "," << off.Y;
  }
}

TEST(TextRasteriser, HugeFontsAndLongTextsStayCheap) {
  TBitmapFontRasteriser r;
  Bitmap32 b(64, 64);
  b.Clear(0xFFFFFFFFu);
  r.TextOut(b, 0, 0, "W", MakeFont(INT_MAX, fsBold));
  // A height of INT_MAX must not overflow. The top pixel of the cell stays white.
  EXPECT_EQ(b.Pixel(0, 0), 0xFFFFFFFFu);  // the top row of the cell is leading
  const std::string longText(1 << 20, 'x');
  // A text of 2^20 characters drawn at origins near both ends of the int range must not overflow.
  r.TextOut(b, INT_MIN / 2, 10, longText, MakeFont(11, 0));
  r.TextOut(b, INT_MAX - 5, 10, longText, MakeFont(11, 0));
  // The width saturates at INT_MAX instead of wrapping.
  EXPECT_EQ(r.TextWidth(longText, MakeFont(INT_MAX, 0)), INT_MAX);
  Bitmap32 empty;
  // Drawing into an empty bitmap only needs to return.
  r.TextOut(empty, 0, 0, "abc", MakeFont(11, 0));
}

TEST(TextRasteriser, AccessorInstallsAndRestores) {
  struct TFixed : ITextRasteriser {
    void TextOut(Bitmap32&, int, int, const std::string&, const TVnFont&) override {}
    // The fixed rasteriser gives 100 per character, so "ab" measures 200.
    int TextWidth(const std::string& T, const TVnFont&) override { return int(T.size()) * 100; }
    int TextHeight(const std::string&, const TVnFont&) override { return 7; }
  } fixed;
  // SetTextRasteriser returns the one installed before. None is installed here.
  EXPECT_EQ(SetTextRasteriser(&fixed), nullptr);
  EXPECT_EQ(TextRasteriser().TextWidth("ab", TVnFont{}), 200);
  EXPECT_EQ(SetTextRasteriser(nullptr), &fixed);
  // Installing nullptr hands back the fixed rasteriser, and TextRasteriser then returns a
  // TBitmapFontRasteriser.
  EXPECT_NE(dynamic_cast<TBitmapFontRasteriser*>(&TextRasteriser()), nullptr);
}

}  // namespace
}  // namespace tessellon
