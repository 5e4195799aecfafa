// The animated image: frame stepping over items of different durations, and the four ways the
// frame fills the picture.
#include <gtest/gtest.h>

#include "support/GuiTestSupport.h"
#include "core/SystemColors.h"
#include "gui/uVnGUIAnimatedImage.h"
#include "gui/uVnGUIWorkspace.h"

using namespace tessellon;
using namespace tessellon::guitest;

namespace {

// A W x H opaque bitmap whose every pixel is different (so misplaced pixels show).
Bitmap32 Pattern(int W, int H, std::uint8_t Blue = 50) {
  Bitmap32 b(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b.SetPixel(x, y, Color32(std::uint8_t(x * 7 + 1), std::uint8_t(y * 5 + 2), Blue));
  return b;
}

TVnCustomBitmapItem& AddFrame(TVnGUIAnimatedImage& Image, const Bitmap32& B, int X, int Y, int Duration) {
  TVnCustomBitmapItem& item = Image.Frames().Items().Add();
  item.SetBitmap(B);
  item.X = X;
  item.Y = Y;
  item.Duration = Duration;
  return item;
}

struct TAnimatedFixture : ::testing::Test {
  TEngineScope Scope{200, 150};
  TVnGUIPtr<TVnGUIWorkspace> Root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  TVnGUIAnimatedImage* Image = TVnGUIObject::Create<TVnGUIAnimatedImage>(*Root);

  // One frame of W x H showing Pattern(W, H).
  Bitmap32 SingleFrame(int W, int H) {
    Bitmap32 p = Pattern(W, H);
    Image->Frames().SetImageSize(W, H);
    AddFrame(*Image, p, 0, 0, 100);
    Image->NextFrame();
    return p;
  }
};

}  // namespace

TEST_F(TAnimatedFixture, NewImageState) {
  EXPECT_EQ(Image->FrameCounter(), 0);
  EXPECT_EQ(Image->FrameBitmap().Resampler, TResampler::rsLanczos);
  EXPECT_EQ(Image->CurrentFrame(), nullptr);
  EXPECT_FALSE(Image->AcceptsMouse());
  Image->NextFrame();  // no frames: nothing
  EXPECT_EQ(Image->FrameCounter(), 0);
}

TEST_F(TAnimatedFixture, SteppingThroughItemsOfDifferentDurations) {
  Image->Frames().SetImageSize(4, 3);
  Image->Frames().SetBackgroundColor(clRed);
  Bitmap32 a(2, 1), b(1, 1), c(1, 1);
  a.Clear(0xFF0000FFu);
  b.Clear(0xFF00FF00u);
  c.Clear(0xFFFFFF00u);
  TVnCustomBitmapItem& ia = AddFrame(*Image, a, 0, 0, 2);
  TVnCustomBitmapItem& ib = AddFrame(*Image, b, 3, 2, 1);
  TVnCustomBitmapItem& ic = AddFrame(*Image, c, 1, 1, 3);

  struct TStep {
    int Counter;
    const TVnCustomBitmapItem* Current;
  } steps[] = {{1, &ia}, {2, &ia}, {3, &ib}, {4, &ic}, {5, &ic}, {6, &ic}, {0, &ic}, {1, &ia}};
  int n = 0;
  for (const TStep& s : steps) {
    SCOPED_TRACE(++n);
    Image->NextFrame();
    EXPECT_EQ(Image->FrameCounter(), s.Counter);
    EXPECT_EQ(Image->CurrentFrame(), s.Current);
    if (n == 6) {
      // All three frames are on the bitmap: earlier ones stay underneath, over the background.
      const Bitmap32& f = Image->FrameBitmap();
      ASSERT_EQ(f.Width(), 4);
      EXPECT_EQ(f.Pixel(0, 0), 0xFF0000FFu);
      EXPECT_EQ(f.Pixel(1, 0), 0xFF0000FFu);
      EXPECT_EQ(f.Pixel(3, 2), 0xFF00FF00u);
      EXPECT_EQ(f.Pixel(1, 1), 0xFFFFFF00u);
      EXPECT_EQ(f.Pixel(2, 2), ColorToColor32(clRed));
    }
  }
  // Starting over cleared the bitmap to the background before the first frame came back.
  EXPECT_EQ(Image->FrameBitmap().Pixel(1, 1), ColorToColor32(clRed));

  Image->SetEnabled(false);
  Image->NextFrame();
  EXPECT_EQ(Image->FrameCounter(), 1);
}

TEST_F(TAnimatedFixture, SingleFrameIsDrawnOnceOnAClearedBitmap) {
  Image->Frames().SetImageSize(3, 3);
  Image->Frames().SetBackgroundColor(clRed);
  Bitmap32 dot(1, 1);
  dot.Clear(0xFF00FF00u);
  AddFrame(*Image, dot, 1, 1, 5);
  for (int i = 0; i < 4; ++i) Image->NextFrame();
  EXPECT_EQ(Image->FrameCounter(), 1);
  EXPECT_EQ(Image->FrameBitmap().Pixel(1, 1), 0xFF00FF00u);
  EXPECT_EQ(Image->FrameBitmap().Pixel(0, 0), 0u);  // cleared to 0, not the background colour
}

// A single picture that fills the frame is the frame, copied as it is; one that would be blended
// (a transparent pixel with colour bits) or does not cover the frame still goes through the clear.
TEST_F(TAnimatedFixture, SingleCoveringFrameIsThePicture) {
  Bitmap32 photo(3, 2);
  for (int i = 0; i < 6; ++i) photo.SetPixel(i % 3, i / 3, 0xFF102030u + static_cast<TColor32>(i));
  Bitmap32 holed = photo;
  holed.DrawMode = TDrawMode::dmBlend;
  holed.SetPixel(2, 1, 0x00ABCDEFu);
  struct TCase {
    const Bitmap32* Picture;
    int X;
    TColor32 Corner;  // expected frame pixel (2, 1)
  } cases[] = {{&photo, 0, 0xFF102035u}, {&holed, 0, 0u}, {&photo, 1, 0xFF102034u}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.X);
    Image = TVnGUIObject::Create<TVnGUIAnimatedImage>(*Root);
    Image->Frames().SetImageSize(3, 2);
    Image->Frames().SetBackgroundColor(clRed);
    AddFrame(*Image, *c.Picture, c.X, 0, 5);
    Image->NextFrame();
    Image->NextFrame();
    const Bitmap32& f = Image->FrameBitmap();
    ASSERT_EQ(f.Width(), 3);
    EXPECT_EQ(f.Pixel(2, 1), c.Corner);
    EXPECT_EQ(f.Pixel(0, 0), c.X == 0 ? 0xFF102030u : 0u);
    EXPECT_EQ(f.Resampler, TResampler::rsLanczos);
    EXPECT_EQ(Image->FrameCounter(), 1);
  }
}

TEST_F(TAnimatedFixture, TopLeftOnGrey) {
  const Bitmap32 p = SingleFrame(30, 20);
  Image->SetDrawStyle(kDrawTopLeft);
  Image->SetSize(50, 40);
  Image->Compose();
  const Bitmap32& pic = Image->Picture();
  EXPECT_EQ(pic.Pixel(0, 0), p.Pixel(0, 0));
  EXPECT_EQ(pic.Pixel(29, 19), p.Pixel(29, 19));
  EXPECT_EQ(pic.Pixel(30, 0), kAnimatedImageGrey);
  EXPECT_EQ(pic.Pixel(0, 20), kAnimatedImageGrey);
}

TEST_F(TAnimatedFixture, CentredFrameSmallerAndLargerThanThePicture) {
  struct TCase {
    int FW, FH, PW, PH, OffX, OffY;
  } cases[] = {{30, 20, 51, 41, 10, 10}, {100, 80, 41, 30, -29, -25}, {101, 81, 40, 30, -30, -25}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(::testing::Message() << t.FW << "x" << t.FH << " in " << t.PW << "x" << t.PH);
    TVnGUIAnimatedImage* image = TVnGUIObject::Create<TVnGUIAnimatedImage>(*Root);
    const Bitmap32 p = Pattern(t.FW, t.FH);
    image->Frames().SetImageSize(t.FW, t.FH);
    AddFrame(*image, p, 0, 0, 100);
    image->NextFrame();
    image->SetDrawStyle(kDrawCenter);
    image->SetSize(t.PW, t.PH);
    image->Compose();
    const Bitmap32& pic = image->Picture();
    for (int y = 0; y < t.PH; ++y)
      for (int x = 0; x < t.PW; ++x) {
        const int fx = x - t.OffX, fy = y - t.OffY;
        const TColor32 want = p.InBounds(fx, fy) ? p.Pixel(fx, fy) : kAnimatedImageGrey;
        ASSERT_EQ(pic.Pixel(x, y), want) << x << "," << y;
      }
  }
}

TEST_F(TAnimatedFixture, TilesRepeatFromTheTopLeft) {
  const Bitmap32 p = SingleFrame(30, 30);
  Image->SetDrawStyle(kDrawTile);
  Image->SetSize(100, 70);
  Image->Compose();
  const Bitmap32& pic = Image->Picture();
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(pic.Pixel(x, y), p.Pixel(x % 30, y % 30)) << x << "," << y;
}

TEST_F(TAnimatedFixture, StretchUsesTheLanczosKernel) {
  const Bitmap32 p = SingleFrame(16, 12);
  Image->SetDrawStyle(kDrawStretch);
  Image->SetSize(40, 30);
  Image->Compose();
  Bitmap32 lanczos(40, 30);
  Bitmap32 src = p;
  src.Resampler = TResampler::rsLanczos;
  lanczos.Draw(lanczos.BoundsRect(), src.BoundsRect(), src);
  EXPECT_EQ(Image->Picture(), lanczos);
  src.Resampler = TResampler::rsBilinear;
  Bitmap32 bilinear(40, 30);
  bilinear.Draw(bilinear.BoundsRect(), src.BoundsRect(), src);
  EXPECT_NE(Image->Picture(), bilinear);
}

TEST_F(TAnimatedFixture, UnknownStyleAndEmptyFrameLeaveThePictureAlone) {
  Image->SetSize(10, 10);
  Image->Picture().Clear(0xFF123456u);
  Image->SetDrawStyle(kDrawStretch);
  Image->Compose();  // no frame yet
  EXPECT_EQ(Image->Picture().Pixel(5, 5), 0xFF123456u);
  SingleFrame(4, 4);
  Image->SetDrawStyle(9);
  Image->Compose();
  EXPECT_EQ(Image->Picture().Pixel(5, 5), 0xFF123456u);
}

TEST_F(TAnimatedFixture, DrawTakesTheFirstFrameAndShowsItOnTheSurface) {
  const Bitmap32 p = Pattern(20, 10);
  Image->Frames().SetImageSize(20, 10);
  AddFrame(*Image, p, 0, 0, 100);
  Image->SetDrawStyle(kDrawTopLeft);
  Image->SetPosition({5, 6});
  Image->SetSize(30, 20);
  Root->RepaintAll();
  EXPECT_EQ(Image->FrameCounter(), 1);
  EXPECT_EQ(Scope.Buffer().Pixel(5, 6), p.Pixel(0, 0));
  EXPECT_EQ(Scope.Buffer().Pixel(24, 15), p.Pixel(19, 9));
  EXPECT_EQ(Scope.Buffer().Pixel(30, 20), kAnimatedImageGrey);
}

TEST_F(TAnimatedFixture, ResizingBackAndForthComposesAgain) {
  const Bitmap32 p = SingleFrame(8, 8);
  Image->SetDrawStyle(kDrawTile);
  Image->SetSize(16, 16);
  Image->Compose();
  Image->SetSize(8, 32);  // same pixel count: the bitmap may keep its memory
  Image->SetSize(16, 16);
  Image->Compose();
  EXPECT_EQ(Image->Picture().Pixel(9, 9), p.Pixel(1, 1));
}

TEST_F(TAnimatedFixture, ScaledCopyOfAStretchedBackground) {
  const Bitmap32 p = SingleFrame(16, 12);
  Image->SetDrawStyle(kDrawStretch);
  Image->SetStretch(true);
  Image->SetUseScaledCopy(true);
  Image->SetSize(40, 30);  // Rescale composes the picture and copies it at the control's size
  EXPECT_EQ(Image->ScaledCopy().Width(), 40);
  EXPECT_EQ(Image->ScaledCopy().Pixel(20, 15), Image->Picture().Pixel(20, 15));
  Root->RepaintAll();
  EXPECT_EQ(Scope.Buffer().Pixel(20, 15), Image->Picture().Pixel(20, 15));
}

// On a 200% screen the composed picture is enlarged to the screen's pixels once, and drawn from
// that copy: every pixel doubled, and a new frame shows at once rather than the copy of the old.
TEST_F(TAnimatedFixture, ScaledScreenShowsEveryFrameAtItsPixels) {
  Scope.Engine().SetSize(0, 0);
  Scope.PaintBox().SetDeviceScale(2.0);
  Scope.Engine().SetSize(200, 150);
  Root->SetSize(200, 150);
  Image->Frames().SetImageSize(30, 20);
  AddFrame(*Image, Pattern(30, 20, 50), 0, 0, 1);
  AddFrame(*Image, Pattern(30, 20, 200), 0, 0, 1);
  Image->SetDrawStyle(kDrawTile);
  Image->SetSize(50, 40);
  Image->MoveTo(10, 5);
  for (const std::uint8_t blue : {50, 200}) {
    SCOPED_TRACE(int(blue));
    Image->NextFrame();
    Root->Repaint();
    const Bitmap32 p = Pattern(30, 20, blue);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x)
        ASSERT_EQ(Scope.Buffer().Pixel(20 + x, 10 + y), p.Pixel((x / 2) % 30, (y / 2) % 20)) << x << "," << y;
  }
}
