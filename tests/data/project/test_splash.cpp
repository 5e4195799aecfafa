// The splash image holder: empty until given a picture, a bitmap kept JPEG-compressed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/ImageCodecs.h"
#include "data/uExecData.h"
#include "data/usplashscreen.h"

using namespace tessellon;

namespace {

// Builds a repeatable test picture with red at x*4, green at y*4 and blue fixed at 128. At 48 by
// 32 the channels peak at 188 and 124, so the uint8_t casts never wrap.
Bitmap32 Gradient(int W, int H) {
  Bitmap32 b(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b.SetPixel(x, y, Color32(std::uint8_t(x * 4), std::uint8_t(y * 4), 128));
  return b;
}

TEST(Splash, HoldsABitmapAsJpegAndGivesItBack) {
  TSplash splash;
  EXPECT_TRUE(splash.Empty());
  Bitmap32 untouched = Gradient(3, 3);
  splash.AssignTo(untouched);  // empty: nothing happens
  EXPECT_EQ(untouched, Gradient(3, 3));

  const Bitmap32 picture = Gradient(48, 32);
  splash.Assign(picture);
  EXPECT_FALSE(splash.Empty());
  // Data holds the stored bytes themselves, so sniffing their format shows the bitmap was encoded
  // on Assign rather than kept raw.
  EXPECT_EQ(DetectImageFormat(splash.Data().Memory(), splash.Data().Bytes().size()), TImageFormat::ifJpeg);
  Bitmap32 back;
  splash.AssignTo(back);
  ASSERT_EQ(back.Width(), 48);
  ASSERT_EQ(back.Height(), 32);
  // Compressed, so close rather than equal.
  for (int y = 0; y < 32; y += 7)
    for (int x = 0; x < 48; x += 7)
      EXPECT_NEAR(RedComponent(back.Pixel(x, y)), RedComponent(picture.Pixel(x, y)), 12) << x << "," << y;

  // Handing out a JPEG gives the stored bytes unchanged, with no decode and re-encode, which is
  // why equality here is exact.
  TJpegImage jpeg;
  splash.AssignTo(jpeg);
  EXPECT_EQ(jpeg.Data.Bytes(), splash.Data().Bytes());
}

TEST(Splash, AnEmptyJpegOrBitmapLeavesItEmpty) {
  TSplash splash;
  splash.Assign(Gradient(8, 8));
  // Assigning something empty clears the holder rather than keeping the earlier picture, and both
  // a default JPEG and a default bitmap do so.
  splash.Assign(TJpegImage{});
  EXPECT_TRUE(splash.Empty());
  splash.Assign(Gradient(8, 8));
  splash.Assign(Bitmap32());
  EXPECT_TRUE(splash.Empty());
  // The project has one, empty.
  TJigsawProject2 project;
  EXPECT_TRUE(project.Splash().Empty());
}

}  // namespace
