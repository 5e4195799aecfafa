// The guide follows the board's view: zoomed, panned or on a big game's table it lies under the
// pieces' homes, at the plain view it paints as it always did, a view change only moves and
// stretches it, and the board's image of what lies under lifted pieces never shows it stale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "core/MainThread.h"
#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnJigsawApplication.h"
#include "jigsaw/uVnJigsawSprites.h"
#include "services/uVnConfig.h"
#include "support/GuiTestSupport.h"
#include "support/PieceBody.h"

namespace tessellon {
namespace {

using apptest::LibraryBlock;
using apptest::TQuietJigsawApp;

// A picture whose colour tells where a pixel came from, changing a level a pixel: a guide drawn a
// pixel or two off, or unstretched, shows other colours than the pieces at their homes.
Bitmap32 MakePicture(int W, int H) {
  Bitmap32 b(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      b.ScanLine(y)[x] = 0xFF000000u | (static_cast<TColor32>(x & 0xFF) << 16) | (static_cast<TColor32>(y & 0xFF) << 8) |
                         static_cast<TColor32>((x / 256 + y / 256) * 40);
  return b;
}

int ChannelDistance(TColor32 A, TColor32 B) {
  int d = 0;
  for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((A >> shift) & 0xFF) - int((B >> shift) & 0xFF)));
  return d;
}

class Guide : public ::testing::Test {
protected:
  static constexpr int kW = 800, kH = 600;

  void SetUp() override {
    FPrevLoop = SetMainThread(&FLoop);
    FPrevFunc = SetStandardFunc(&FFunc);
    FFunc.Seed(4321);
    const std::vector<std::uint8_t>& block = LibraryBlock();
    FProject.TemplateLibrary.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
    FProject.NoRotation = 1;
    FProject.GuideMode = kGuidePicture;
    FProject.GuideAlpha = 255;
    FProject.Options.Include(TProjectOption::GuideVisible);
    FProject.Options.Exclude(TProjectOption::PreviewVisible);
    FApp = TVnCustomApplicationClient::Create<TQuietJigsawApp>();
    FApp->SetClientArea(Scope.Engine().ClientControl());
    FApp->SetProject(&FProject);
  }
  void TearDown() override {
    FApp.reset();
    SetStandardFunc(FPrevFunc);
    SetMainThread(FPrevLoop);
  }

  void Play(int PictureW, int PictureH, std::int32_t TargetPieces = 0) {
    FApp->Picture = MakePicture(PictureW, PictureH);
    FApp->DifficultyIndex = TargetPieces > 0 ? 3 : 0;
    FApp->TargetPieces = TargetPieces;
    FApp->NewGame();
    FApp->Start();
    ASSERT_NE(FApp->Board(), nullptr);
    ASSERT_NE(FApp->GuideImage(), nullptr);
  }

  TVnJigsawBoard& Board() { return *FApp->Board(); }
  TVnGUIAnimatedImage& GuideImage() { return *FApp->GuideImage(); }

  // The whole workspace painted, with the guide and the board shown as asked.
  Bitmap32 Paint(bool ShowGuide, bool ShowBoard) {
    GuideImage().SetVisible(ShowGuide);
    Board().SetVisible(ShowBoard);
    Board().ForgetUnder();
    Scope.Buffer().Clear(0xFF000000u);
    FApp->Workspace()->RepaintAll();
    return Scope.Buffer();
  }

  // The pieces Step apart laid at their homes, the table's picture origin plus their places in
  // the picture, above the others.
  std::vector<TPiece*> LayHome(int Step) {
    std::vector<TPiece*> laid;
    const TPoint o = FApp->TablePictureOrigin();
    int i = 0;
    for (auto& row : Board().Pieces)
      for (auto& p : row)
        if (i++ % Step == 0) {
          p->X = o.X + p->HomeX;
          p->Y = o.Y + p->HomeY;
          laid.push_back(p.get());
          Board().BringToFront(p->Column, p->Row);
        }
    return laid;
  }

  // The guide alone and the pieces at home alone agree inside each laid piece, within Tolerance
  // levels (a level a pixel of the picture). Only where the guide shows the picture
  // plainly a few pixels around: outlines are drawn alike but smoothed differently when scaled.
  void ExpectGuideUnderPieces(const std::vector<TPiece*>& Laid, int Tolerance) {
    const Bitmap32 guide = Paint(true, false);
    const Bitmap32 pieces = Paint(false, true);
    const Bitmap32& drawn = GuideImage().Picture();
    const Bitmap32& fitted = FApp->PieceCollection().FittedPicture;
    const TBoardView& v = Board().View();
    const int margin = std::max(2, static_cast<int>(std::ceil(3 / v.Scale)));
    // ... and smoothly: not where the picture's colours wrap round.
    auto plain = [&](int X, int Y) {
      if (X < 0 || Y < 0 || X >= fitted.Width() || Y >= fitted.Height()) return false;
      const TColor32 c = fitted.Pixel(X, Y);
      for (int y = Y - margin; y <= Y + margin; ++y)
        for (int x = X - margin; x <= X + margin; ++x)
          if (x < 0 || y < 0 || x >= drawn.Width() || y >= drawn.Height() || drawn.Pixel(x, y) != fitted.Pixel(x, y) ||
              ChannelDistance(fitted.Pixel(x, y), c) > 2 * margin + 2)
            return false;
      return true;
    };
    int checked = 0;
    for (const TPiece* p : Laid) {
      // The piece's own pixels: its box holds some of its neighbours' knobs.
      const Bitmap32 sprite = UnpackSprite(*p, p->Rotation);
      auto inside = [&](int X, int Y) {
        for (int y = Y - margin; y <= Y + margin; ++y)
          for (int x = X - margin; x <= X + margin; ++x)
            if (x < 0 || y < 0 || x >= sprite.Width() || y >= sprite.Height() || (sprite.Pixel(x, y) >> 24) != 255)
              return false;
        return true;
      };
      for (int sy = 0; sy < p->Height; sy += 5)
        for (int sx = 0; sx < p->Width; sx += 5) {
          if (!inside(sx, sy) || !plain(p->HomeX + sx, p->HomeY + sy)) continue;
          const TFloatPoint s = v.ToScreen(p->X + sx + 0.5, p->Y + sy + 0.5);
          const int x = static_cast<int>(std::floor(s.X)) + Board().Left();
          const int y = static_cast<int>(std::floor(s.Y)) + Board().Top();
          if (x < 0 || y < 0 || x >= kW || y >= kH) continue;
          ++checked;
          ASSERT_LE(ChannelDistance(guide.Pixel(x, y), pieces.Pixel(x, y)), Tolerance)
              << "piece " << p->Column << "," << p->Row << " at " << x << "," << y << " view " << v.ToText();
        }
    }
    EXPECT_GT(checked, 20);
  }

  guitest::TEngineScope Scope{kW, kH};
  TSimpleMainLoop FLoop;
  IMainThread* FPrevLoop = nullptr;
  TVnStandardFunc FFunc;
  TVnStandardFunc* FPrevFunc = nullptr;
  TJigsawProject2 FProject;
  std::unique_ptr<TQuietJigsawApp> FApp;
};

// At the plain view the guide is its picture laid 1:1, centred, over what lies below: as before
// it followed any view.
TEST_F(Guide, PlainViewPaintsThePictureOneToOneInTheMiddle) {
  Play(320, 240);
  ASSERT_TRUE(Board().View().IsIdentity());
  const Bitmap32& picture = GuideImage().Picture();
  EXPECT_EQ(GuideImage().GetBoundsRect(),
            (TRect{(kW - picture.Width()) / 2, (kH - picture.Height()) / 2, (kW + picture.Width()) / 2,
                   (kH + picture.Height()) / 2}));
  Bitmap32 expected = Paint(false, false);
  expected.Draw((kW - picture.Width()) / 2, (kH - picture.Height()) / 2, picture);
  EXPECT_TRUE(Paint(true, false) == expected);
  // Zoomed in and back out, it is where it was.
  Board().ZoomBy(2, {100, 100});
  Board().ZoomBy(-2, {100, 100});
  ASSERT_TRUE(Board().View().IsIdentity());
  EXPECT_TRUE(Paint(true, false) == expected);
}

TEST_F(Guide, LiesUnderThePiecesHomesZoomedAndPanned) {
  Play(320, 240);
  const std::vector<TPiece*> laid = LayHome(1);
  const TPoint o = FApp->TablePictureOrigin();
  const Bitmap32& picture = GuideImage().Picture();
  const TRect home{o.X, o.Y, o.X + picture.Width(), o.Y + picture.Height()};
  for (const TBoardView& view : {TBoardView{2, -300, -200}, TBoardView{2, -800, -600}, TBoardView{1.6, -251, -143},
                                 TBoardView{1, 0, 0}}) {
    SCOPED_TRACE(view.ToText());
    Board().SetView(view);
    ASSERT_EQ(Board().View(), view);
    // The view's own picture of the home area, whole pixels outwards.
    EXPECT_EQ(GuideImage().GetBoundsRect(), Board().View().ScreenRect(home));
    ExpectGuideUnderPieces(laid, 2);
  }
}

// A big game starts showing all of its table, the picture's home a small part in its middle.
TEST_F(Guide, LiesUnderThePiecesHomesInABigGameShownWhole) {
  Play(1400, 1000, 1000);
  ASSERT_TRUE(FApp->BigGame());
  ASSERT_GT(Board().TableWidth(), kW);
  ASSERT_LT(Board().View().Scale, 0.6);
  const TPoint o = FApp->TablePictureOrigin();
  const Bitmap32& picture = GuideImage().Picture();
  EXPECT_EQ(GuideImage().GetBoundsRect(),
            Board().View().ScreenRect({o.X, o.Y, o.X + picture.Width(), o.Y + picture.Height()}));
  EXPECT_LT(GuideImage().Width(), picture.Width());
  // Pieces and guide are both drawn from halved copies there, the pieces' sampled nearest: a
  // level more apart (a screen pixel is two of the picture's).
  ExpectGuideUnderPieces(LayHome(37), 3);
  // Zoomed in on a corner of the picture, and panned.
  Board().ZoomBy(6, {Board().View().ScreenRect({o.X, o.Y, o.X + 1, o.Y + 1}).Left + 40, 300});
  TBoardView panned = Board().View();
  panned.OffsetX -= 23;
  panned.OffsetY += 17;
  Board().SetView(panned);
  ExpectGuideUnderPieces(LayHome(11), 2);
}

// Solved, a big game's picture lies on the guide, not in the table's corner; a game of the bands
// keeps solving to the board's corner.
TEST_F(Guide, ABigGameSolvesOntoTheGuide) {
  // Few pieces, cut at the picture's own size all the same: the solve relaxes the board after
  // every landing, which a thousand pieces make slow.
  Play(1400, 1000, 150);
  ASSERT_TRUE(FApp->BigGame());
  ASSERT_NE(FApp->TablePictureOrigin(), (TPoint{0, 0}));
  Board().SolveStep = 200;
  Board().AutoSolve(0);
  for (int tick = 0; tick < 10000 && Board().CountWhere(&TPiece::Flying) > 0; ++tick) Board().SolveTick();
  ASSERT_EQ(Board().CountWhere(&TPiece::Flying), 0);
  const TPoint o = FApp->TablePictureOrigin();
  for (const auto& row : Board().Pieces)
    for (const auto& p : row) {
      ASSERT_EQ(p->X, o.X + p->HomeX);
      ASSERT_EQ(p->Y, o.Y + p->HomeY);
    }
  EXPECT_TRUE(Board().Won);
  FApp->CloseGame();
  FApp->SetProject(&FProject);
  Play(320, 240);
  EXPECT_EQ(Board().HomeOrigin, (TPoint{0, 0}));
}

// A view change moves and stretches the guide; its pictures stay the ones drawn for the game.
TEST_F(Guide, ViewChangesDoNotDrawTheGuideAgain) {
  Play(1400, 1000, 1000);
  const TColor32* bits = GuideImage().Picture().Bits();
  const Bitmap32 drawn = GuideImage().Picture();
  const TRect before = GuideImage().GetBoundsRect();
  Board().ZoomBy(3, {400, 300});
  EXPECT_NE(GuideImage().GetBoundsRect(), before);
  Board().SetView(TBoardView{1, -700, -400});
  Board().ZoomToFit();
  EXPECT_EQ(GuideImage().GetBoundsRect(), before);
  EXPECT_EQ(GuideImage().Picture().Bits(), bits);
  EXPECT_TRUE(GuideImage().Picture() == drawn);
  // Painting it stretched leaves it alone as well.
  Board().ZoomBy(2, {400, 300});
  Paint(true, true);
  EXPECT_EQ(GuideImage().Picture().Bits(), bits);
}

// The guide drawn only when first shown goes where the view has taken the picture's home by then.
TEST_F(Guide, HiddenGuideShownAfterAZoomLiesOverTheHomes) {
  FProject.Options.Exclude(TProjectOption::GuideVisible);
  FApp->Picture = MakePicture(320, 240);
  FApp->NewGame();
  FApp->Start();
  Board().SetView(TBoardView{2, -300, -200});
  EXPECT_TRUE(FApp->ToggleGuide());
  const TPoint o = FApp->TablePictureOrigin();
  const Bitmap32& picture = GuideImage().Picture();
  EXPECT_EQ(GuideImage().GetBoundsRect(),
            Board().View().ScreenRect({o.X, o.Y, o.X + picture.Width(), o.Y + picture.Height()}));
  ExpectGuideUnderPieces(LayHome(1), 2);
}

// What the board keeps of what lies under lifted pieces holds the guide: a drag step after the
// guide was shown, hidden or moved must look like a full repaint.
TEST_F(Guide, DragStepsShowTheGuideAsItIsNow) {
  Play(320, 240);
  FApp->ToggleGuide();  // hidden
  Board().SetView(TBoardView{1.5, -200, -150});
  TPiece& p = *Board().PieceAt(0, 0);
  // Over the guide, on top of the others.
  p.X = 300;
  p.Y = 250;
  Board().BringToFront(0, 0);
  Board().ForgetUnder();
  const TPoint body = testsupport::PieceBody(p);
  const TRect r = Board().View().ScreenRect({p.X + body.X, p.Y + body.Y, p.X + body.X + 1, p.Y + body.Y + 1});
  TPoint at{r.Left + 1, r.Top + 1};
  Scope.PaintBox().OnMouseMove(&Scope.PaintBox(), 0, at.X, at.Y);
  Scope.PaintBox().OnMouseDown(&Scope.PaintBox(), TMouseButton::mbLeft, ssLeft, at.X, at.Y);
  ASSERT_GT(Board().CountWhere(&TPiece::Moving), 0);
  auto step = [&](const std::string& What) {
    at.X += 3;
    Scope.PaintBox().OnMouseMove(&Scope.PaintBox(), ssLeft, at.X, at.Y);
    const Bitmap32 stepped = Scope.Buffer();
    Board().ForgetUnder();
    FApp->Workspace()->RepaintAll();
    EXPECT_TRUE(stepped == Scope.Buffer()) << What;
  };
  step("first step");
  step("from the image below");
  FApp->ToggleGuide();
  step("guide shown");
  FApp->ToggleGuide();
  step("guide hidden");
  FApp->ToggleGuide();
  step("guide shown again");
  // The board grows (the window did): the picture's home and the guide move.
  const TRect was = GuideImage().GetBoundsRect();
  Board().SetSize(kW - 100, kH - 60);
  FApp->PlaceGuide();
  ASSERT_NE(GuideImage().GetBoundsRect(), was);
  step("guide moved");
  Scope.PaintBox().OnMouseUp(&Scope.PaintBox(), TMouseButton::mbLeft, 0, at.X, at.Y);
}

}  // namespace
}  // namespace tessellon
