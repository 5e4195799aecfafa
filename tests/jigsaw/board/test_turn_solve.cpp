// Quarter turns about the clicked point, and the solve flights.
#include <cstdlib>

#include "BoardFixture.h"
#include "core/Dialogs.h"

using namespace tessellon;
using namespace tessellon::boardtest;

namespace {
class TAnswer : public IMessageBox {
public:
  explicit TAnswer(TModalResult R) : FResult(R) {}
  TModalResult Show(const std::string& Text, TMsgDlgType, TMsgDlgButtons) override {
    Asked.push_back(Text);
    return FResult;
  }
  std::vector<std::string> Asked;

private:
  TModalResult FResult;
};

struct TBoxScope {
  explicit TBoxScope(IMessageBox* Box) : Previous(SetMessageBox(Box)) {}
  ~TBoxScope() { SetMessageBox(Previous); }
  IMessageBox* Previous;
};
}  // namespace

TEST_F(BoardTest, GroupTurnsAtOnceAboutTheClickPoint) {
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) JoinAt(c, r, {550, 400});
  TPiece& hit = P(1, 1);
  const TPoint click{Middle(hit).X + 7, Middle(hit).Y - 5};
  const int a = click.X - hit.X, b = click.Y - hit.Y, h = hit.Height;
  const TColor32 before = UnpackSprite(hit, 0).Pixel(a, b);
  Mouse(vnmouse::kDown, click, vnmouse::kButtonOther);
  Mouse(vnmouse::kUp, click, vnmouse::kButtonOther);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(P(c, r).Rotation, 1);
      EXPECT_EQ(P(c, r).Rotating, 0);
    }
  EXPECT_EQ(P(2, 2).Rotation, 0);
  EXPECT_FALSE(Board->AnimTimer().Enabled());
  // The clicked point keeps its place: the pixel that was under it is now the one just left of it.
  EXPECT_EQ(hit.X, click.X - (h - b));
  EXPECT_EQ(hit.Y, click.Y - a);
  EXPECT_EQ(UnpackSprite(hit, 1).Pixel(click.X - hit.X - 1, click.Y - hit.Y), before);
  EXPECT_TRUE(Board->Connected(P(0, 0), P(1, 0)));
  EXPECT_TRUE(Board->Connected(P(1, 0), P(1, 1)));
  EXPECT_TRUE(Board->Connected(P(0, 1), P(1, 1)));
  EXPECT_EQ(App.Count(0xFFFF, 101), 1);
  // Four turns bring the group back where it was.
  const TPoint start{P(0, 0).X, P(0, 0).Y};
  for (int i = 0; i < 3; ++i) Mouse(vnmouse::kDown, click, vnmouse::kButtonOther);
  EXPECT_EQ(P(0, 0).Rotation, 0);
  Mouse(vnmouse::kDown, click, vnmouse::kButtonOther);
  EXPECT_EQ(P(0, 0).X, start.X);
  EXPECT_EQ(P(0, 0).Y, start.Y);
}

TEST_F(BoardTest, SinglePieceTurnsInNineStepsOfTenDegrees) {
  TPiece& p = P(1, 1);
  const TPoint click = Middle(p);
  Mouse(vnmouse::kDown, click, vnmouse::kButtonOther);
  EXPECT_EQ(p.Rotating, 1);
  EXPECT_EQ(p.Rotation, 1);
  EXPECT_DOUBLE_EQ(p.Angle, -10);
  EXPECT_TRUE(Board->AnimTimer().Enabled());
  EXPECT_EQ(Board->AnimTimer().Interval(), 20u);
  // Presses are ignored while it turns.
  Mouse(vnmouse::kDown, Middle(P(0, 0)));
  EXPECT_EQ(P(0, 0).Moving, 0);
  for (int step = 2; step <= 8; ++step) Board->TurnTick(false);
  EXPECT_EQ(p.Rotating, 1);
  EXPECT_DOUBLE_EQ(p.Angle, -80);
  Board->TurnTick(false);
  EXPECT_EQ(p.Rotating, 0);
  EXPECT_DOUBLE_EQ(p.Angle, 0);
  EXPECT_FALSE(Board->AnimTimer().Enabled());
}

TEST_F(BoardTest, NoRotationDisablesRightClickTurns) {
  Board->NoRotation = true;
  Mouse(vnmouse::kDown, Middle(P(1, 1)), vnmouse::kButtonOther);
  EXPECT_EQ(P(1, 1).Rotation, 0);
  EXPECT_EQ(Board->CountWhere(&TPiece::Rotating), 0);
  EXPECT_EQ(App.Count(0xFFFF, 101), 0);
}

TEST_F(BoardTest, AutoSolveFliesEveryPieceHomeAndWinsOnce) {
  P(0, 1).Rotation = 3;
  P(2, 2).Rotation = 2;
  Board->AutoSolve(0);
  EXPECT_EQ(Board->CountWhere(&TPiece::Flying), 9);
  EXPECT_TRUE(Board->AnimTimer().Enabled());
  EXPECT_EQ(Board->AnimTimer().Interval(), 10u);
  // Ignored while pieces fly.
  Board->SolveOnePiece();
  int ticks = 0;
  while (Board->CountWhere(&TPiece::Flying) > 0 && ticks < 500) {
    const int x = P(2, 2).X, y = P(2, 2).Y;
    Board->SolveTick();
    // A flying piece moves 15 pixels a tick at most; one that snaps to a neighbour on the way
    // lands on its target at once.
    if (P(2, 2).Flying) {
      EXPECT_LE(std::abs(P(2, 2).X - x), 15);
      EXPECT_LE(std::abs(P(2, 2).Y - y), 15);
    } else {
      EXPECT_EQ(P(2, 2).X, P(2, 2).TargetX);
      EXPECT_EQ(P(2, 2).Y, P(2, 2).TargetY);
    }
    ++ticks;
  }
  ASSERT_EQ(Board->CountWhere(&TPiece::Flying), 0);
  for (auto& row : Board->Pieces)
    for (auto& p : row) {
      EXPECT_EQ(p->Rotation, 0);
      EXPECT_EQ(p->X, p->HomeX);
      EXPECT_EQ(p->Y, p->HomeY);
    }
  EXPECT_EQ(Wins, 1);
  EXPECT_TRUE(Board->Won);
  Board->SolveTick();  // the timer may tick on: nothing more happens
  EXPECT_EQ(Wins, 1);
  // After the win the solve commands do nothing.
  Board->AutoSolve(0);
  EXPECT_EQ(Board->CountWhere(&TPiece::Flying), 0);
}

TEST_F(BoardTest, AutoSolveAsksFirstAndNoChangesNothing) {
  TAnswer no(TModalResult::mrNo);
  TBoxScope scope(&no);
  Board->AutoSolve(1);
  ASSERT_EQ(no.Asked.size(), 1u);
  EXPECT_EQ(no.Asked[0], "Solve all pieces?");
  EXPECT_EQ(Board->CountWhere(&TPiece::Flying), 0);
  Board->AutoSolve(2);
  EXPECT_EQ(no.Asked.size(), 1u);
  EXPECT_EQ(Board->CountWhere(&TPiece::Flying), 0);
  TAnswer yes(TModalResult::mrYes);
  SetMessageBox(&yes);
  Board->AutoSolve(1);
  EXPECT_EQ(Board->CountWhere(&TPiece::Flying), 9);
}

TEST_F(BoardTest, SolveOnePieceFliesTheCurrentPieceToItsNeighbour) {
  Drag(P(1, 1), 0, 300);  // makes (1,1) the current piece
  const TPoint below{P(1, 2).X, P(1, 2).Y};
  P(1, 1).Rotation = 2;
  Board->SolveOnePiece();
  EXPECT_EQ(P(1, 1).Flying, 1);
  EXPECT_EQ(P(1, 1).Rotation, 0);
  EXPECT_EQ(Board->ZOrder[0], (TZPos{1, 2}));
  EXPECT_EQ(Board->ZOrder[1], (TZPos{1, 1}));
  const int joinsBefore = Joins;
  Board->SolveTick();
  EXPECT_EQ(Joins, joinsBefore);  // still on its way
  for (int i = 0; i < 200 && Board->CountWhere(&TPiece::Flying) > 0; ++i) Board->SolveTick();
  EXPECT_EQ(Board->CountWhere(&TPiece::Flying), 0);
  // Landing by its neighbour is a join.
  EXPECT_EQ(Joins, joinsBefore + 1);
  EXPECT_EQ(P(1, 2).X, below.X);  // the neighbour stays
  EXPECT_TRUE(Board->Connected(P(1, 1), P(1, 2)));
  EXPECT_EQ(Wins, 0);
}

TEST_F(BoardTest, SolveOnePieceDoesNothingWhenEveryPieceIsJoinedOrTheBoardIsStopped) {
  for (auto& row : Board->Pieces)
    for (auto& p : row) p->Joined = 1;
  StandardFunc().Seed(1);
  Board->SolveOnePiece();
  EXPECT_EQ(Board->CountWhere(&TPiece::Flying), 0);
  EXPECT_FALSE(Board->AnimTimer().Enabled());
  P(2, 0).Joined = 0;
  Board->PauseLayer();
  Board->SolveOnePiece();
  EXPECT_EQ(Board->CountWhere(&TPiece::Flying), 0);
  Board->ResumeLayer();
  Board->SolveOnePiece();  // the one free piece is found even when the draws miss it
  EXPECT_EQ(P(2, 0).Flying, 1);
}

// The piece flies to the neighbour below, else right, else left, else above.
TEST_F(BoardTest, SolveOnePiecePrefersTheNeighbourBelowThenRightLeftAbove) {
  struct TCase {
    int Columns, Rows;
    TPoint Current;
    TZPos Neighbour;
  };
  const TCase cases[] = {
      {3, 3, {1, 1}, {1, 2}}, {3, 3, {1, 2}, {2, 2}}, {3, 3, {2, 2}, {1, 2}}, {1, 3, {0, 2}, {0, 1}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(testing::Message() << t.Columns << "x" << t.Rows << " piece " << t.Current.X << "," << t.Current.Y);
    Board->SetPieces(Layout3x3().Pieces(), t.Columns, t.Rows);
    Board->InitLayer();
    Board->StartLayer();
    Board->CurrentPiece = t.Current;
    Board->SolveOnePiece();
    EXPECT_EQ(P(t.Current.X, t.Current.Y).Flying, 1);
    EXPECT_EQ(Board->ZOrder[0], t.Neighbour);
    Board->AnimTimer().SetEnabled(false);
  }
}
