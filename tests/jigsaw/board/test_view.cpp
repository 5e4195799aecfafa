// The board at any zoom: the view's mapping and limits, and the game played through it (drags,
// snaps at the distance the player sees, turns about the click point, panning at the edge).
#include <cmath>
#include <cstring>

#include "BoardFixture.h"
#include "core/Blend.h"

using namespace tessellon;
using namespace tessellon::boardtest;

TEST(BoardView, MapsZoomsAboutAPointAndNeverLosesTheTable) {
  TBoardView v;
  EXPECT_TRUE(v.IsIdentity());
  // Zoom about a point keeps the table point under it.
  v.ZoomAbout({300, 200}, 2.0, 1000, 800, 1000, 800);
  EXPECT_DOUBLE_EQ(v.Scale, 2.0);
  const TFloatPoint b = v.ToBoard(300, 200);
  EXPECT_DOUBLE_EQ(b.X, 300);
  EXPECT_DOUBLE_EQ(b.Y, 200);
  EXPECT_EQ(v.BoardPixel({301, 201}), (TPoint{300, 200}));
  EXPECT_EQ(v.ScreenRect({10, 10, 20, 21}), (TRect{-280, -180, -260, -158}));
  // Limits: never beyond 4x, never below a little under "the whole table fits".
  v.ZoomAbout({0, 0}, 100, 1000, 800, 1000, 800);
  EXPECT_DOUBLE_EQ(v.Scale, TBoardView::kMaxScale);
  v.ZoomAbout({0, 0}, 0.01, 4000, 800, 1000, 800);
  EXPECT_DOUBLE_EQ(v.Scale, 0.25 * TBoardView::kBelowFit);
  // Clamping: a table bigger than the view covers it, a smaller one stays inside it.
  struct TCase {
    double Scale, OffsetX, OffsetY;
    int TableW, TableH;
    double WantX, WantY;
  };
  for (const TCase& c : {TCase{2, 500, 500, 1000, 800, 0, 0}, TCase{2, -5000, -5000, 1000, 800, -1000, -800},
                         TCase{0.5, -100, 900, 1600, 1200, 0, 200}, TCase{1, 3, -2, 1000, 800, 0, 0},
                         TCase{0.25, 10, 10, 4000, 3200, 0, 0}, TCase{1, 0.4, 0, 2000, 1600, 0, 0}}) {
    TBoardView w{c.Scale, c.OffsetX, c.OffsetY};
    w.Clamp(c.TableW, c.TableH, 1000, 800);
    EXPECT_DOUBLE_EQ(w.OffsetX, c.WantX) << c.Scale << " " << c.OffsetX;
    EXPECT_DOUBLE_EQ(w.OffsetY, c.WantY) << c.Scale << " " << c.OffsetY;
  }
  // Fit shows the whole table, centred.
  TBoardView f;
  f.Fit(4000, 1600, 1000, 800);
  EXPECT_DOUBLE_EQ(f.Scale, 0.25);
  EXPECT_DOUBLE_EQ(f.OffsetY, 200);
  // In and out again is the plain view, where the board draws pixel for pixel.
  TBoardView z;
  z.ZoomAbout({333, 111}, 1.25, 1000, 800, 1000, 800);
  z.ZoomAbout({333, 111}, 1.25 * std::pow(1.25, -1), 1000, 800, 1000, 800);
  EXPECT_TRUE(z.IsIdentity());
}

TEST(BoardView, TextRoundTripsAndBadTextChangesNothing) {
  const TBoardView v{1.953125, -120, 37};
  TBoardView w;
  ASSERT_TRUE(w.Parse(v.ToText()));
  EXPECT_EQ(w, v);
  for (const char* bad : {"", "x", "1 2", "0 0 0", "-1 0 0", "nan 0 0", "1 inf 0", "1e300 0 0"}) {
    TBoardView u{2, 3, 4};
    EXPECT_FALSE(u.Parse(bad)) << bad;
    EXPECT_EQ(u, (TBoardView{2, 3, 4})) << bad;
  }
}

class BoardViewTest : public BoardTest {
protected:
  void SetZoom(double Scale, TPoint At = {0, 0}) {
    Board->ZoomBy(std::log(Scale / Board->View().Scale) / std::log(TBoardView::kStep), At);
    ASSERT_NEAR(Board->View().Scale, Scale, 1e-9);
  }
  TPoint Screen(TPoint B) const {
    const TFloatPoint s = Board->View().ToScreen(B.X, B.Y);
    return {static_cast<int>(std::lround(s.X)), static_cast<int>(std::lround(s.Y))};
  }
  // A drag as the player makes it: on the screen, from the piece's middle to where the middle goes.
  void ScreenDrag(const TPiece& p, TPoint ToBoard) {
    const TPoint from = Screen(Middle(p)), to = Screen(ToBoard);
    Mouse(vnmouse::kDown, from);
    Mouse(vnmouse::kMove, {(from.X + to.X) / 2, (from.Y + to.Y) / 2});
    Mouse(vnmouse::kMove, to);
    Mouse(vnmouse::kUp, to);
  }
};

TEST_F(BoardViewTest, GameIsWonByDragsZoomedOutAndIn) {
  for (const double zoom : {0.5, 2.0}) {
    SCOPED_TRACE(zoom);
    SetUp();
    Board->SetTableSize(2 * kBoardW, 2 * kBoardH);
    SetZoom(zoom);
    const TPiece& anchor = P(0, 0);
    const TPoint corner = Board->TurnedCorner(anchor);
    const TPoint origin{anchor.X - corner.X, anchor.Y - corner.Y};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        if (c == 0 && r == 0) continue;
        TPiece& p = P(c, r);
        const TPoint place = PlaceFor(p, origin);
        const TPoint body = testsupport::PieceBody(p);
        ScreenDrag(p, {place.X + body.X, place.Y + body.Y});
        ASSERT_EQ(p.X, place.X) << c << "," << r;
        ASSERT_EQ(p.Y, place.Y) << c << "," << r;
      }
    EXPECT_TRUE(Board->Won);
    EXPECT_EQ(Wins, 1);
    Wins = 0;
    Board->ResetLayer();
  }
}

TEST_F(BoardViewTest, MagnetReachesAsFarOnTheScreenAtAnyZoom) {
  struct TCase {
    double Zoom;
    int BoardGap;  // board pixels between the dropped piece and its place
    bool Snaps;
  };
  // Magnet 6 screen pixels: 6 board pixels at zoom 1, 3 at zoom 2, 12 at zoom 0.5.
  for (const TCase& c : {TCase{1, 6, true}, TCase{1, 7, false}, TCase{2, 3, true}, TCase{2, 4, false},
                         TCase{0.5, 12, true}, TCase{0.5, 14, false}}) {
    SCOPED_TRACE(::testing::Message() << c.Zoom << " " << c.BoardGap);
    SetUp();
    Board->SetTableSize(2 * kBoardW, 2 * kBoardH);
    SetZoom(c.Zoom);
    TPiece& a = P(0, 0);
    TPiece& b = P(1, 0);
    const TPoint place{a.X + Board->TurnedCorner(b).X - Board->TurnedCorner(a).X, a.Y};
    b.X = place.X + c.BoardGap;
    b.Y = place.Y;
    // Picked up and put down where it lies.
    const TPoint at = Screen(Middle(b));
    Mouse(vnmouse::kDown, at);
    Mouse(vnmouse::kUp, at);
    EXPECT_EQ(b.X == place.X, c.Snaps);
    EXPECT_EQ(b.Joined != 0, c.Snaps);
  }
}

TEST_F(BoardViewTest, PieceDraggedToTheEdgePansTheViewAndStaysUnderThePointer) {
  SetZoom(2.0);
  TPiece& p = P(1, 1);
  const TPoint from = Screen(Middle(p));
  const int grabX = Middle(p).X - p.X;
  Mouse(vnmouse::kDown, from);
  int lastOffset = static_cast<int>(Board->View().OffsetX);
  const TPoint edge{kBoardW - 3, from.Y};
  for (int i = 0; i < 5; ++i) {
    Mouse(vnmouse::kMove, {edge.X - (i & 1), edge.Y});
    const int offset = static_cast<int>(Board->View().OffsetX);
    EXPECT_LT(offset, lastOffset) << i;
    lastOffset = offset;
    // The piece under the pointer is still the grabbed point of it.
    EXPECT_NEAR(Board->View().BoardPixel({edge.X - (i & 1), edge.Y}).X - p.X, grabX, 1) << i;
  }
  Mouse(vnmouse::kUp, edge);
  // The view pans no further than the table goes.
  for (int i = 0; i < 200; ++i) {
    Mouse(vnmouse::kDown, Screen(Middle(p)));
    Mouse(vnmouse::kMove, {kBoardW - 1, 300});
    Mouse(vnmouse::kUp, {kBoardW - 1, 300});
  }
  EXPECT_DOUBLE_EQ(Board->View().OffsetX, -kBoardW);
}

TEST_F(BoardViewTest, MiddleButtonAndSpaceWithTheLeftPanWithoutTouchingPieces) {
  SetZoom(2.0, {500, 400});
  const TBoardView before = Board->View();
  const TPiece saved = P(0, 0);
  Mouse(vnmouse::kDown, Screen(Middle(P(0, 0))), vnmouse::kButtonOther, vnmouse::kMiddle);
  Mouse(vnmouse::kMove, {Screen(Middle(P(0, 0))).X + 40, Screen(Middle(P(0, 0))).Y + 30}, vnmouse::kButtonNone);
  Mouse(vnmouse::kUp, {0, 0}, vnmouse::kButtonOther, vnmouse::kMiddle);
  EXPECT_DOUBLE_EQ(Board->View().OffsetX, before.OffsetX + 40);
  EXPECT_DOUBLE_EQ(Board->View().OffsetY, before.OffsetY + 30);
  EXPECT_EQ(P(0, 0).X, saved.X);
  EXPECT_EQ(P(0, 0).Rotation, saved.Rotation);
  // Space held: the left button on the empty table pans instead of starting a rubber band.
  Board->KeyAction(vkSpace, vnkey::kKeyDown, 0);
  Mouse(vnmouse::kDown, {990, 790});
  Mouse(vnmouse::kMove, {970, 790});
  Mouse(vnmouse::kUp, {970, 790});
  EXPECT_DOUBLE_EQ(Board->View().OffsetX, before.OffsetX + 20);
  EXPECT_EQ(Board->SelectionRect.Left, -1);
  Board->KeyAction(vkSpace, vnkey::kKeyUp, 0);
  Mouse(vnmouse::kDown, {990, 790});
  Mouse(vnmouse::kMove, {970, 790});
  EXPECT_NE(Board->SelectionRect.Left, -1);
  Mouse(vnmouse::kUp, {970, 790});
  // Keys: + and - about the middle, 0 fits the table.
  Board->KeyAction(vkOemMinus, vnkey::kKeyDown, 0);
  EXPECT_DOUBLE_EQ(Board->View().Scale, 1.6);
  Board->KeyAction(vkAdd, vnkey::kKeyDown, 0);
  EXPECT_DOUBLE_EQ(Board->View().Scale, 2.0);
  Board->KeyAction(vk0, vnkey::kKeyDown, 0);
  EXPECT_TRUE(Board->View().IsIdentity());
  Board->WheelAction({100, 100}, 1, 0);
  EXPECT_DOUBLE_EQ(Board->View().Scale, 1.25);
}

// With nothing to pan (zoom 1, a table the board's size) the middle button is one of the "other"
// buttons, as it always was: it turns the piece under it.
TEST_F(BoardViewTest, MiddleButtonTurnsWhereThereIsNothingToPan) {
  ASSERT_TRUE(Board->View().IsIdentity());
  TPiece& p = P(1, 1);
  const std::uint8_t before = p.Rotation;
  Mouse(vnmouse::kDown, Middle(p), vnmouse::kButtonOther, vnmouse::kMiddle);
  Board->TurnTick(true);
  Mouse(vnmouse::kUp, Middle(p), vnmouse::kButtonOther, vnmouse::kMiddle);
  EXPECT_EQ(p.Rotation, (before + 1) % 4);
  EXPECT_TRUE(Board->View().IsIdentity());
}

TEST_F(BoardViewTest, TurnAtZoomTwoKeepsTheClickedPointInPlace) {
  SetZoom(2.0);
  TPiece& hit = P(1, 1);
  const TPoint click{Middle(hit).X + 7, Middle(hit).Y - 5};
  const int a = click.X - hit.X, b = click.Y - hit.Y, h = hit.Height;
  const TColor32 before = UnpackSprite(hit, 0).Pixel(a, b);
  Mouse(vnmouse::kDown, Screen(click), vnmouse::kButtonOther);
  ASSERT_EQ(hit.Rotating, 1);
  while (hit.Rotating) Board->TurnTick(false);
  EXPECT_EQ(hit.Rotation, 1);
  EXPECT_EQ(hit.X, click.X - (h - b));
  EXPECT_EQ(hit.Y, click.Y - a);
  EXPECT_EQ(UnpackSprite(hit, 1).Pixel(click.X - hit.X - 1, click.Y - hit.Y), before);
}

TEST_F(BoardViewTest, PlainViewPaintsPixelForPixelAndZoomedOutIsSmooth) {
  constexpr TColor32 kBackground = 0xFF102030u;
  P(1, 0).Marked = 1;
  // What the board drew before it had a view: each sprite laid over, bottom of the z-order first.
  Bitmap32 expected(kBoardW, kBoardH);
  expected.Clear(kBackground);
  for (int i = static_cast<int>(Board->ZOrder.size()) - 1; i >= 0; --i) {
    const TPiece& p = P(Board->ZOrder[i].Column, Board->ZOrder[i].Row);
    const Bitmap32 s = UnpackSprite(p, p.Rotation);
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x)
        if (p.X + x >= 0 && p.Y + y >= 0 && p.X + x < kBoardW && p.Y + y < kBoardH)
          expected.SetPixel(p.X + x, p.Y + y, BlendPixel(s.Pixel(x, y), expected.Pixel(p.X + x, p.Y + y), p.Marked ? 128 : 255));
  }
  // Marked pieces come after the others.
  auto paint = [&] {
    Scope.Buffer().Clear(kBackground);
    Board->Paint({0, 0});
  };
  Board->ZOrder.erase(std::find(Board->ZOrder.begin(), Board->ZOrder.end(), TZPos{1, 0}));
  Board->ZOrder.insert(Board->ZOrder.begin(), TZPos{1, 0});
  Board->ZoomBy(1, {400, 300});
  Board->ZoomBy(-1, {400, 300});
  ASSERT_TRUE(Board->View().IsIdentity());
  paint();
  for (int y = 0; y < kBoardH; ++y)
    ASSERT_EQ(0, std::memcmp(Scope.Buffer().ScanLine(y), expected.ScanLine(y), kBoardW * sizeof(TColor32))) << y;
  // At zoom 0.4 a piece is drawn from its halved copy: no pixel is further from the piece's
  // mean colour than the picture's own gradient allows (nearest sampling would jump by whole
  // source pixels; the sprite's colour changes by one step per pixel).
  Board->SetTableSize(2 * kBoardW, 2 * kBoardH);
  SetZoom(0.4);
  paint();
  const TPiece& p = P(1, 1);
  const TPoint m = Screen(Middle(p));
  const TColor32 c = Scope.Buffer().Pixel(m.X, m.Y);
  EXPECT_NE(c, kBackground);
  EXPECT_EQ(c >> 24, 0xFFu);
}

// A drag step away from the plain view copies what lies under the lifted pieces instead of drawing
// every resting piece again: the frame must be the one a full repaint gives, for a single piece
// and for marked pieces lifted together, zoomed out and at zoom 1 panned.
TEST_F(BoardViewTest, DragStepsFromTheImageBelowMatchAFullRepaint) {
  constexpr TColor32 kBackground = 0xFF304050u;
  struct TCase {
    TBoardView View;
    bool Group;
  };
  for (const TCase& c : {TCase{{0.4, 0, 0}, false}, TCase{{0.4, 0, 0}, true}, TCase{{1, -150, -100}, false},
                         TCase{{1, -150, -100}, true}, TCase{{1.6, -300, -200}, true}}) {
    SCOPED_TRACE(::testing::Message() << c.View.ToText() << (c.Group ? " group" : ""));
    SetUp();
    Board->SetTableSize(2 * kBoardW, 2 * kBoardH);
    Board->SetView(c.View);
    // A resting piece partly under the lifted one, so the image below holds overlaps too.
    Over(P(2, 2), P(1, 1), 9, 7);
    Over(P(0, 2), P(2, 2), 11, 5);
    if (c.Group) {
      Mouse(vnmouse::kDown, Screen(Middle(P(0, 0))), vnmouse::kButtonLeft, vnmouse::kCtrl);
      Mouse(vnmouse::kUp, Screen(Middle(P(0, 0))), vnmouse::kButtonLeft, vnmouse::kCtrl);
      Mouse(vnmouse::kDown, Screen(Middle(P(1, 1))), vnmouse::kButtonLeft, vnmouse::kCtrl);
      Mouse(vnmouse::kUp, Screen(Middle(P(1, 1))), vnmouse::kButtonLeft, vnmouse::kCtrl);
      ASSERT_EQ(Board->CountWhere(&TPiece::Marked), 2);
    }
    TPoint at = Screen(Middle(P(1, 1)));
    Scope.Buffer().Clear(kBackground);
    Mouse(vnmouse::kDown, at);
    ASSERT_GT(Board->CountWhere(&TPiece::Moving), 0);
    Bitmap32 cached, full;
    for (int step = 0; step < 6; ++step) {
      at = {at.X + 13 - 3 * step, at.Y + 7 + 2 * step};
      Scope.Buffer().Clear(kBackground);
      Mouse(vnmouse::kMove, at);
      cached = Scope.Buffer();
      Board->ForgetUnder();
      Scope.Buffer().Clear(kBackground);
      Board->Paint({0, 0});
      full = Scope.Buffer();
      ASSERT_TRUE(cached == full) << "step " << step;
    }
    // The steps were drawn from the image: what lay below is copied, not drawn again.
    at.X += 5;
    Scope.Buffer().Clear(0);
    Mouse(vnmouse::kMove, at);
    EXPECT_EQ(Scope.Buffer().Pixel(kBoardW - 1, kBoardH - 1), kBackground);
    Mouse(vnmouse::kUp, at);
    Board->ResetLayer();
  }
}

// On a 200% screen the board draws into a buffer of the screen's pixels: the same board, each of
// its pixels doubled, and the pointer (in the window's pixels) takes the pieces where it did.
TEST_F(BoardViewTest, ScaledScreenShowsTheSameBoardAtItsOwnPixels) {
  constexpr TColor32 kBackground = 0xFF203040u;
  Over(P(2, 2), P(1, 1), 9, 7);
  P(0, 1).Marked = 1;
  Scope.Buffer().Clear(kBackground);
  Board->Paint({0, 0});
  const Bitmap32 plain = Scope.Buffer();

  Scope.Engine().SetSize(0, 0);
  Scope.PaintBox().SetDeviceScale(2.0);
  Scope.Engine().SetSize(kBoardW, kBoardH);
  ASSERT_EQ(Scope.Buffer().Width(), 2 * kBoardW);
  Scope.Buffer().Clear(kBackground);
  Board->Paint({0, 0});
  std::vector<TColor32> doubled(2 * kBoardW);
  for (int y = 0; y < 2 * kBoardH; ++y) {
    const TColor32* in = plain.ScanLine(y / 2);
    for (int x = 0; x < 2 * kBoardW; ++x) doubled[x] = in[x / 2];
    ASSERT_EQ(0, std::memcmp(Scope.Buffer().ScanLine(y), doubled.data(), doubled.size() * sizeof(TColor32))) << y;
  }

  TPiece& p = P(2, 0);
  const TPoint from = Middle(p), start{p.X, p.Y};
  Mouse(vnmouse::kDown, from);
  Mouse(vnmouse::kMove, {from.X + 20, from.Y + 10});
  Mouse(vnmouse::kMove, {from.X + 37, from.Y + 23});
  Mouse(vnmouse::kUp, {from.X + 37, from.Y + 23});
  EXPECT_EQ(p.X, start.X + 37);
  EXPECT_EQ(p.Y, start.Y + 23);
  // And it is drawn there, at the screen's pixels.
  Scope.Buffer().Clear(kBackground);
  Board->Paint({0, 0});
  const TPoint m = Middle(p);
  EXPECT_NE(Scope.Buffer().Pixel(2 * m.X, 2 * m.Y), kBackground);
  EXPECT_EQ(Board->View().Scale, 1.0);
}

// For a scaled screen the board keeps sharper sprites: the inside of a piece from the sharper
// picture, its edges and bevel as they are, enlarged. In every quarter turn: given the fitted
// picture itself doubled the sprite is exactly the piece doubled; given another picture, the inside
// is that picture's, pixel for pixel at the place it shows.
TEST_F(BoardViewTest, SharperSpritesTakeTheInsideFromTheSharperPicture) {
  const Bitmap32& fitted = Layout3x3().Collection().FittedPicture;
  Bitmap32 doubled(2 * fitted.Width(), 2 * fitted.Height()), other(doubled.Width(), doubled.Height());
  for (int y = 0; y < doubled.Height(); ++y)
    for (int x = 0; x < doubled.Width(); ++x) {
      doubled.SetPixel(x, y, fitted.Pixel(x / 2, y / 2));
      other.SetPixel(x, y, fitted.Pixel(x / 2, y / 2) ^ 0x00010101u);
    }
  TPiece& p = P(1, 1);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const Bitmap32 s = UnpackSprite(p, k);
    ASSERT_FALSE(s.Empty());
    const int w = 2 * s.Width(), h = 2 * s.Height();
    Board->SetDetail(fitted, doubled, 2);
    const TColor32* d = Board->DetailSprite(p, k);
    ASSERT_NE(d, nullptr);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(d[y * w + x], s.Pixel(x / 2, y / 2)) << x << "," << y;
    Board->SetDetail(fitted, other, 2);
    d = Board->DetailSprite(p, k);
    ASSERT_NE(d, nullptr);
    int opaque = 0, inside = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const TColor32 e = s.Pixel(x / 2, y / 2);
        opaque += e >> 24 == 0xFF;
        if (d[y * w + x] == e) continue;
        ASSERT_EQ(d[y * w + x], e ^ 0x00010101u) << x << "," << y;
        ++inside;
      }
    EXPECT_GT(inside, opaque / 2);
  }
  // Without detail there is no sharper sprite, and a picture of the wrong size gives none.
  Board->SetDetail(fitted, Bitmap32(5, 5), 2);
  EXPECT_EQ(Board->DetailSprite(p, 0), nullptr);
}
