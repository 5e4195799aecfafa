// Snapping, joining, groups, keeping pieces on the board and the completion test.
#include <algorithm>
#include <random>

#include "BoardFixture.h"

using namespace tessellon;
using namespace tessellon::boardtest;

TEST_F(BoardTest, ZOrderStartsColumnByColumnAndPickUpBringsToFront) {
  ASSERT_EQ(Board->ZOrder.size(), 9u);
  EXPECT_EQ(Board->ZOrder[0], (TZPos{0, 0}));
  EXPECT_EQ(Board->ZOrder[1], (TZPos{0, 1}));
  EXPECT_EQ(Board->ZOrder[3], (TZPos{1, 0}));
  Board->BringToFront(1, 2);
  EXPECT_EQ(Board->ZOrder[0], (TZPos{1, 2}));
  EXPECT_EQ(Board->ZOrder[1], (TZPos{0, 0}));
  EXPECT_EQ(Board->ZOrder[6], (TZPos{2, 0}));  // entries below the old place keep theirs
}

TEST_F(BoardTest, HitTestReadsTheSpritePixelsTopFirst) {
  TPiece& a = P(0, 0);
  TPiece& b = P(1, 0);
  Over(b, a, 10, 10);
  const TPoint m = Middle(a);
  EXPECT_EQ(Board->HitPiece(m.X, m.Y), &a);  // (0,0) is above (1,0) at first
  Board->BringToFront(1, 0);
  EXPECT_EQ(Board->HitPiece(m.X, m.Y), &b);
  // A transparent corner of a sprite is not a hit even inside its rectangle.
  const Bitmap32 sprite = UnpackSprite(a, 0);
  int tx = -1, ty = -1;
  for (int y = 0; y < sprite.Height() && tx < 0; ++y)
    for (int x = 0; x < sprite.Width(); ++x)
      if (sprite.Pixel(x, y) == 0) {
        tx = x;
        ty = y;
        break;
      }
  ASSERT_GE(tx, 0);
  b.X = 600;
  EXPECT_EQ(Board->HitPiece(a.X + tx, a.Y + ty), nullptr);
  a.Visible = 0;
  EXPECT_EQ(Board->HitPiece(m.X, m.Y), nullptr);
}

// Dropping next to the right neighbour: within the magnet distance on both axes joins.
TEST_F(BoardTest, SnapDistanceSixJoinsSevenDoesNot) {
  struct TCase {
    int Rotation, DX, DY;
    bool Joins;
  };
  const TCase cases[] = {
      {0, 6, 0, true},  {0, 7, 0, false}, {0, -6, 6, true}, {0, 0, -7, false},
      {1, 6, -6, true}, {1, -7, 0, false}, {2, 6, 6, true}, {3, 0, 7, false},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << "rotation " << t.Rotation << " offset " << t.DX << "," << t.DY);
    Scatter();
    TPiece& left = P(0, 0);
    TPiece& right = P(1, 0);
    left.Rotation = right.Rotation = static_cast<std::uint8_t>(t.Rotation);
    const TPoint want = PlaceFor(left, {400, 300});
    right.X = PlaceFor(right, {400, 300}).X;
    right.Y = PlaceFor(right, {400, 300}).Y;
    const int joinsBefore = Joins;
    Drag(left, want.X + t.DX - left.X, want.Y + t.DY - left.Y);
    EXPECT_EQ(left.Joined != 0, t.Joins);
    EXPECT_EQ(right.Joined != 0, t.Joins);
    // The join is told once per drop that joined, and never for a drop that did not.
    EXPECT_EQ(Joins - joinsBefore, t.Joins ? 1 : 0);
    if (t.Joins) {
      EXPECT_EQ(left.X, want.X);
      EXPECT_EQ(left.Y, want.Y);
      EXPECT_TRUE(Board->Connected(left, right));
    } else {
      EXPECT_EQ(left.X, want.X + t.DX);
    }
    EXPECT_EQ(Board->CountWhere(&TPiece::Moving), 0);
  }
  EXPECT_GE(App.Count(0xFFFF, 102), 4);
}

TEST_F(BoardTest, DifferentRotationsNeverJoin) {
  TPiece& left = P(0, 0);
  TPiece& right = P(1, 0);
  right.Rotation = 1;
  right.X = 500;
  right.Y = 300;
  for (int rot : {0, 2}) {
    left.Rotation = static_cast<std::uint8_t>(rot);
    // Exactly where rotation 1 would put it, and exactly on top of the neighbour.
    const TPoint c1 = Board->TurnedCorner(right);
    TPiece probe = left;
    probe.Rotation = 1;
    const TPoint c0 = Board->TurnedCorner(probe);
    for (TPoint at : {TPoint{right.X + c0.X - c1.X, right.Y + c0.Y - c1.Y}, TPoint{right.X, right.Y}}) {
      left.X = 20;
      left.Y = 20;
      Board->BringToFront(0, 0);
      Drag(left, at.X - left.X, at.Y - left.Y);
      EXPECT_EQ(left.Joined, 0);
      EXPECT_EQ(right.Joined, 0);
    }
  }
}

namespace {
// Drags every piece, in a shuffled order, to its place in the turned puzzle give or take 3
// pixels; returns the wins counted after each drop.
std::vector<int> AssembleByDragging(BoardTest& T, std::function<TPiece&(int, int)> Piece,
                                    std::function<void(const TPiece&, int, int)> Drag,
                                    std::function<TPoint(const TPiece&)> Place, const int& Wins) {
  std::vector<int> order(9);
  for (int i = 0; i < 9; ++i) order[i] = i;
  std::mt19937 rng(3);
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<int> wins;
  int k = 0;
  for (int i : order) {
    TPiece& p = Piece(i % 3, i / 3);
    const TPoint want = Place(p);
    const int jitter = (k++ % 7) - 3;
    Drag(p, want.X + jitter - p.X, want.Y - jitter - p.Y);
    wins.push_back(Wins);
  }
  (void)T;
  return wins;
}
}  // namespace

TEST_F(BoardTest, PuzzleAssembledByDraggingWinsExactlyOnceInEveryRotation) {
  for (int rot : {0, 2, 1, 3}) {
    SCOPED_TRACE(rot);
    Board->ResetLayer();
    Board->StartLayer();
    Wins = 0;
    App.Messages.clear();
    Scatter();
    for (auto& row : Board->Pieces)
      for (auto& p : row) p->Rotation = static_cast<std::uint8_t>(rot);
    const std::vector<int> wins = AssembleByDragging(
        *this, [this](int c, int r) -> TPiece& { return P(c, r); },
        [this](const TPiece& p, int dx, int dy) { Drag(p, dx, dy); },
        [this](const TPiece& p) { return PlaceFor(p, {550, 400}); }, Wins);
    for (std::size_t i = 0; i + 1 < wins.size(); ++i) EXPECT_EQ(wins[i], 0) << "after drop " << i;
    EXPECT_EQ(wins.back(), 1);
    EXPECT_TRUE(Board->Won);
    EXPECT_EQ(App.Count(0xFFFE, 107), 1);
    EXPECT_EQ(App.Count(0, 0), 1);  // sounds stopped before the win music
    // Every pair of grid neighbours ends linked, at the offsets of the turned puzzle.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        if (c < 2) {
          EXPECT_TRUE(Board->Connected(P(c, r), P(c + 1, r)));
        }
        if (r < 2) {
          EXPECT_TRUE(Board->Connected(P(c, r), P(c, r + 1)));
        }
      }
    // Moving the finished puzzle again does not report a second win.
    Drag(P(1, 1), 40, 30);
    EXPECT_EQ(Wins, 1);
    EXPECT_EQ(App.Count(0xFFFE, 107), 1);
  }
}

TEST_F(BoardTest, AGroupMovesAsOne) {
  JoinAt(0, 0, {550, 400});
  JoinAt(1, 0, {550, 400});
  JoinAt(1, 1, {550, 400});
  const TPiece& far = P(2, 2);
  const int farX = far.X;
  const TPoint a{P(0, 0).X, P(0, 0).Y}, b{P(1, 0).X, P(1, 0).Y}, c{P(1, 1).X, P(1, 1).Y};
  Drag(P(1, 0), 37, -21);
  EXPECT_EQ(P(0, 0).X, a.X + 37);
  EXPECT_EQ(P(0, 0).Y, a.Y - 21);
  EXPECT_EQ(P(1, 0).X, b.X + 37);
  EXPECT_EQ(P(1, 1).X, c.X + 37);
  EXPECT_EQ(P(1, 1).Y, c.Y - 21);
  EXPECT_EQ(far.X, farX);
  EXPECT_EQ(App.Count(0xFFFF, 100), 1);
  // The group was picked from the clicked piece: all three are on top.
  std::vector<TZPos> top(Board->ZOrder.begin(), Board->ZOrder.begin() + 3);
  for (TZPos z : {TZPos{0, 0}, TZPos{1, 0}, TZPos{1, 1}})
    EXPECT_NE(std::find(top.begin(), top.end(), z), top.end());
}

TEST_F(BoardTest, SinglePieceDraggedOffTheBoardStaysHalfVisible) {
  TPiece& p = P(0, 0);
  Drag(p, -500, -500);
  EXPECT_EQ(p.X, -(p.Width / 2));
  EXPECT_EQ(p.Y, -(p.Height / 2));
  Drag(P(2, 2), 2000, 2000);
  EXPECT_EQ(P(2, 2).X, kBoardW - P(2, 2).Width / 2);
  EXPECT_EQ(P(2, 2).Y, kBoardH - P(2, 2).Height / 2);
}

TEST_F(BoardTest, GroupDroppedBeyondTheRightEdgeComesBackByOnePieceWidth) {
  JoinAt(0, 1, {550, 400});
  JoinAt(1, 1, {550, 400});
  JoinAt(2, 1, {550, 400});
  Drag(P(0, 1), 2000, 0);
  // The walk starts at the topmost piece of the group.
  const TZPos top = Board->ZOrder[0];
  const TPiece& s = P(top.Column, top.Row);
  const int minX = std::min({P(0, 1).X, P(1, 1).X, P(2, 1).X});
  EXPECT_EQ(minX, kBoardW - s.Width);
  EXPECT_TRUE(Board->Connected(P(0, 1), P(1, 1)));
  EXPECT_TRUE(Board->Connected(P(1, 1), P(2, 1)));
  // Above the top edge: the group's bottom edge comes to the start piece's height.
  Drag(P(1, 1), 0, -2000);
  const TZPos top2 = Board->ZOrder[0];
  const int maxY = std::max({P(0, 1).Y + P(0, 1).Height, P(1, 1).Y + P(1, 1).Height, P(2, 1).Y + P(2, 1).Height});
  EXPECT_EQ(maxY, P(top2.Column, top2.Row).Height);
}

TEST_F(BoardTest, CompletionNeedsEveryPieceInOneGroup) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) JoinAt(c, r, {100, 100});
  P(2, 2).X += 7;  // one piece just out of reach
  EXPECT_FALSE(Board->CheckCompletion());
  EXPECT_EQ(Wins, 0);
  P(2, 2).X -= 1;
  EXPECT_TRUE(Board->CheckCompletion());
  EXPECT_TRUE(Board->CheckCompletion());
  EXPECT_EQ(Wins, 1);
}

// The neighbours are tried above, left, right, below: a piece within reach of several snaps to the
// first of them that is resting, in the same rotation and close enough.
TEST_F(BoardTest, TrySnapTriesTheNeighboursAboveLeftRightBelow) {
  enum { kAbove, kLeft, kRight, kBelow, kNone };
  const TPoint cells[4] = {{1, 0}, {0, 1}, {2, 1}, {1, 2}};
  // Each neighbour lies so that it pulls (1,1) to a different place, all within reach.
  const TPoint pulls[4] = {{-3, 1}, {2, -2}, {4, 3}, {-1, -4}};
  enum TState { kResting, kMoving, kFlying, kTurned, kFar };
  struct TCase {
    TState States[4];
    int Expected;
  };
  const TCase cases[] = {
      {{kResting, kResting, kResting, kResting}, kAbove},
      {{kMoving, kResting, kResting, kResting}, kLeft},
      {{kFar, kResting, kResting, kResting}, kLeft},
      {{kFlying, kTurned, kResting, kResting}, kRight},
      {{kFar, kMoving, kFar, kResting}, kBelow},
      {{kFar, kFar, kResting, kFar}, kRight},
      {{kTurned, kFlying, kMoving, kFar}, kNone},
  };
  const TPoint anchor{550, 400};
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&t - cases));
    Scatter();
    Board->ClearFlags();
    TPiece& p = P(1, 1);
    const TPoint start = PlaceFor(p, anchor);
    p.X = start.X;
    p.Y = start.Y;
    for (int k = 0; k < 4; ++k) {
      TPiece& n = P(cells[k].X, cells[k].Y);
      const TPoint at = PlaceFor(n, {anchor.X + pulls[k].X, anchor.Y + pulls[k].Y});
      n.X = at.X;
      n.Y = at.Y + (t.States[k] == kFar ? 20 : 0);
      n.Moving = t.States[k] == kMoving;
      n.Flying = t.States[k] == kFlying;
      if (t.States[k] == kTurned) n.Rotation = 2;
    }
    int sx = 0, sy = 0;
    const bool snapped = Board->TrySnap(p, sx, sy);
    ASSERT_EQ(snapped, t.Expected != kNone);
    EXPECT_EQ(p.Joined, snapped ? 1 : 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(P(cells[k].X, cells[k].Y).Joined, k == t.Expected ? 1 : 0) << k;
    if (!snapped) continue;
    EXPECT_EQ(sx, start.X + pulls[t.Expected].X);
    EXPECT_EQ(sy, start.Y + pulls[t.Expected].Y);
    EXPECT_EQ(p.X, start.X);  // TrySnap only reports the place
  }
  Board->ClearFlags();
}

// Dropped between two resting neighbours that pull it apart by more than the magnet reaches, a
// piece ends where the one tried first puts it, whichever side the other one pulls to.
TEST_F(BoardTest, PieceDroppedBetweenTwoNeighboursTakesThePlaceOfTheOneTriedFirst) {
  struct TCase {
    TPoint First, Second;  // cells of the neighbours of (1,1), in the order they are tried
  };
  const TCase cases[] = {
      {{1, 0}, {0, 1}}, {{0, 1}, {2, 1}}, {{2, 1}, {1, 2}}, {{1, 0}, {1, 2}}, {{0, 1}, {1, 2}},
  };
  const TPoint anchor{550, 400};
  for (const TCase& t : cases) {
    for (int side : {-1, 1}) {
      SCOPED_TRACE(testing::Message() << "first " << t.First.X << "," << t.First.Y << " second " << t.Second.X
                                      << "," << t.Second.Y << " side " << side);
      Scatter();
      TPiece& first = P(t.First.X, t.First.Y);
      TPiece& second = P(t.Second.X, t.Second.Y);
      const TPoint a = PlaceFor(first, {anchor.X + 5 * side, anchor.Y});
      first.X = a.X;
      first.Y = a.Y;
      const TPoint b = PlaceFor(second, {anchor.X - 5 * side, anchor.Y});
      second.X = b.X;
      second.Y = b.Y;
      TPiece& p = P(1, 1);
      const TPoint want = PlaceFor(p, anchor);
      Drag(p, want.X - p.X, want.Y - p.Y);
      EXPECT_EQ(p.X, want.X + 5 * side);
      EXPECT_EQ(p.Y, want.Y);
      EXPECT_EQ(first.Joined, 1);
      EXPECT_EQ(second.Joined, 0);
      EXPECT_EQ(first.X, a.X);  // the resting neighbour stays
    }
  }
}

// A group walk goes depth first, above, below, left, right; pick-up and marking bring the pieces
// to the front as they are reached, a turn as it finishes them. The order decides which piece of
// a lifted group tries to snap first.
TEST_F(BoardTest, GroupWalksReachThePiecesInAFixedOrder) {
  enum TWalk { kPick, kMark, kTurn };
  struct TCase {
    TWalk Walk;
    TZPos Start;
    TZPos Front[9];
  };
  const TCase cases[] = {
      {kPick, {1, 1}, {{2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}, {1, 0}, {1, 1}}},
      {kPick, {0, 0}, {{2, 2}, {2, 1}, {2, 0}, {1, 0}, {1, 1}, {1, 2}, {0, 2}, {0, 1}, {0, 0}}},
      {kMark, {2, 1}, {{2, 2}, {0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}, {2, 0}, {2, 1}}},
      {kTurn, {1, 1}, {{1, 1}, {1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}}},
      {kTurn, {0, 0}, {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&t - cases));
    Board->ClearFlags();
    for (auto& row : Board->Pieces)
      for (auto& p : row) p->Rotation = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) JoinAt(c, r, {550, 400});
    TPiece& s = P(t.Start.Column, t.Start.Row);
    switch (t.Walk) {
      case kPick: Board->PickGroup(s); break;
      case kMark: Board->MarkGroup(s); break;
      case kTurn: Board->StartTurn(s, s.X + 10, s.Y + 10); break;
    }
    EXPECT_EQ(TZOrder(Board->ZOrder.begin(), Board->ZOrder.begin() + 9),
              TZOrder(std::begin(t.Front), std::end(t.Front)));
  }
  Board->ClearFlags();
}
