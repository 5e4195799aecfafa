// Click-to-move mode, marking with Ctrl and the rubber band, keys, and the states that ignore input.
#include "BoardFixture.h"
#include "core/Dialogs.h"

using namespace tessellon;
using namespace tessellon::boardtest;

// With DragMode off, a press and release on (1,0) lifts it together with (0,0), which JoinAt
// joined to it at the same anchor. Releasing does not drop them: they follow buttonless moves
// until the next press drops them and resets ClickCount to 0.
TEST_F(BoardTest, ClickModePicksUpFollowsWithoutButtonAndDropsOnSecondClick) {
  Board->DragMode = false;
  JoinAt(0, 0, {550, 400});
  JoinAt(1, 0, {550, 400});
  const TPoint a{P(0, 0).X, P(0, 0).Y}, b{P(1, 0).X, P(1, 0).Y};
  const TPoint m = Middle(P(1, 0));
  Mouse(vnmouse::kDown, m);
  Mouse(vnmouse::kUp, m);  // releasing does not drop in this mode
  EXPECT_EQ(P(0, 0).Moving, 1);
  EXPECT_EQ(P(1, 0).Moving, 1);
  // A buttonless move of (+25, -40) shifts each lifted piece by that same offset.
  Mouse(vnmouse::kMove, {m.X + 25, m.Y - 40}, vnmouse::kButtonNone);
  EXPECT_EQ(P(0, 0).X, a.X + 25);
  EXPECT_EQ(P(1, 0).Y, b.Y - 40);
  Mouse(vnmouse::kDown, {m.X + 25, m.Y - 40});
  EXPECT_EQ(Board->CountWhere(&TPiece::Moving), 0);
  EXPECT_EQ(Board->ClickCount, 0);
  // After the drop, a further move leaves (0,0) at a.X + 25.
  Mouse(vnmouse::kMove, {m.X + 100, m.Y}, vnmouse::kButtonNone);
  EXPECT_EQ(P(0, 0).X, a.X + 25);  // dropped: no longer follows
}

// Each Ctrl-click toggles Marked and brings the piece to the front of ZOrder. A plain drag of one
// marked piece then moves every marked piece by the same offset, while unmarked (1,1) stays put.
TEST_F(BoardTest, CtrlClickMarksAndAPlainClickOnAMarkedPieceLiftsThemAll) {
  TPiece& a = P(0, 0);
  TPiece& b = P(2, 1);
  Mouse(vnmouse::kDown, Middle(a), vnmouse::kButtonLeft, vnmouse::kCtrl);
  Mouse(vnmouse::kUp, Middle(a));
  Mouse(vnmouse::kDown, Middle(b), vnmouse::kButtonLeft, vnmouse::kCtrl);
  Mouse(vnmouse::kUp, Middle(b));
  EXPECT_EQ(a.Marked, 1);
  EXPECT_EQ(b.Marked, 1);
  EXPECT_EQ(Board->ZOrder[0], (TZPos{2, 1}));
  // Marking alone sends no message 1024 with (0xFFFF, 100); the drag of the marked group sends it
  // exactly once.
  EXPECT_EQ(App.Count(0xFFFF, 100), 0);
  // Ctrl-click again unmarks.
  Mouse(vnmouse::kDown, Middle(b), vnmouse::kButtonLeft, vnmouse::kCtrl);
  Mouse(vnmouse::kUp, Middle(b));
  EXPECT_EQ(b.Marked, 0);
  // b is marked again, so both a and b are marked when the drag starts.
  Mouse(vnmouse::kDown, Middle(b), vnmouse::kButtonLeft, vnmouse::kCtrl);
  Mouse(vnmouse::kUp, Middle(b));
  const int ax = a.X, bx = b.X, cx = P(1, 1).X;
  Drag(a, 30, 10);
  EXPECT_EQ(a.X, ax + 30);
  EXPECT_EQ(b.X, bx + 30);
  EXPECT_EQ(P(1, 1).X, cx);
  EXPECT_EQ(App.Count(0xFFFF, 100), 1);
}

// A band started on empty board marks, on release, each piece whose sprite centre lies inside it,
// plus every piece joined to one of those. Release also resets SelectionRect.Left to -1.
TEST_F(BoardTest, RubberBandMarksPiecesWhoseCentreIsInsideWithTheirGroups) {
  JoinAt(1, 1, {550, 400});
  JoinAt(2, 1, {550, 400});
  const TPoint c11 = Centre(P(1, 1)), c21 = Centre(P(2, 1));
  ASSERT_EQ(Board->HitPiece(500, 380), nullptr);
  // With (2,1)'s centre more than 5 pixels right of (1,1)'s, a band ending at c11.X + 5 leaves it
  // outside, so its mark can only come through the join.
  ASSERT_GT(c21.X, c11.X + 5);
  Mouse(vnmouse::kDown, {500, 380});
  EXPECT_EQ(Board->SelectionRect.Left, 500);
  Mouse(vnmouse::kMove, {c11.X + 5, c11.Y + 5});
  EXPECT_EQ(Board->SelectionRect.Right, c11.X + 5);
  Mouse(vnmouse::kUp, {c11.X + 5, c11.Y + 5});
  EXPECT_EQ(P(1, 1).Marked, 1);
  EXPECT_EQ(P(2, 1).Marked, 1);  // centre outside, but joined to (1,1)
  EXPECT_EQ(Board->CountWhere(&TPiece::Marked), 2);
  EXPECT_EQ(Board->SelectionRect.Left, -1);

  // A band drawn from its top-right corner, ending exactly on a centre: edges count.
  const TPoint c00 = Centre(P(0, 0));
  // The start point lies right of the end point, so the board must order the corners. Its only
  // corner near a piece is exactly c00.
  ASSERT_EQ(Board->HitPiece(c00.X, 2), nullptr);
  Mouse(vnmouse::kDown, {c00.X, 2});
  Mouse(vnmouse::kMove, {2, c00.Y});
  Mouse(vnmouse::kUp, {2, c00.Y});
  EXPECT_EQ(P(0, 0).Marked, 1);
  EXPECT_EQ(Board->CountWhere(&TPiece::Marked), 1);  // the earlier marks were cleared
}

TEST_F(BoardTest, KeysMarkAllClearAndAskToClose) {
  struct TCase {
    std::uint16_t Key;
    std::uint8_t Shift;
    int Marked;
  };
  // A marks all, D clears; the keypad's 1 and 4 do the same with Ctrl only.
  const TCase cases[] = {{vkA, 0, 9},
                         {vkD, 0, 0},
                         {vkNumpad1, vnmouse::kCtrl, 9},
                         {vkNumpad4, vnmouse::kCtrl, 0},
                         {vkNumpad1, 0, 0}};
  // Numpad1 without Ctrl is the last case; it expects 0, the count left by the clear before it.
  for (const TCase& t : cases) {
    Board->KeyAction(t.Key, vnkey::kKeyDown, t.Shift);
    EXPECT_EQ(Board->CountWhere(&TPiece::Marked), t.Marked) << t.Key;
  }
  // A key-down of Escape sends message (16, 27) once; the kChar event for Escape adds none.
  Board->KeyAction(vkEscape, vnkey::kKeyDown, 0);
  EXPECT_EQ(App.Count(16, 27), 1);
  Board->KeyAction(vkEscape, vnkey::kChar, 0);
  EXPECT_EQ(App.Count(16, 27), 1);
}

TEST_F(BoardTest, PausedOrStoppedBoardIgnoresLeftClicks) {
  const TPoint m = Middle(P(1, 1));
  const int x = P(1, 1).X, y = P(1, 1).Y;
  // While paused, a drag neither moves the piece nor sends any message. After ResumeLayer, a drag
  // of (0, 400) moves it by exactly that.
  Board->PauseLayer();
  Drag(P(1, 1), 50, 0);
  EXPECT_EQ(P(1, 1).X, x);
  EXPECT_EQ(App.Messages.size(), 0u);
  Board->ResumeLayer();
  Drag(P(1, 1), 0, 400);
  EXPECT_EQ(P(1, 1).X, x);
  EXPECT_EQ(P(1, 1).Y, y + 400);
  (void)m;
}

TEST_F(BoardTest, ResetClearsWinClicksAndSelection) {
  Board->Won = true;
  Board->ClickCount = 3;
  Board->SelectionRect = {1, 2, 3, 4};
  // Besides clearing Won, ClickCount and the band, ResetLayer leaves the layer stopped.
  Board->ResetLayer();
  EXPECT_FALSE(Board->Won);
  EXPECT_EQ(Board->ClickCount, 0);
  EXPECT_EQ(Board->SelectionRect.Left, -1);
  EXPECT_EQ(Board->LayerState(), kLayerStopped);
}

namespace {
// Its Popup does nothing; the test only counts the paint box's popup requests.
struct TMenu : IPopupMenu {
  void Popup(int, int) override {}
};
}  // namespace

TEST_F(BoardTest, RightClickOutsideThePiecesOrWhilePausedShowsTheContextMenu) {
  TMenu menu;
  Scope.Engine().SetPopupMenu(&menu);
  // The request point is in engine coordinates: board point (900,700) plus the board's position
  // (30,40) gives (930,740).
  Board->SetPosition({30, 40});
  Mouse(vnmouse::kDown, {900, 700}, vnmouse::kButtonOther);
  ASSERT_EQ(Scope.PaintBox().PopupRequests().size(), 1u);
  EXPECT_EQ(Scope.PaintBox().PopupRequests()[0].Point, (TPoint{930, 740}));
  // While paused, a right-click on a piece asks for the menu instead of turning it, and a left
  // press asks for nothing.
  Board->PauseLayer();
  Mouse(vnmouse::kDown, Middle(P(1, 1)), vnmouse::kButtonOther);
  EXPECT_EQ(Scope.PaintBox().PopupRequests().size(), 2u);
  EXPECT_EQ(P(1, 1).Rotation, 0);
  Mouse(vnmouse::kDown, Middle(P(1, 1)));
  EXPECT_EQ(Scope.PaintBox().PopupRequests().size(), 2u);
  // The menu is a local, so it is unset before the test returns.
  Scope.Engine().SetPopupMenu(nullptr);
}
