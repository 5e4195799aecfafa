// The buffer graphic engine over a headless paint box.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/ImageCodecs.h"
#include "core/Streams.h"
#include "gui/uVnBufferGraphicEngine.h"
#include "gui/uVnSkinEngine.h"

namespace tessellon {
namespace {

class EngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    engine.CreateControl(nullptr);
    box = dynamic_cast<THeadlessPaintBox*>(engine.PaintBox());
    ASSERT_NE(box, nullptr);
    engine.SetSize(40, 30);
    box->ResetInvalidateCount();
  }
  Bitmap32& Buffer() { return box->Buffer(); }
  int CountPixels(TColor32 C) {
    int n = 0;
    for (int y = 0; y < Buffer().Height(); ++y)
      for (int x = 0; x < Buffer().Width(); ++x) n += Buffer().Pixel(x, y) == C;
    return n;
  }

  TVnBufferGraphicEngine engine;
  THeadlessPaintBox* box = nullptr;
};

// SetUp has already sized the engine to 40 x 30, so this test starts from a fresh surface filled
// with the workspace colour in blend mode.
TEST_F(EngineTest, SetSizeFillsWithWorkspaceAndMakesNoSecondSurface) {
  EXPECT_EQ(engine.GetWidth(), 40);
  EXPECT_EQ(engine.GetHeight(), 30);
  EXPECT_EQ(Buffer().Width(), 40);
  EXPECT_EQ(Buffer().Height(), 30);
  EXPECT_EQ(Buffer().DrawMode, TDrawMode::dmBlend);
  EXPECT_EQ(CountPixels(ColorToColor32(clAppWorkSpace)), 40 * 30);
  // Beside the paint box's buffer the own bitmap stays empty: nothing draws from it.
  EXPECT_TRUE(engine.Bitmap().Empty());

  // The same size again keeps what was drawn.
  Buffer().SetPixel(3, 4, 0xFF123456u);
  engine.SetSize(40, 30);
  EXPECT_EQ(Buffer().Pixel(3, 4), 0xFF123456u);

  // One side changing is a new size.
  engine.SetSize(40, 31);
  EXPECT_EQ(Buffer().Pixel(3, 4), ColorToColor32(clAppWorkSpace));
  EXPECT_TRUE(engine.Bitmap().Empty());
  EXPECT_EQ(box->Height(), 31);

  // A negative width is clamped to 0, and a zero side leaves an empty buffer.
  engine.SetSize(-5, 0);
  EXPECT_EQ(engine.GetWidth(), 0);
  EXPECT_TRUE(Buffer().Empty());
}

// clBtnFace is expected to come out as 0xFFF0F0F0. A plain 0x00BBGGRR value has its colour bytes
// reversed into 0xFFRRGGBB, here 0x00336699 to 0xFF996633, and its alpha forced to 255.
TEST_F(EngineTest, ClearPaintsEveryPixelOpaque) {
  engine.Clear(clBtnFace);
  EXPECT_EQ(CountPixels(0xFFF0F0F0u), 40 * 30);
  engine.Clear(0x00336699);
  EXPECT_EQ(CountPixels(0xFF996633u), 40 * 30);
}

// At alpha 255 the frame and the inside are both opaque red, so all 10 x 7 pixels of the box are
// red.
TEST_F(EngineTest, DrawBoxFramesOpaqueAndBlendsTheInside) {
  engine.Clear(clWhite);
  engine.DrawBox({5, 5, 15, 12}, clRed, 255);
  EXPECT_EQ(CountPixels(0xFFFF0000u), 10 * 7);

  engine.Clear(clWhite);
  // At alpha 64 only the one-pixel frame is opaque. The inside is red blended over white at
  // 64/255.
  engine.DrawBox({5, 5, 15, 12}, clRed, 64);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const TColor32 p = Buffer().Pixel(x, y);
      const bool inside = x >= 5 && x < 15 && y >= 5 && y < 12;
      const bool frame = inside && (x == 5 || x == 14 || y == 5 || y == 11);
      // Inside runs over columns 5 to 14 and rows 5 to 11, because Right and Bottom are exclusive.
      // The frame is the outermost ring of that area.
      if (!inside) {
        ASSERT_EQ(p, 0xFFFFFFFFu) << x << "," << y;
      } else if (frame) {
        ASSERT_EQ(p, 0xFFFF0000u) << x << "," << y;
      } else {
        // A quarter red over white.
        ASSERT_EQ(AlphaComponent(p), 255);
        ASSERT_EQ(RedComponent(p), 255);
        // White green 255 under a red with green 0 at alpha 64 gives 255 * (255 - 64) / 255, which
        // is about 191. The test allows rounding by 1.
        ASSERT_NEAR(GreenComponent(p), 191, 1);
        ASSERT_EQ(GreenComponent(p), BlueComponent(p));
      }
    }
}

// The rectangles are 2 wide, 2 tall, 1 x 1 and 3 x 3. The first three have no inside at all, and
// the 3 x 3 one has a single inside pixel.
TEST_F(EngineTest, DrawBoxNarrowerThanThreeIsOnlyAFrame) {
  const TRect rects[] = {{5, 5, 7, 20}, {5, 5, 20, 7}, {5, 5, 6, 6}, {5, 5, 8, 8}};
  for (const TRect& r : rects) {
    engine.Clear(clWhite);
    engine.DrawBox(r, clBlue, 64);
    const int area = r.Width() * r.Height();
    // Frame size worked out: for 3 x 3, 9 - 1 * 1 = 8 frame pixels; for 2 x 15, every one of the
    // 30 pixels is frame.
    const int frame = r.Width() > 2 && r.Height() > 2 ? area - (r.Width() - 2) * (r.Height() - 2) : area;
    EXPECT_EQ(CountPixels(0xFF0000FFu), frame) << r.Left << "," << r.Right;
    // The sum reduces to white + area, so this checks that every pixel of the box differs from
    // white, the blended inside included.
    EXPECT_EQ(CountPixels(0xFFFFFFFFu) + frame + (area - frame), 40 * 30);
  }
}

TEST_F(EngineTest, DrawBoxIsClippedToTheBuffer) {
  engine.Clear(clWhite);
  // Only the part from 0 to 10 on each axis lies on the buffer: 10 x 10 = 100 black pixels, with
  // no wrapping or stray frame pixels.
  engine.DrawBox({-10, -10, 10, 10}, clBlack, 255);
  EXPECT_EQ(CountPixels(0xFF000000u), 100);
  engine.Clear(clWhite);
  // At alpha 0 the inside changes nothing, so the buffer stays all white.
  engine.DrawBox({-10, -10, 100, 100}, clBlack, 0);  // frame and inside both outside
  EXPECT_EQ(CountPixels(0xFFFFFFFFu), 40 * 30);
  // A zero-width, zero-height rectangle draws nothing, not even a frame.
  engine.DrawBox({30, 20, 30, 20}, clBlack, 255);
  EXPECT_EQ(CountPixels(0xFFFFFFFFu), 40 * 30);
}

// BeginUpdate and EndUpdate nest by counting. Only the EndUpdate that brings the count back to 0
// invalidates the paint box.
TEST_F(EngineTest, NestedUpdatesInvalidateOnceAtTheOutermostEnd) {
  engine.BeginUpdate();
  engine.BeginUpdate();
  engine.DrawBox({0, 0, 5, 5}, clRed, 255);
  engine.EndUpdate();
  EXPECT_EQ(box->InvalidateCount(), 0);
  EXPECT_EQ(engine.UpdateCount(), 1);
  engine.EndUpdate();
  EXPECT_EQ(box->InvalidateCount(), 1);
  EXPECT_EQ(engine.UpdateCount(), 0);

  // An unmatched EndUpdate neither invalidates nor spoils the next batch.
  engine.EndUpdate();
  EXPECT_EQ(box->InvalidateCount(), 1);
  engine.BeginUpdate();
  engine.EndUpdate();
  EXPECT_EQ(box->InvalidateCount(), 2);

  // Drawing alone does not invalidate; Invalidate does.
  engine.Clear(clWhite);
  engine.TextOut(0, 0, "x", clBlack);
  EXPECT_EQ(box->InvalidateCount(), 2);
  engine.Invalidate();
  EXPECT_EQ(box->InvalidateCount(), 3);
}

// The source holds one pixel each of opaque red, fully transparent, half-alpha black and opaque
// green. Each mode test looks at how the alpha is handled.
TEST_F(EngineTest, DrawBitmapHonoursModesAndStretches) {
  Bitmap32 src(2, 2);
  src.SetPixel(0, 0, 0xFFFF0000u);
  src.SetPixel(1, 0, 0x00000000u);  // transparent
  src.SetPixel(0, 1, 0x80000000u);  // half black
  src.SetPixel(1, 1, 0xFF00FF00u);

  engine.Clear(clWhite);
  // Opaque mode copies source pixels verbatim, alpha included, so the destination can end up with
  // alpha 0 or 0x80.
  src.DrawMode = TDrawMode::dmOpaque;
  engine.DrawBitmap({0, 0, 2, 2}, {0, 0, 2, 2}, src);
  EXPECT_EQ(Buffer().Pixel(1, 0), 0x00000000u);
  EXPECT_EQ(Buffer().Pixel(0, 1), 0x80000000u);

  engine.Clear(clWhite);
  // Blend mode leaves white under the transparent pixel. Half black over white gives red near 127,
  // and the result is opaque.
  src.DrawMode = TDrawMode::dmBlend;
  engine.DrawBitmap({0, 0, 2, 2}, {0, 0, 2, 2}, src);
  EXPECT_EQ(Buffer().Pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(Buffer().Pixel(1, 0), 0xFFFFFFFFu);
  EXPECT_NEAR(RedComponent(Buffer().Pixel(0, 1)), 127, 1);
  EXPECT_EQ(AlphaComponent(Buffer().Pixel(0, 1)), 255);

  // MasterAlpha 0 suppresses the whole draw even in blend mode.
  src.MasterAlpha = 0;
  engine.Clear(clWhite);
  engine.DrawBitmap({0, 0, 2, 2}, {0, 0, 2, 2}, src);
  EXPECT_EQ(CountPixels(0xFFFFFFFFu), 40 * 30);

  // Stretched with the bitmap's own (nearest) resampler: 2 x 2 blocks.
  src.MasterAlpha = 255;
  src.DrawMode = TDrawMode::dmOpaque;
  engine.Clear(clWhite);
  // A 2 x 2 source into a 4 x 4 destination: destination (10 + x, 10 + y) takes source (x / 2, y /
  // 2), so (13, 11) comes from (1, 0).
  engine.DrawBitmap({10, 10, 14, 14}, {0, 0, 2, 2}, src);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Buffer().Pixel(10 + x, 10 + y), src.Pixel(x / 2, y / 2));

  // A part of the source only.
  engine.Clear(clWhite);
  // The source part is only pixel (1, 1), the green one, stretched into three pixels of row 0.
  engine.DrawBitmap({0, 0, 3, 1}, {1, 1, 2, 2}, src);
  EXPECT_EQ(CountPixels(0xFF00FF00u), 3);
}

TEST_F(EngineTest, TextWidthMatchesWhatTextOutDraws) {
  // Widens the buffer so the whole string fits on one line without clipping.
  engine.SetSize(200, 30);
  engine.Clear(clWhite);
  const std::string text = "Are you sure?";
  engine.TextOut(4, 3, text, clWindowText);
  int left = 200, right = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 200; ++x) {
      const TColor32 p = Buffer().Pixel(x, y);
      // Every non-white pixel must be exactly the text colour, so TextOut is expected to draw
      // without anti-aliased blending. Left and right track the ink's horizontal extent.
      if (p == 0xFFFFFFFFu) continue;
      ASSERT_EQ(p, ColorToColor32(clWindowText));
      left = std::min(left, x), right = std::max(right, x + 1);
    }
  // The ink starts at X and ends within the last character's advance.
  const int w = engine.TextWidth(text);
  EXPECT_EQ(left, 4);
  EXPECT_LE(right, 4 + w);
  // The ink must reach past the start of the last character, approximated by the mean advance w /
  // 13. That rules out a TextWidth much wider than what is drawn.
  EXPECT_GT(right, 4 + w - w / int(text.size()));
  EXPECT_EQ(w, TextRasteriser().TextWidth(text, engine.Font()));
  EXPECT_EQ(engine.TextHeight(text), TextRasteriser().TextHeight(text, engine.Font()));
}

// On a 200% screen the buffer has the screen's pixels and everything lands where it did, at twice
// the size: bitmaps and boxes as each pixel doubled, text drawn at twice its height (not enlarged).
TEST_F(EngineTest, ScaledScreenDrawsTheSameSceneAtItsOwnPixels) {
  // Six distinct opaque colours, so every stretched pixel can be traced back to its source pixel.
  Bitmap32 src(3, 2);
  for (int i = 0; i < 6; ++i) src.SetPixel(i % 3, i / 3, 0xFF000000u | (0x2A1B0Cu * (i + 1)));
  src.DrawMode = TDrawMode::dmOpaque;
  // The scene covers a stretched bitmap (3 x 2 into 6 x 4), a blended box and an opaque box partly
  // off the buffer, so each kind of drawing is compared under scaling.
  auto scene = [&] {
    engine.Clear(clWhite);
    engine.DrawBitmap({5, 4, 11, 8}, {0, 0, 3, 2}, src);
    engine.DrawBox({14, 3, 30, 12}, clNavy, 100);
    engine.DrawBox({-3, 20, 6, 40}, clRed, 255);
  };
  scene();
  // Keeps a copy of the scene at scale 1 before the buffer is rebuilt.
  const Bitmap32 plain = Buffer();
  // The first test shows that an unchanged size keeps the buffer. Dropping to 0 x 0 first makes
  // the later SetSize(40, 30) a real change.
  engine.SetSize(0, 0);
  box->SetDeviceScale(2.0);
  // SurfaceIs is false here: the surface is 0 x 0 at this point, whatever the new scale.
  EXPECT_FALSE(engine.SurfaceIs(40, 30));
  engine.SetSize(40, 30);
  EXPECT_TRUE(engine.SurfaceIs(40, 30));
  EXPECT_EQ(engine.GetWidth(), 40);
  EXPECT_EQ(engine.DeviceScale(), 2.0);
  // Logical size stays 40 x 30 while the buffer holds 80 x 60 device pixels.
  ASSERT_EQ(Buffer().Width(), 80);
  ASSERT_EQ(Buffer().Height(), 60);
  scene();
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(Buffer().Pixel(x, y), plain.Pixel(x / 2, y / 2)) << x << "," << y;

  // Text: its ink starts at twice X and Y and is about twice as tall.
  auto ink = [&](int Scale) {
    TRect r{1000, 1000, -1, -1};
    for (int y = 0; y < 30 * Scale; ++y)
      for (int x = 0; x < 40 * Scale; ++x)
        if (Buffer().Pixel(x, y) != 0xFFFFFFFFu) r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
    return r;
  };
  engine.Clear(clWhite);
  engine.TextOut(3, 5, "Hi", clBlack);
  const TRect big = ink(2);
  engine.SetSize(0, 0);
  box->SetDeviceScale(1.0);
  EXPECT_FALSE(engine.SurfaceIs(40, 30));
  engine.SetSize(40, 30);
  engine.Clear(clWhite);
  engine.TextOut(3, 5, "Hi", clBlack);
  const TRect small = ink(1);
  ASSERT_GT(small.Height(), 0);
  EXPECT_NEAR(big.Left, 2 * small.Left, 1);
  EXPECT_NEAR(big.Top, 2 * small.Top, 2);
  // Tolerances of 1 or 2 allow for glyphs rasterised at a real doubled size rather than as doubled
  // pixels.
  EXPECT_NEAR(big.Height(), 2 * small.Height(), 2);
  // The sizes the game lays out with stay the window's.
  EXPECT_EQ(engine.TextWidth("Hi"), TextRasteriser().TextWidth("Hi", engine.Font()));
}

// Without CreateControl there is no paint box. Measuring still works, and GetBuffer hands back the
// fallback it was given.
TEST(Engine, WorksWithoutAPaintBox) {
  TVnBufferGraphicEngine engine;
  // Measuring needs no paint box.
  EXPECT_GT(engine.TextWidth("OK"), 0);
  EXPECT_EQ(engine.TextWidth("OK"), TextRasteriser().TextWidth("OK", engine.Font()));
  Bitmap32 fallback;
  EXPECT_EQ(engine.GetBuffer(&fallback), &fallback);
  EXPECT_EQ(engine.ClientControl(), nullptr);
  engine.BeginUpdate();
  engine.EndUpdate();
  // Each drawing call here is expected to return without a paint box to draw on. The test checks
  // no pixels for them.
  engine.TextOut(0, 0, "x", clBlack);
  engine.DrawSkin({0, 0, 10, 10}, "window", true);
  engine.DrawSkinPiece({0, 0, 10, 10}, "button", 0);
  engine.DrawBox({0, 0, 10, 10}, clBlack, 10);
  engine.DrawBitmap({0, 0, 1, 1}, {0, 0, 1, 1}, fallback);
  engine.Clear(clBtnFace);
  // SetSize still resizes the engine's own bitmap, but GetWidth reports 0 because there is no
  // control.
  engine.SetSize(10, 10);  // the own bitmap still follows
  EXPECT_EQ(engine.Bitmap().Width(), 10);
  EXPECT_FALSE(engine.ShowPopupMenu(1, 1));
  EXPECT_EQ(engine.GetWidth(), 0);

  // The base's own bitmap takes the text when there is nothing else.
  engine.Bitmap().Clear(0xFFFFFFFFu);
  // Calls the base class TextOut, which draws into the engine's own 10 x 10 bitmap. The loop then
  // counts black pixels there.
  engine.TVnCustomGraphicEngine::TextOut(0, 0, "W", clBlack);
  int dark = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) dark += engine.Bitmap().Pixel(x, y) == 0xFF000000u;
  EXPECT_GT(dark, 0);
  // AssignBitmap replaces the own bitmap, which keeps blend mode afterwards.
  EXPECT_TRUE(engine.AssignBitmap(Bitmap32(3, 2)));
  EXPECT_EQ(engine.Bitmap().Width(), 3);
  EXPECT_EQ(engine.Bitmap().DrawMode, TDrawMode::dmBlend);
}

TEST(Engine, ControlLifeCycle) {
  TVnBufferGraphicEngine engine;
  engine.CreateControl(nullptr);
  IPaintBox* first = engine.PaintBox();
  engine.SetSize(8, 8);
  // A second CreateControl keeps the existing paint box, and with it the 8 x 8 size.
  engine.CreateControl(nullptr);
  EXPECT_EQ(engine.PaintBox(), first);
  EXPECT_EQ(engine.ClientControl(), first);
  EXPECT_EQ(engine.GetWidth(), 8);
  EXPECT_EQ(engine.GetBuffer(nullptr), &first->Buffer());
  // The paint box buffer stretches bilinearly. In the earlier stretch test the source bitmap's own
  // resampler was used instead.
  EXPECT_EQ(first->Buffer().Resampler, TResampler::rsBilinear);

  engine.SetPosition(12, 34);
  engine.SetAlign(TAlign::alClient);
  EXPECT_EQ(engine.GetLeft(), 12);
  EXPECT_EQ(engine.GetTop(), 34);
  EXPECT_EQ(engine.GetAlign(), TAlign::alClient);
  engine.SetClientWidth(20);
  EXPECT_EQ(engine.GetClientWidth(), 20);

  // FreeControl drops the paint box, so GetBuffer falls back again. A later CreateControl makes a
  // new box.
  engine.FreeControl();
  EXPECT_EQ(engine.PaintBox(), nullptr);
  Bitmap32 fallback;
  EXPECT_EQ(engine.GetBuffer(&fallback), &fallback);
  engine.CreateControl(nullptr);
  EXPECT_NE(engine.PaintBox(), nullptr);
}

TEST(Engine, InstalledFactoryMakesThePaintBox) {
  int parentSeen = 0;
  THeadlessPaintBox* made = nullptr;
  // SetPaintBoxFactory returns the previous factory, and this one is expected to be empty. The
  // Parent given to CreateControl reaches the factory untouched as a void pointer.
  TPaintBoxFactory previous = SetPaintBoxFactory([&](void* Parent) -> std::unique_ptr<IPaintBox> {
    parentSeen = *static_cast<int*>(Parent);
    auto box = std::make_unique<THeadlessPaintBox>();
    made = box.get();
    return box;
  });
  EXPECT_FALSE(previous);
  int parent = 42;
  {
    TVnBufferGraphicEngine engine;
    engine.CreateControl(&parent);
    EXPECT_EQ(parentSeen, 42);
    EXPECT_EQ(engine.PaintBox(), made);
  }
  // Removing the factory returns the one installed above. Without a factory, CreateControl makes a
  // THeadlessPaintBox.
  EXPECT_TRUE(SetPaintBoxFactory(nullptr));
  TVnBufferGraphicEngine engine;
  engine.CreateControl(nullptr);
  EXPECT_NE(dynamic_cast<THeadlessPaintBox*>(engine.PaintBox()), nullptr);
}

// Records every point Popup is called with, so the test can see that the headless box really
// showed the menu.
struct TRecordingMenu : IPopupMenu {
  std::vector<TPoint> Shown;
  void Popup(int X, int Y) override { Shown.push_back({X, Y}); }
};

TEST_F(EngineTest, PopupAtAPointReachesThePaintBox) {
  TRecordingMenu menu;
  EXPECT_FALSE(engine.ShowPopupMenu(3, 4));  // no menu yet
  // SetPopupMenu passes the menu on to the paint box. ShowPopupMenu then logs the request there
  // and calls the menu's Popup at the same point.
  engine.SetPopupMenu(&menu);
  EXPECT_EQ(engine.PopupMenu(), &menu);
  EXPECT_EQ(box->PopupMenu(), &menu);
  EXPECT_TRUE(engine.ShowPopupMenu(17, 9));
  ASSERT_EQ(box->PopupRequests().size(), 1u);
  EXPECT_EQ(box->PopupRequests()[0].Menu, &menu);
  EXPECT_EQ(box->PopupRequests()[0].Point, (TPoint{17, 9}));
  ASSERT_EQ(menu.Shown.size(), 1u);
  EXPECT_EQ(menu.Shown[0], (TPoint{17, 9}));

  // With the menu cleared, ShowPopupMenu returns false and does not call the old menu.
  engine.SetPopupMenu(nullptr);
  EXPECT_FALSE(engine.ShowPopupMenu(1, 1));
  EXPECT_EQ(menu.Shown.size(), 1u);

  // A menu given before the paint box exists is put on it when it is made.
  TVnBufferGraphicEngine early;
  early.SetPopupMenu(&menu);
  early.CreateControl(nullptr);
  EXPECT_TRUE(early.ShowPopupMenu(2, 3));
  EXPECT_EQ(menu.Shown.size(), 2u);
}

TEST_F(EngineTest, InputEventsAreThereToTakeOver) {
  // The game application swaps in its own handlers and chains to the saved ones.
  std::vector<std::string> log;
  box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
    log.push_back("down " + std::to_string(X) + "," + std::to_string(Y));
  };
  // Copies the current handler by value, so the replacement below can chain to it after logging.
  TMouseEvent saved = box->OnMouseDown;
  box->OnMouseDown = [&](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    log.push_back("game");
    saved(S, B, Sh, X, Y);
  };
  box->OnKeyPress = [&](TObject* S, char& K) {
    EXPECT_EQ(S, box);
    log.push_back(std::string("key ") + K);
    // Setting K to 0 in the handler reaches the caller's char through the reference, which is how
    // a key is consumed.
    K = 0;
  };
  box->OnMouseDown(box, TMouseButton::mbLeft, ssShift, 5, 6);
  char k = 'q';
  box->OnKeyPress(box, k);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"game", "down 5,6", "key q"}));
  // Handlers the test did not set are empty by default.
  EXPECT_FALSE(box->OnMouseUp || box->OnMouseMove || box->OnMouseEnter || box->OnMouseLeave ||
               box->OnKeyDown || box->OnKeyUp);
  box->SetCursor(crHandPoint);
  EXPECT_EQ(box->Cursor(), crHandPoint);
}

TEST_F(EngineTest, HeadlessBufferSavesAsPng) {
  // A highlight background with a half-alpha box gives the PNG both flat and blended pixels to
  // round-trip.
  engine.Clear(clHighlight);
  engine.DrawBox({2, 2, 20, 10}, clWhite, 128);
  const std::string name = ::testing::TempDir() + "engine_buffer.png";
  box->SaveToPng(name);
  TFileStream file(name, TFileMode::fmOpenRead);
  // The decoded PNG must equal the buffer pixel for pixel.
  EXPECT_TRUE(LoadPng(file) == Buffer());
  std::remove(name.c_str());
}

// A skin that fills the frame's rectangle with one opaque colour: the engine's part only.
class TSolidSkin : public TVnGamesSkin {
public:
  // The base constructor's argument is passed as false here.
  TSolidSkin() : TVnGamesSkin(false) {}
  // Fills the whole frame rectangle with one colour and records the name, so the engine's clipping
  // and shadow can be measured on their own.
  void DrawFrame(Bitmap32& Target, const TRect& Rect, const std::string& Name) override {
    Frames.push_back(Name);
    Target.FillRectS(Rect, 0xFF336699u);
  }
  void DrawPiece(Bitmap32& Target, const TRect& Rect, const std::string& Name, int Index) override {
    Pieces.push_back(Name + "#" + std::to_string(Index));
    Target.FillRectS(Rect, 0xFF996633u);
  }
  std::vector<std::string> Frames, Pieces;
};

class SkinEngineTest : public EngineTest {
protected:
  // Installs the solid skin globally and keeps the previous skin. TearDown puts the previous one
  // back, so other tests see the usual skin.
  void SetUp() override {
    EngineTest::SetUp();
    auto s = std::make_unique<TSolidSkin>();
    skin = s.get();
    saved = SetGamesSkin(std::move(s));
  }
  void TearDown() override { SetGamesSkin(std::move(saved)); }
  // Bounding box of the pixels that differ from Background. It stays {1000, 1000, -1, -1} if
  // nothing was drawn.
  TRect TouchedBox(TColor32 Background) {
    TRect r{1000, 1000, -1, -1};
    for (int y = 0; y < Buffer().Height(); ++y)
      for (int x = 0; x < Buffer().Width(); ++x)
        if (Buffer().Pixel(x, y) != Background) {
          r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  }
  TSolidSkin* skin = nullptr;
  std::unique_ptr<TVnGamesSkin> saved;
};

TEST_F(SkinEngineTest, ShadowReachesFourPixelsFurther) {
  engine.Clear(clWhite);
  engine.DrawSkin({5, 6, 20, 16}, "window", false);
  EXPECT_EQ(TouchedBox(0xFFFFFFFFu), (TRect{5, 6, 20, 16}));

  engine.Clear(clWhite);
  engine.DrawSkin({5, 6, 20, 16}, "window", true);
  // With the shadow on, the touched area grows by 4 on the right and bottom: {5, 6, 20, 16}
  // becomes {5, 6, 24, 20}.
  EXPECT_EQ(TouchedBox(0xFFFFFFFFu), (TRect{5, 6, 24, 20}));
  EXPECT_EQ(Buffer().Pixel(5, 6), 0xFF336699u);
  EXPECT_EQ(Buffer().Pixel(19, 15), 0xFF336699u);
  // The shadow is grey laid over white: darker than white, not the frame's colour.
  const TColor32 shade = Buffer().Pixel(22, 18);
  EXPECT_LT(RedComponent(shade), 255);
  EXPECT_EQ(RedComponent(shade), BlueComponent(shade));
  // The skin is asked for the frame once per DrawSkin, shadow or not.
  EXPECT_EQ(skin->Frames, (std::vector<std::string>{"window", "window"}));

  // A zero-width rectangle makes no call to DrawFrame, so the skin's record stays at 2.
  engine.DrawSkin({5, 5, 5, 20}, "window", true);  // empty: nothing to shade
  EXPECT_EQ(skin->Frames.size(), 2u);
}

// The piece name and index reach the skin unchanged, and its fill lands exactly on the given
// rectangle.
TEST_F(SkinEngineTest, SkinPiecesGoStraightIntoTheBuffer) {
  engine.Clear(clWhite);
  engine.DrawSkinPiece({1, 2, 4, 8}, "button", 2);
  EXPECT_EQ(skin->Pieces, (std::vector<std::string>{"button#2"}));
  EXPECT_EQ(TouchedBox(0xFFFFFFFFu), (TRect{1, 2, 4, 8}));
}

}  // namespace
}  // namespace tessellon
