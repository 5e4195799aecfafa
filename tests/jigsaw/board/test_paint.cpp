// What the board draws: resting pieces in z-order, marked ones at half opacity, lifted ones with
// their shadows, the rubber band, and nothing while paused.
#include "BoardFixture.h"
#include "core/Blend.h"

using namespace tessellon;
using namespace tessellon::boardtest;

namespace {
constexpr TColor32 kBackground = 0xFF102030u;
}

class BoardPaintTest : public BoardTest {
protected:
  void Paint() {
    Scope.Buffer().Clear(kBackground);
    Board->Paint({0, 0});
  }
  TColor32 At(TPoint Pt) { return Scope.Buffer().Pixel(Pt.X, Pt.Y); }
  static TColor32 SpritePixel(const TPiece& p, TPoint Pt) {
    return UnpackSprite(p, p.Rotation).Pixel(Pt.X - p.X, Pt.Y - p.Y);
  }
};

TEST_F(BoardPaintTest, RestingPiecesAreBlendedInZOrder) {
  TPiece& a = P(0, 0);
  TPiece& b = P(1, 0);
  b.Rotation = 3;
  Over(b, a, 6, 4);
  const TPoint m = Middle(a);
  Paint();
  EXPECT_EQ(At(m), BlendPixel(SpritePixel(a, m), kBackground));  // (0,0) is on top
  Board->BringToFront(1, 0);
  Paint();
  EXPECT_EQ(At(m), BlendPixel(SpritePixel(b, m), kBackground));
  // Every pixel of a lone piece is its sprite laid over the background.
  const TPiece& c = P(2, 2);
  const Bitmap32 sprite = UnpackSprite(c, 0);
  for (int y = 0; y < sprite.Height(); y += 3)
    for (int x = 0; x < sprite.Width(); x += 3)
      ASSERT_EQ(At({c.X + x, c.Y + y}), BlendPixel(sprite.Pixel(x, y), kBackground)) << x << "," << y;
}

TEST_F(BoardPaintTest, MarkedPiecesAreHalfTransparent) {
  TPiece& p = P(1, 1);
  p.Marked = 1;
  const TPoint m = Middle(p);
  Paint();
  EXPECT_EQ(At(m), BlendPixel(SpritePixel(p, m), kBackground, 128));
  EXPECT_NE(At(m), BlendPixel(SpritePixel(p, m), kBackground));
}

TEST_F(BoardPaintTest, LiftedPieceCastsAShadowMadeOnDemand) {
  TPiece& p = P(1, 1);
  for (auto& s : p.Shadows) s.clear();
  const int w = p.Width, h = p.Height;
  // A shadow pixel that falls right of the sprite's rectangle.
  const std::vector<TColor32> shadow = MakeShadow(UnpackSprite(p, 0), ShadowGrey(Board->EdgeShade));
  int sx = -1, sy = -1;
  for (int y = 0; y < h && sx < 0; ++y)
    for (int x = w - 4; x < w; ++x)
      if (shadow[static_cast<std::size_t>(y) * w + x] >> 24) {
        sx = x;
        sy = y;
        break;
      }
  ASSERT_GE(sx, 0);
  const TPoint beside{p.X + sx + 4, p.Y + sy + 4};
  Paint();
  EXPECT_EQ(At(beside), kBackground);
  Mouse(vnmouse::kDown, Middle(p));
  ASSERT_EQ(p.Moving, 1);
  Paint();
  ASSERT_FALSE(p.Shadows[0].empty());
  EXPECT_EQ(p.Shadows[0], shadow);
  EXPECT_EQ(At(beside), BlendPixel(shadow[static_cast<std::size_t>(sy) * w + sx], kBackground));
  EXPECT_EQ(At(Middle(p)), BlendPixel(SpritePixel(p, Middle(p)), BlendPixel(shadow[static_cast<std::size_t>(h / 2 - 4) * w + (w / 2 - 4)], kBackground)));
}

TEST_F(BoardPaintTest, PausedBoardShowsNoPieces) {
  Board->PauseLayer();
  Paint();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(At(Middle(P(c, r))), kBackground);
  Board->ResumeLayer();
  Paint();
  EXPECT_NE(At(Middle(P(1, 1))), kBackground);
}

TEST_F(BoardPaintTest, RubberBandIsDrawnByTheEngine) {
  Mouse(vnmouse::kDown, {600, 500});
  Mouse(vnmouse::kMove, {700, 560});
  Paint();
  EXPECT_EQ(At({600, 500}), 0xFFFF0000u);  // Windows colour 255 is red
  EXPECT_EQ(At({699, 559}), 0xFFFF0000u);
  EXPECT_EQ(At({650, 530}), BlendPixel(0x40FF0000u, kBackground));
  Mouse(vnmouse::kMove, {700, 500});  // a flat band is not drawn
  Paint();
  EXPECT_EQ(At({650, 500}), kBackground);
}

TEST_F(BoardPaintTest, TurningPieceIsDrawnFromItsPreviousSprite) {
  TPiece& p = P(1, 1);
  const TPoint click = Middle(p);
  Mouse(vnmouse::kDown, click, vnmouse::kButtonOther);
  ASSERT_EQ(p.Rotating, 1);
  Paint();
  // Near the pivot the turned sprite still shows the same opaque body.
  EXPECT_EQ(At(click) >> 24, 0xFFu);
  EXPECT_NE(At(click), kBackground);
}

// The puzzle put together in a turned rotation looks exactly like the upright one turned.
TEST_F(BoardPaintTest, AssembledPuzzleInAnyRotationIsTheUprightPictureTurned) {
  const TPoint anchor{500, 300};
  auto assemble = [&](int Rotation) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        P(c, r).Rotation = static_cast<std::uint8_t>(Rotation);
        JoinAt(c, r, anchor);
      }
    Paint();
    Bitmap32 region(210, 210);
    region.Draw(0, 0, TRect{anchor.X, anchor.Y, anchor.X + 210, anchor.Y + 210}, Scope.Buffer());
    return region;
  };
  const Bitmap32 upright = assemble(0);
  EXPECT_TRUE(Board->CheckCompletion());
  ASSERT_NE(upright, upright.Rotated90());
  ASSERT_EQ(upright.Pixel(105, 105) >> 24, 0xFFu);
  EXPECT_EQ(assemble(1), upright.Rotated90());
  EXPECT_EQ(assemble(2), upright.Rotated180());
  EXPECT_EQ(assemble(3), upright.Rotated270());
  EXPECT_TRUE(Board->CheckCompletion());
}

// A drag step shows again only the part of the surface it changed, and everything it changed lies
// inside that part; other repaints show the whole surface.
TEST_F(BoardPaintTest, DragStepShowsOnlyWhatItChanged) {
  TPiece& p = P(1, 1);
  TPoint m = Middle(p);
  Mouse(vnmouse::kDown, m);
  ASSERT_EQ(p.Moving, 1);
  const TPoint steps[] = {{7, 3}, {-40, 25}, {0, -1}, {120, 90}};
  for (const TPoint d : steps) {
    Paint();
    const Bitmap32 before = Scope.Buffer();
    const TRect was{p.X, p.Y, p.X + p.RotatedWidth(p.Rotation) + 4, p.Y + p.RotatedHeight(p.Rotation) + 4};
    Scope.Buffer().Clear(kBackground);
    m = {m.X + d.X, m.Y + d.Y};
    Mouse(vnmouse::kMove, m);
    const TRect now{p.X, p.Y, p.X + p.RotatedWidth(p.Rotation) + 4, p.Y + p.RotatedHeight(p.Rotation) + 4};
    const TRect shown = Scope.PaintBox().LastInvalidated();
    EXPECT_EQ(shown, UnionRect(was, now));
    int changed = 0;
    for (int y = 0; y < kBoardH; ++y)
      for (int x = 0; x < kBoardW; ++x)
        if (before.Pixel(x, y) != At({x, y})) {
          ++changed;
          ASSERT_TRUE(x >= shown.Left && x < shown.Right && y >= shown.Top && y < shown.Bottom)
              << "(" << x << "," << y << ") changed outside the part shown";
        }
    EXPECT_GT(changed, 0);
  }
  Mouse(vnmouse::kUp, m);
  EXPECT_EQ(Scope.PaintBox().LastInvalidated(), (TRect{0, 0, kBoardW, kBoardH}));
}
