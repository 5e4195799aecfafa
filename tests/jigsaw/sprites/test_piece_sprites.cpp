/*
 * Tests the per-piece sprite functions. MakePieceSprites packs a piece image into run-length
 * sprites for up to four quarter turns and builds a shadow per rotation. UnpackSprite and
 * EnsureSprite turn the shown sprite to give the other rotations. MakeShadow averages alpha over a
 * 5 x 5 window in a given grey, and FillPieceFromItem and KnobsOfItem take side values and knob
 * sizes from a collection's templates. PieceLike supplies images that mix alpha 0, partial and
 * full alpha, including fully transparent pixels that still carry colour bits.
 */
#include <gtest/gtest.h>

#include <random>

#include "SpriteFixture.h"
#include "jigsaw/uRLE.h"
#include "jigsaw/uVnJigsawSprites.h"

using namespace tessellon;
using namespace tessellon::spritetest;

namespace {

// A piece-like image: transparent margins, partly transparent rim, opaque inside, and a few
// fully transparent pixels that still carry colour bits.
Bitmap32 PieceLike(int W, int H, unsigned Seed) {
  std::mt19937 rng(Seed);
  Bitmap32 b(W, H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // A colour is drawn for every pixel, whichever branch uses it, so the pattern depends only
      // on size and seed.
      const std::uint32_t colour = rng() & 0xFFFFFFu;
      TColor32 p;
      // The two left columns and the top row are fully zero.
      if (x < 2 || y < 1) p = 0;
      else if (x == 2 || y == 1) p = (0x40u << 24) | colour;
      else if ((x + y) % 11 == 0) p = colour;  // alpha 0, colour bits set
      else p = 0xFF000000u | colour;
      b.SetPixel(x, y, p);
    }
  }
  return b;
}

}  // namespace

TEST(PieceSprites, FourQuarterTurnsPackedExactly) {
  const Bitmap32 image = PieceLike(13, 7, 1);
  TPiece piece;
  TSpriteOptions options;
  options.BlendOntoCleared = false;
  options.AllRotations = true;
  MakePieceSprites(piece, image, {}, options);
  EXPECT_EQ(piece.Width, 13);
  EXPECT_EQ(piece.Height, 7);
  // The shadow has one pixel per image pixel: 13 * 7 = 91.
  EXPECT_EQ(piece.ShadowPixels, 91);

  const Bitmap32 expected[4] = {image, image.Rotated90(), image.Rotated180(), image.Rotated270()};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    ASSERT_FALSE(piece.Sprites[k].empty());
    // Sprite sizes are whole 4-byte words.
    EXPECT_EQ(piece.SpriteSizes(k) % 4, 0);
    // Each sprite is exactly TRLE::Pack of the turned image's 13 * 7 * 4 bytes, with no header.
    EXPECT_EQ(piece.Sprites[k], TRLE::Pack(expected[k].Bits(), 13 * 7 * 4));
    const Bitmap32 unpacked = UnpackSprite(piece, k);
    EXPECT_EQ(unpacked.Width(), k % 2 ? 7 : 13);
    EXPECT_EQ(unpacked.Height(), k % 2 ? 13 : 7);
    EXPECT_TRUE(unpacked == expected[k]);
  }
  // Clockwise: a pixel at (x, y) of an image h high goes to (h - 1 - y, x).
  const Bitmap32 turned = UnpackSprite(piece, 1);
  // With h = 7, (3, 1) goes to (5, 3) and (12, 6) goes to (0, 12).
  for (const auto& [x, y] : {std::pair{3, 1}, std::pair{12, 6}, std::pair{5, 4}})
    EXPECT_EQ(turned.Pixel(7 - 1 - y, x), image.Pixel(x, y));
}

// By default only the shown rotation is made; the others come from it, exactly as if they had been
// made at once, whichever rotation the piece showed first.
TEST(PieceSprites, OtherRotationsAreTurnedFromTheShownOne) {
  const Bitmap32 image = PieceLike(13, 7, 4);
  const Bitmap32 expected[4] = {image, image.Rotated90(), image.Rotated180(), image.Rotated270()};
  TSpriteOptions options;
  options.BlendOntoCleared = false;
  for (int shown = 0; shown < 4; ++shown) {
    SCOPED_TRACE(shown);
    TPiece piece;
    piece.Rotation = static_cast<std::uint8_t>(shown);
    MakePieceSprites(piece, image, {}, options);
    // Only the rotation the piece shows gets a packed sprite, whichever it is.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(piece.Sprites[k].empty(), k != shown) << k;
    EXPECT_FALSE(piece.Shadows[shown].empty());
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(UnpackSprite(piece, k) == expected[k]) << k;
      // EnsureSprite fills the missing buffer, and what it packs must match a sprite made directly
      // for that rotation.
      ASSERT_TRUE(EnsureSprite(piece, k));
      EXPECT_EQ(piece.Sprites[k], TRLE::Pack(expected[k].Bits(), 13 * 7 * 4)) << k;
    }
  }
  TPiece bare;
  // With no sprites at all there is nothing to turn from: EnsureSprite fails and UnpackSprite is
  // empty.
  EXPECT_FALSE(EnsureSprite(bare, 2));
  EXPECT_TRUE(UnpackSprite(bare, 2).Empty());
}

TEST(PieceSprites, NoRotationMakesOneSpriteOnly) {
  TPiece piece;
  // MakePieceSprites must clear this stale buffer, not keep it.
  piece.Sprites[3] = {1, 2, 3, 4};  // left over from an earlier set-up
  TSpriteOptions options;
  options.NoRotation = true;
  MakePieceSprites(piece, PieceLike(9, 5, 2), {}, options);
  EXPECT_FALSE(piece.Sprites[0].empty());
  for (int k = 1; k < 4; ++k) EXPECT_TRUE(piece.Sprites[k].empty()) << k;
  EXPECT_FALSE(piece.Shadows[0].empty());
}

TEST(PieceSprites, BlendingOntoAClearedImageZeroesOnlyFullyTransparentPixels) {
  const Bitmap32 image = PieceLike(10, 6, 3);
  Bitmap32 cleaned = image;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x)
      if ((cleaned.Pixel(x, y) >> 24) == 0) cleaned.SetPixel(x, y, 0);
  ASSERT_FALSE(cleaned == image);  // the fixture has coloured transparent pixels

  TPiece blended, copied;
  TSpriteOptions options;
  // Default options blend onto a cleared image. The second piece turns this off and copies pixels
  // as they are.
  MakePieceSprites(blended, image, {}, options);
  options.BlendOntoCleared = false;
  MakePieceSprites(copied, image, {}, options);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const Bitmap32 turnedClean = k == 0 ? cleaned : k == 1 ? cleaned.Rotated90() : k == 2 ? cleaned.Rotated180() : cleaned.Rotated270();
    const Bitmap32 turnedImage = k == 0 ? image : k == 1 ? image.Rotated90() : k == 2 ? image.Rotated180() : image.Rotated270();
    // Blending zeroes only alpha-0 pixels, and the result is the same in every rotation.
    EXPECT_TRUE(UnpackSprite(blended, k) == turnedClean);
    EXPECT_TRUE(UnpackSprite(copied, k) == turnedImage);
  }
}

TEST(PieceSprites, ShadowIsTheFiveByFiveAverageOfTheAlphas) {
  // Three pixels of alpha 255, 200 and 60 (colour bits random) on an 8 x 6 image; every other
  // pixel has alpha 0. The expected alphas add up each pixel's window by hand.
  Bitmap32 image(8, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) image.SetPixel(x, y, 0x00ABCDEFu);
  image.SetPixel(1, 1, 0xFF123456u);
  image.SetPixel(4, 3, 0xC8FFFFFFu);
  image.SetPixel(7, 5, 0x3C000000u);
  // Each value is the alpha sum of the 5 x 5 window, clipped at the image border (pixels outside
  // count as 0), divided by 25 and truncated. For example, (0, 0) sees only the 255 at (1, 1): 255
  // / 25 = 10.
  const int expected[6][8] = {
      {10, 10, 10, 10, 0, 0, 0, 0},    //
      {10, 10, 18, 18, 8, 8, 8, 0},    // 255 + 200 = 455 -> 18
      {10, 10, 18, 18, 8, 8, 8, 0},    //
      {10, 10, 18, 18, 8, 10, 10, 2},  // 200 + 60 = 260 -> 10, 60 -> 2
      {0, 0, 8, 8, 8, 10, 10, 2},      //
      {0, 0, 8, 8, 8, 10, 10, 2},
  };
  // Grey 30 is 0x1E in each colour channel.
  const std::vector<TColor32> shadow = MakeShadow(image, 30);
  ASSERT_EQ(shadow.size(), 48u);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(shadow[static_cast<std::size_t>(y) * 8 + x], (TColor32(expected[y][x]) << 24) | 0x1E1E1Eu)
          << x << "," << y;

  // A fully opaque area reaches 255 only where the whole window lies inside it.
  Bitmap32 solid(7, 7);
  solid.Clear(0xFF000000u);
  // Grey 80 is 0x50.
  const std::vector<TColor32> s = MakeShadow(solid, 80);
  EXPECT_EQ(s[3 * 7 + 3], 0xFF505050u);
  // The corner window holds 3 x 3 opaque pixels: 9 * 255 / 25 = 91. At (0, 2) it holds 3 x 5: 15 *
  // 255 / 25 = 153.
  EXPECT_EQ(s[0], (TColor32(9 * 255 / 25) << 24) | 0x505050u);
  EXPECT_EQ(s[2 * 7 + 0], (TColor32(15 * 255 / 25) << 24) | 0x505050u);
}

TEST(PieceSprites, ShadowsForTheCurrentRotationOrAllWhenJoined) {
  const Bitmap32 image = PieceLike(11, 8, 4);
  struct Case {
    int rotation;
    bool joined;
    int edgeShade;
    TColor32 grey;
  };
  // The shade-to-grey pairs here are 0 to 30, 2 to 40, 4 to 50 and 10 to 80, which agree with
  // ShadowGrey below.
  for (const Case& c : {Case{0, false, 0, 0x1E1E1E}, Case{3, false, 10, 0x505050}, Case{1, true, 4, 0x323232},
                        Case{2, false, 2, 0x282828}}) {
    for (const bool all : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.rotation << (all ? " all rotations" : " shown rotation"));
      TPiece piece;
      piece.Rotation = static_cast<std::uint8_t>(c.rotation);
      piece.Joined = c.joined ? 1 : 0;
      TSpriteOptions options;
      options.EdgeShade = c.edgeShade;
      options.AllRotations = all;
      MakePieceSprites(piece, image, {}, options);
      for (int k = 0; k < 4; ++k) {
        // A joined piece has every shadow only when every rotation is made at once.
        const bool made = (all && c.joined) || k == c.rotation;
        ASSERT_EQ(piece.Shadows[k].empty(), !made) << k;
        if (!made) continue;
        const Bitmap32 sprite = UnpackSprite(piece, k);
        // Each shadow is MakeShadow of that rotation's sprite in the case's grey.
        EXPECT_EQ(piece.Shadows[k], MakeShadow(sprite, static_cast<std::uint8_t>(c.grey & 0xFF))) << k;
        EXPECT_EQ(piece.Shadows[k][0] & 0xFFFFFFu, c.grey);
        // A quarter turn swaps width and height but keeps their product, so every shadow has
        // ShadowPixels entries.
        EXPECT_EQ(static_cast<std::int32_t>(piece.Shadows[k].size()), piece.ShadowPixels);
      }
    }
  }
  EXPECT_EQ(ShadowGrey(10), 80);
  EXPECT_EQ(ShadowGrey(0), 30);
}

TEST(PieceSprites, KnobBytesAreTheTemplateExtents) {
  TVnJigsawPieceCollection c;
  LoadLibrary(c);
  c.Picture = Gradient(640, 480);
  c.SetDifficulty(2);
  c.FitPicture();
  c.BuildPieces();
  const int C = c.Columns();
  // An inner piece has templates on all four sides.
  const TVnPuzzlePieceItem& item = c.PieceItems[static_cast<std::size_t>(C) + 1];
  ASSERT_GE(item.TopTemplate, 0);
  ASSERT_GE(item.LeftTemplate, 0);
  TPiece piece;
  FillPieceFromItem(piece, c, item);
  // Top and bottom knobs take their template's height, left and right knobs its width.
  EXPECT_EQ(piece.TopKnob, c.Templates[item.TopTemplate].Height);
  EXPECT_EQ(piece.BottomKnob, c.Templates[item.BottomTemplate].Height);
  EXPECT_EQ(piece.RightKnob, c.Templates[item.RightTemplate].Width);
  EXPECT_EQ(piece.LeftKnob, c.Templates[item.LeftTemplate].Width);
  EXPECT_EQ(piece.TopSide, item.TopTemplate + 1);
  EXPECT_EQ(piece.Width, item.Image.Width());
  // The corner piece is flat on top and left.
  TPiece corner;
  // KnobsOfItem gives the knobs directly, so a corner piece gets zero knobs on its flat top and
  // left.
  MakePieceSprites(corner, c.PieceItems[0].Image, KnobsOfItem(c, c.PieceItems[0]), {});
  EXPECT_EQ(corner.TopKnob, 0);
  EXPECT_EQ(corner.LeftKnob, 0);
  EXPECT_EQ(corner.RightKnob, c.Templates[c.PieceItems[0].RightTemplate].Width);
}

TEST(PieceSprites, EmptyImageMakesEmptyBuffers) {
  TPiece piece;
  // An empty image leaves size and shadow count at zero, and no rotation unpacks to anything.
  MakePieceSprites(piece, Bitmap32(), {}, {});
  EXPECT_EQ(piece.Width, 0);
  EXPECT_EQ(piece.ShadowPixels, 0);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(UnpackSprite(piece, k).Empty());
}
