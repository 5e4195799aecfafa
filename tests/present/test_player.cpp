// The pixel player: display list, frames, fills and its limits on hostile documents.
#include <gtest/gtest.h>

#include "AnimTestUtil.h"
#include "core/Blend.h"
#include "present/uVnBGVPlayer.h"

using namespace tessellon;
using namespace animtest;

namespace {

Bitmap32 Render(TVnCustomBGVClass& Doc, TVnBGVPlayer* Use = nullptr) {
  Bitmap32 Canvas;
  TVnBGVPlayer Own;
  TVnBGVPlayer& Player = Use ? *Use : Own;
  Player.SetDocument(&Doc);
  Player.SetCanvas(&Canvas);
  Player.Play();
  return Canvas;
}

constexpr TColor32 kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

}  // namespace

TEST(AnimPlayer, BitmapFillIsClippedToTheShapeAndRepeatedFromTheOrigin) {
  const Bitmap32 Pattern = MakePattern(5, 3, false);
  for (const bool Inner : {false, true}) {
    SCOPED_TRACE(Inner);
    TVnBGVClass Doc;
    Doc.Width = 16;
    Doc.Height = 11;
    AddBitmap(Doc, 1, Pattern);
    // The four corners of the canvas, or a rectangle inside it.
    AddShape(Doc, 2, Inner ? RectOutline(3, 2, 9, 7) : RectOutline(0, 0, 16, 11), 0, 255, 1);
    AddPlace(Doc, 1, 2);
    AddFrame(Doc);
    const Bitmap32 Canvas = Render(Doc);
    ASSERT_EQ(Canvas.Width(), 16);
    ASSERT_EQ(Canvas.Height(), 11);
    for (int Y = 0; Y < 11; ++Y)
      for (int X = 0; X < 16; ++X) {
        const bool In = !Inner || (X >= 3 && X < 9 && Y >= 2 && Y < 7);
        // Laid over transparent pixels, a pattern pixel arrives as it is.
        ASSERT_EQ(Canvas.Pixel(X, Y), In ? Pattern.Pixel(X % 5, Y % 3) : 0u) << X << "," << Y;
      }
  }
}

TEST(AnimPlayer, PatternIsDrawnAtTheShapesAlphaAndKeepsItsOwnSettings) {
  TVnBGVClass Doc;
  Doc.Width = 4;
  Doc.Height = 4;
  auto* Bitmap = AddBitmap(Doc, 7, MakePattern(4, 4, true));
  AddShape(Doc, 1, RectOutline(0, 0, 2, 4), kRed, 255);
  AddShape(Doc, 2, RectOutline(0, 0, 4, 4), 0, 100, 7);
  AddPlace(Doc, 0, 1);
  AddPlace(Doc, 1, 2);
  AddFrame(Doc);
  const Bitmap32 Canvas = Render(Doc);
  for (int Y = 0; Y < 4; ++Y)
    for (int X = 0; X < 4; ++X) {
      const TColor32 Under = X < 2 ? kRed : 0;
      EXPECT_EQ(Canvas.Pixel(X, Y), BlendPixel(Bitmap->Image.Pixel(X, Y), Under, 100)) << X << "," << Y;
    }
  EXPECT_EQ(Bitmap->Image.DrawMode, TDrawMode::dmOpaque);
  EXPECT_EQ(Bitmap->Image.MasterAlpha, 255);
}

TEST(AnimPlayer, SolidFillTakesTheAlphaPropertyNotTheColoursAlpha) {
  TVnBGVClass Doc;
  Doc.Width = 3;
  Doc.Height = 3;
  AddShape(Doc, 1, RectOutline(0, 0, 3, 3), 0x12345678, 128);
  AddPlace(Doc, 0, 1);
  AddFrame(Doc);

  // Through the stream, with the body saying 255 and the property 128.
  TVnBGVClass Stored;
  Bytes Data = Save(Doc);
  // The shape record's body holds the Alpha byte at offset 3 of the record; make it 255.
  const std::size_t ShapeRecord = 18;
  ASSERT_EQ(Data[ShapeRecord], 4);
  ASSERT_EQ(Data[ShapeRecord + 3], 128);
  Data[ShapeRecord + 3] = 255;
  Load(Stored, Data);

  const Bitmap32 Canvas = Render(Stored);
  EXPECT_EQ(Canvas.Pixel(1, 1), 0x80345678u);
}

TEST(AnimPlayer, DisplayListRules) {
  // Two placements at one depth before a frame: only the later object is drawn.
  {
    TVnBGVClass Doc;
    Doc.Width = Doc.Height = 2;
    AddShape(Doc, 1, RectOutline(0, 0, 2, 2), kRed);
    AddShape(Doc, 2, RectOutline(0, 0, 1, 2), kGreen);
    AddPlace(Doc, 3, 1);
    AddPlace(Doc, 3, 2);
    AddFrame(Doc);
    const Bitmap32 C = Render(Doc);
    EXPECT_EQ(C.Pixel(0, 0), kGreen);
    EXPECT_EQ(C.Pixel(1, 0), 0u);
  }
  // Higher depths are drawn over lower ones, whatever the order of placement.
  {
    TVnBGVClass Doc;
    Doc.Width = Doc.Height = 2;
    AddShape(Doc, 1, RectOutline(0, 0, 2, 2), kRed);
    AddShape(Doc, 2, RectOutline(0, 0, 2, 2), kBlue);
    AddPlace(Doc, 200, 1);
    AddPlace(Doc, 0, 2);
    AddFrame(Doc);
    EXPECT_EQ(Render(Doc).Pixel(1, 1), kRed);
  }
  // The last shape with an ID is the one drawn.
  {
    TVnBGVClass Doc;
    Doc.Width = Doc.Height = 2;
    AddShape(Doc, 5, RectOutline(0, 0, 2, 2), kRed);
    AddShape(Doc, 5, RectOutline(0, 0, 2, 2), kBlue);
    AddPlace(Doc, 0, 5);
    AddFrame(Doc);
    EXPECT_EQ(Render(Doc).Pixel(0, 1), kBlue);
  }
  // A bitmap, a missing object and a fill naming a missing bitmap draw nothing.
  {
    TVnBGVClass Doc;
    Doc.Width = Doc.Height = 2;
    AddBitmap(Doc, 1, MakePattern(2, 2, true));
    AddShape(Doc, 2, RectOutline(0, 0, 2, 2), kRed, 255, 99);
    AddPlace(Doc, 0, 1);
    AddPlace(Doc, 1, 2);
    AddPlace(Doc, 2, 12345);
    AddFrame(Doc);
    const Bitmap32 C = Render(Doc);
    EXPECT_EQ(C, Bitmap32(2, 2));
  }
}

TEST(AnimPlayer, ItemsAfterTheLastFrameHaveNoEffect) {
  TVnBGVClass Doc;
  Doc.Width = Doc.Height = 3;
  AddShape(Doc, 1, RectOutline(0, 0, 3, 3), kRed);
  AddPlace(Doc, 0, 1);
  AddFrame(Doc);
  const Bitmap32 Before = Render(Doc);

  AddShape(Doc, 2, RectOutline(0, 0, 3, 3), kBlue);
  AddPlace(Doc, 5, 2);
  AddPlace(Doc, 0, -1);
  TVnBGVPlayer Player;
  EXPECT_EQ(Render(Doc, &Player), Before);
  EXPECT_EQ(Player.DisplayList()[5], 2);
  EXPECT_EQ(Player.DisplayList()[0], -1);
  EXPECT_EQ(Player.DisplayList()[1], -1);
}

TEST(AnimPlayer, FramesAreDrawnOverEachOtherAndPlayStartsAfresh) {
  TVnBGVClass Doc;
  Doc.Width = Doc.Height = 2;
  AddShape(Doc, 1, RectOutline(0, 0, 2, 2), 0xFF204060, 128);
  AddPlace(Doc, 0, 1);
  AddFrame(Doc);
  AddFrame(Doc);
  TVnBGVPlayer Player;
  int Changes = 0;
  Player.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &Player);
    ++Changes;
  };
  const TColor32 Once = BlendPixel(0x80204060, 0);
  const TColor32 Twice = BlendPixel(0x80204060, Once);
  ASSERT_NE(Once, Twice);
  EXPECT_EQ(Render(Doc, &Player).Pixel(0, 0), Twice);
  EXPECT_EQ(Changes, 2);
  // Playing again clears the canvas and the display list first.
  Bitmap32 Canvas(5, 5);
  Canvas.Clear(kGreen);
  Player.SetCanvas(&Canvas);
  Player.Play();
  EXPECT_EQ(Canvas.Width(), 2);
  EXPECT_EQ(Canvas.Pixel(1, 1), Twice);
}

TEST(AnimPlayer, WithoutDocumentOrCanvasNothingHappens) {
  TVnBGVPlayer Player;
  EXPECT_NO_THROW(Player.Play());
  Bitmap32 Canvas(4, 4);
  Player.SetCanvas(&Canvas);
  Player.Play();
  EXPECT_TRUE(Canvas.Empty());
  TVnBGVClass Doc;
  Doc.Width = 3;
  Doc.Height = 2;
  Player.SetCanvas(nullptr);
  Player.SetDocument(&Doc);
  EXPECT_NO_THROW(Player.Play());
  // A document without items gives a transparent canvas of its size.
  Player.SetCanvas(&Canvas);
  Player.Play();
  EXPECT_EQ(Canvas, Bitmap32(3, 2));
}

TEST(AnimPlayer, AbsurdCanvasSizesAreRefusedWithoutAllocating) {
  struct TCase {
    std::int32_t W, H;
  };
  for (const TCase C : {TCase{-1, 10}, TCase{10, -2147483647 - 1}, TCase{kMaxBitmapSide + 1, 1},
                        TCase{1, 2147483647}, TCase{kMaxBitmapSide, kMaxBitmapSide}}) {
    SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H));
    TVnBGVClass Doc;
    Doc.Width = C.W;
    Doc.Height = C.H;
    AddShape(Doc, 1, RectOutline(0, 0, 4, 4));
    AddPlace(Doc, 0, 1);
    AddFrame(Doc);
    Bitmap32 Canvas(3, 3);
    TVnBGVPlayer Player;
    Player.MaxRenderWork = 1 << 20;  // also the largest canvas in pixels
    Player.SetDocument(&Doc);
    Player.SetCanvas(&Canvas);
    EXPECT_NO_THROW(Player.Play());
    EXPECT_TRUE(Canvas.Empty());
    EXPECT_TRUE(Player.RenderTruncated());
  }
}

TEST(AnimPlayer, WorkLimitStopsDrawingButKeepsWhatWasDrawn) {
  TVnBGVClass Doc;
  Doc.Width = Doc.Height = 10;
  AddShape(Doc, 1, RectOutline(0, 0, 10, 10), 0xFF000000 | 0x102030, 10);
  AddPlace(Doc, 0, 1);
  for (int I = 0; I < 500; ++I) AddFrame(Doc);
  TVnBGVPlayer Player;
  Player.MaxRenderWork = 100 + 3 * 200;  // the canvas and about three frames
  const Bitmap32 Canvas = Render(Doc, &Player);
  EXPECT_TRUE(Player.RenderTruncated());
  EXPECT_NE(Canvas.Pixel(5, 5), 0u);  // what fitted was drawn

  TVnBGVPlayer Unlimited;
  Render(Doc, &Unlimited);
  EXPECT_FALSE(Unlimited.RenderTruncated());
}

TEST(AnimPlayer, ShapesDrawnDirectlyFindTheirPatternInTheDocument) {
  TVnBGVClass Doc;
  AddBitmap(Doc, 3, MakePattern(2, 2, true));
  AddBitmap(Doc, 3, MakePattern(3, 3, true));  // the last bitmap with the ID is used
  auto* Shape = AddShape(Doc, 1, RectOutline(0, 0, 4, 4), 0, 255, 3);
  Bitmap32 Target(4, 4);
  Shape->Draw(Target);
  EXPECT_EQ(Target.Pixel(3, 3), MakePattern(3, 3, true).Pixel(0, 0));
  // Sub-pixel outlines fill the pixels whose centres they enclose.
  TVnBGVShape Half;
  Half.Polygon = {{kFixedOne / 2, 0}, {3 * kFixedOne / 2 + 1, 0}, {3 * kFixedOne / 2 + 1, kFixedOne}, {kFixedOne / 2, kFixedOne}};
  Bitmap32 Row(3, 1);
  Half.Draw(Row);
  EXPECT_EQ(Row.Pixel(0, 0), kBlue);
  EXPECT_EQ(Row.Pixel(1, 0), kBlue);
  EXPECT_EQ(Row.Pixel(2, 0), 0u);
}
