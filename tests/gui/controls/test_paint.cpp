// Painting: order, hidden subtrees, one screen update per repaint, errors, and the images.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/GuiTestSupport.h"
#include "gui/uVnGUIImage.h"
#include "gui/uVnGUIWorkspace.h"

using namespace tessellon;
using namespace tessellon::guitest;

TEST(GuiPaint, BottomOfTheZOrderFirstHiddenSubtreesSkippedOneInvalidation) {
  TEngineScope scope;
  TLog log;
  auto root = TVnGUIObject::CreateRoot<TRecorder>(&log);
  root->SetName("root");
  root->Place(0, 0, 200, 150);
  TRecorder* top = AddRecorder(*root, log, "top", 10, 10, 20, 20);
  TRecorder* low = AddRecorder(*root, log, "low", 40, 40, 30, 30);
  AddRecorder(*low, log, "inner", 5, 6, 5, 5);
  TRecorder* hidden = AddRecorder(*root, log, "hidden", 0, 0, 5, 5);
  AddRecorder(*hidden, log, "under hidden", 0, 0, 5, 5);
  hidden->SetVisible(false);
  log.clear();
  scope.PaintBox().ResetInvalidateCount();

  top->SetCaption("changed");  // any visible change repaints the whole tree from the root
  EXPECT_EQ(Only(log, "draw"), (TLog{{"root", "draw", {0, 0}, 0},
                                     {"low", "draw", {40, 40}, 0},
                                     {"inner", "draw", {45, 46}, 0},
                                     {"top", "draw", {10, 10}, 0}}));
  EXPECT_EQ(scope.PaintBox().InvalidateCount(), 1);
  EXPECT_EQ(scope.Engine().UpdateCount(), 0);
  EXPECT_EQ(low->LastOrigin(), (TPoint{0, 0}));
}

// A control that will put back its own image of what lies below it spares the controls below
// their drawing; those above it are drawn as always, and so is everything once it stops.
TEST(GuiPaint, ControlsUnderOneThatHidesThemAreNotDrawn) {
  struct THider : TRecorder {
    using TRecorder::TRecorder;
    bool Hides = true;
    bool HidesBelow() const override { return Hides; }
  };
  TEngineScope scope;
  TLog log;
  auto root = TVnGUIObject::CreateRoot<TRecorder>(&log);
  root->SetName("root");
  root->Place(0, 0, 200, 150);
  // A new child goes under the ones before it.
  AddRecorder(*root, log, "top", 10, 10, 20, 20);
  auto* hider = TVnGUIObject::Create<THider>(*root, &log);
  hider->SetName("hider");
  hider->Place(0, 0, 200, 150);
  AddRecorder(*root, log, "bottom", 0, 0, 200, 150);
  log.clear();
  root->Repaint();
  EXPECT_EQ(Only(log, "draw"), (TLog{{"root", "draw", {0, 0}, 0}, {"hider", "draw", {0, 0}, 0}, {"top", "draw", {10, 10}, 0}}));
  hider->Hides = false;
  log.clear();
  root->Repaint();
  EXPECT_EQ(Only(log, "draw").size(), 4u);
}

TEST(GuiPaint, AnErrorWhileDrawingStillClosesTheUpdate) {
  TEngineScope scope;
  struct TFaulty : TVnGUIControl {
    void Draw() override { throw std::runtime_error("draw failed"); }
  };
  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  TVnGUIControl* parent = TVnGUIObject::Create<TVnGUIControl>(*root);
  TVnGUIObject::Create<TFaulty>(*parent);
  scope.PaintBox().ResetInvalidateCount();
  EXPECT_THROW(root->RepaintAll(), std::runtime_error);
  EXPECT_EQ(scope.Engine().UpdateCount(), 0);
  EXPECT_EQ(scope.PaintBox().InvalidateCount(), 1);
}

TEST(GuiPaint, WorkspaceRepaintsFromItsOwnPosition) {
  TEngineScope scope;
  TLog log;
  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  root->SetPosition({7, 3});
  AddRecorder(*root, log, "a", 10, 10, 5, 5);
  log.clear();
  root->RepaintAll();
  // Drawing uses screen rectangles, which do not add the root's own offset; LastOrigin does.
  EXPECT_EQ(root->LastOrigin(), (TPoint{7, 3}));
  EXPECT_EQ(Only(log, "draw").size(), 1u);
}

namespace {

// A 4 x 2 picture of distinct opaque pixels.
void FillDistinct(Bitmap32& B) {
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) B.SetPixel(x, y, Color32(std::uint8_t(40 * x + 10), std::uint8_t(90 * y + 20), 200));
}

}  // namespace

TEST(GuiPaint, ImageCopiesOrStretchesItsPicture) {
  TEngineScope scope(40, 30);
  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  TVnGUIImage* image = TVnGUIObject::Create<TVnGUIImage>(*root);
  EXPECT_FALSE(image->AcceptsMouse());
  image->SetPosition({2, 3});
  image->SetSize(4, 2);
  EXPECT_EQ(image->Picture().Width(), 4);
  EXPECT_EQ(image->Picture().DrawMode, TDrawMode::dmBlend);
  EXPECT_EQ(image->Picture().Resampler, TResampler::rsBilinear);
  FillDistinct(image->Picture());

  // 1:1, the control's part of the picture.
  root->RepaintAll();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(scope.Buffer().Pixel(2 + x, 3 + y), image->Picture().Pixel(x, y));

  // A picture larger than the control: without stretching only the top-left part shows.
  Bitmap32 big(8, 4);
  FillDistinct(big);
  image->Picture() = big;
  image->Picture().DrawMode = TDrawMode::dmBlend;
  scope.Engine().Clear(clBlack);
  root->RepaintAll();
  EXPECT_EQ(scope.Buffer().Pixel(5, 4), big.Pixel(3, 1));
  EXPECT_EQ(scope.Buffer().Pixel(6, 4), ColorToColor32(clBlack));

  // Stretched: the whole picture into the control's rectangle.
  image->SetStretch(true);
  EXPECT_EQ(image->GetVisibleRect(), (TRect{0, 0, 8, 4}));
  Bitmap32 expected(40, 30);
  expected.Clear(ColorToColor32(clBlack));
  expected.Draw(TRect{2, 3, 6, 5}, TRect{0, 0, 8, 4}, image->Picture());
  scope.Engine().Clear(clBlack);
  root->RepaintAll();
  EXPECT_EQ(scope.Buffer(), expected);
}

TEST(GuiPaint, ImageScaledCopyIsMadeOnResizeAndDrawn) {
  TEngineScope scope(40, 30);
  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  TVnGUIImage* image = TVnGUIObject::Create<TVnGUIImage>(*root);
  image->SetStretch(true);
  image->SetUseScaledCopy(true);
  image->SetSize(8, 4);
  FillDistinct(image->Picture());
  image->Rescale();
  EXPECT_EQ(image->ScaledCopy().Width(), 8);
  image->SetSize(16, 12);  // the picture is resized (and cleared) too; the copy follows it
  FillDistinct(image->Picture());
  image->Rescale();
  Bitmap32 source = image->Picture();
  source.DrawMode = TDrawMode::dmOpaque;
  Bitmap32 stretched(16, 12);
  stretched.Draw(stretched.BoundsRect(), source.BoundsRect(), source);
  EXPECT_EQ(image->ScaledCopy(), stretched);
  EXPECT_EQ(image->GetVisibleRect(), (TRect{0, 0, 16, 12}));

  // Drawing shows the copy, 1:1, whatever the picture holds now.
  image->Picture().Clear(0xFFFF0000u);
  root->RepaintAll();
  EXPECT_EQ(scope.Buffer().Pixel(3, 3), stretched.Pixel(3, 3));
}

// A picture of its own size is shown whole in its control's rectangle; shown at a third of its
// size its one-pixel stripes come out an even grey (sampled, every third column would be picked),
// and a picture drawn into again is shown anew.
TEST(GuiPaint, OwnSizedPictureShownSmallIsDrawnFromItsReduction) {
  TEngineScope scope(20, 20);
  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  TVnGUIImage* image = TVnGUIObject::Create<TVnGUIImage>(*root);
  image->SetOwnPictureSize(true);
  Bitmap32& picture = image->Picture();
  picture.SetSize(48, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) picture.SetPixel(x, y, x % 2 ? 0xFFFFFFFFu : 0xFF000000u);
  image->SetSize(16, 16);
  image->SetPosition({2, 2});
  ASSERT_EQ(picture.Width(), 48);
  scope.Engine().Clear(clRed);
  root->RepaintAll();
  for (int y = 2; y < 18; ++y)
    for (int x = 2; x < 18; ++x) {
      const TColor32 p = scope.Buffer().Pixel(x, y);
      ASSERT_NEAR(RedComponent(p), 128, 3) << x << "," << y;
      ASSERT_EQ(GreenComponent(p), RedComponent(p)) << x << "," << y;
    }
  EXPECT_EQ(scope.Buffer().Pixel(1, 1), ColorToColor32(clRed));
  EXPECT_EQ(scope.Buffer().Pixel(18, 18), ColorToColor32(clRed));
  picture.Clear(0xFF00FF00u);
  image->PictureChanged();
  root->RepaintAll();
  EXPECT_EQ(scope.Buffer().Pixel(9, 9), 0xFF00FF00u);
  // Back at its own size it is drawn 1:1.
  image->SetSize(48, 48);
  picture.SetPixel(5, 5, 0xFF123456u);
  root->RepaintAll();
  EXPECT_EQ(scope.Buffer().Pixel(7, 7), 0xFF123456u);
}

TEST(GuiPaint, ImageMasterAlphaBlendsThePicture) {
  TEngineScope scope(10, 10);
  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  TVnGUIImage* image = TVnGUIObject::Create<TVnGUIImage>(*root);
  image->SetSize(10, 10);
  image->Picture().Clear(0xFFFFFFFFu);
  image->SetAlpha(128);
  scope.Engine().Clear(clBlack);
  root->RepaintAll();
  const TColor32 p = scope.Buffer().Pixel(5, 5);
  EXPECT_NEAR(RedComponent(p), 128, 1);
  EXPECT_EQ(AlphaComponent(p), 255);
}
