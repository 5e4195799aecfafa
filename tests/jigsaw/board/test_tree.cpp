// The board inside the control tree: copies of the pieces, events routed by the workspace, and
// the animation timer driving a turn on the main loop.
#include <chrono>

#include "BoardFixture.h"
#include "core/Blend.h"
#include "core/MainThread.h"
#include "gui/uVnGUIWorkspace.h"

using namespace tessellon;
using namespace tessellon::boardtest;

// Checks that SetPieces gives the board its own pieces with the source's piece state and joins,
// but with grid cells taken from their place in the array and every board-only field back at its
// default.
TEST(BoardPieces, SetPiecesCopiesThePiecesButNotWhatABoardDidWithThem) {
  guitest::TEngineScope scope;
  const TJigsawSpriteCreator& c = Layout3x3();
  TPieces source;
  source.resize(3);
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) {
      auto p = std::make_unique<TPiece>(*c.Pieces()[r][col]);
      // Every board-only field is set to a non-default value, so the later comparison with a
      // default TPieceBoardState shows SetPieces resets them rather than copying them.
      p->Marked = p->Moving = p->Rotating = p->Flying = 1;
      p->Visible = 0;
      p->WalkMark = 1;
      p->TargetX = p->TargetY = 40;
      p->PivotX = p->PivotY = 12.5;
      p->Angle = -30;
      // Alternating 0 and 1 by cell shows Joined is carried over piece by piece, unlike the
      // board-only flags.
      p->Joined = static_cast<std::uint8_t>((r + col) % 2);
      p->StartX = 1000 + col;
      // 99 is outside the 3x3 grid, so the expected Column and Row can only come from where
      // SetPieces finds the piece.
      p->Column = p->Row = 99;
      source[r].push_back(std::move(p));
    }
  auto board = TVnGUIObject::CreateRoot<TVnJigsawBoard>();
  EXPECT_TRUE(board->AcceptsMouse());
  EXPECT_EQ(board->Magnet, 6);
  EXPECT_TRUE(board->DragMode);
  board->SetPieces(source, 3, 3);
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) {
      const TPiece& s = *source[r][col];
      const TPiece& p = *board->Pieces[r][col];
      SCOPED_TRACE(testing::Message() << "piece " << col << "," << r);
      // The expected state is the source's own, with only the cell replaced by the array indices.
      TPieceState want = s;
      want.Column = col;
      want.Row = r;
      EXPECT_TRUE(static_cast<const TPieceState&>(p) == want);
      EXPECT_EQ(p.Joined, (r + col) % 2);
      EXPECT_EQ(p.StartX, 1000 + col);
      EXPECT_TRUE(static_cast<const TPieceBoardState&>(p) == TPieceBoardState{});
      EXPECT_EQ(p.Sprites, s.Sprites);
      EXPECT_EQ(p.Shadows, s.Shadows);
      EXPECT_EQ(p.ShadowPixels, s.ShadowPixels);
    }
  // Clearing the source destroys its unique_ptrs, so a sprite still present on the board shows the
  // board's pieces outlive them.
  source.clear();  // the board's copies do not depend on the source
  EXPECT_FALSE(board->Pieces[1][1]->Sprites[board->Pieces[1][1]->Rotation & 3].empty());
  board->FreePieces();
  EXPECT_TRUE(board->Pieces.empty());
}

TEST(BoardTree, WorkspaceRoutesADragToTheBoard) {
  guitest::TEngineScope scope(800, 600);
  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  root->SetSize(800, 600);
  root->SetEnabled(true);  // the application enables its workspace when a game runs
  TVnJigsawBoard* board = TVnGUIObject::Create<TVnJigsawBoard>(*root);
  // The board sits at (50,20) on the surface, so every point sent to the workspace adds that
  // offset to board coordinates.
  board->SetPosition({50, 20});
  board->SetSize(700, 560);
  const TJigsawSpriteCreator& c = Layout3x3();
  board->SetPieces(c.Pieces(), 3, 3);
  board->CellWidth = c.Collection().CellWidth();
  board->CellHeight = c.Collection().CellHeight();
  board->InitLayer();
  board->StartLayer();
  TPiece& p = *board->Pieces[1][1];
  p.X = 300;
  p.Rotation = 0;
  p.Y = 200;
  const TPoint m{50 + p.X + p.Width / 2, 20 + p.Y + p.Height / 2};  // surface coordinates
  root->DispatchMouse(m, vnmouse::kDown, vnmouse::kButtonLeft, 0);
  EXPECT_EQ(p.Moving, 1);
  // The move and release are (40,10) from the press, so the piece should end at (300+40, 200+10) =
  // (340,210) and no longer be moving.
  root->DispatchMouse({m.X + 40, m.Y + 10}, vnmouse::kMove, vnmouse::kButtonLeft, 0);
  root->DispatchMouse({m.X + 40, m.Y + 10}, vnmouse::kUp, vnmouse::kButtonLeft, 0);
  EXPECT_EQ(p.X, 340);
  EXPECT_EQ(p.Y, 210);
  EXPECT_EQ(p.Moving, 0);
  // Painted at the board's place on the surface.
  scope.Buffer().Clear(0xFF000000u);
  root->RepaintAll();
  const Bitmap32 sprite = UnpackSprite(p, 0);
  // The expected colour is the sprite's middle pixel blended over the black the buffer was cleared
  // to, found at the board's offset plus the piece's place.
  EXPECT_EQ(scope.Buffer().Pixel(50 + p.X + p.Width / 2, 20 + p.Y + p.Height / 2),
            BlendPixel(sprite.Pixel(p.Width / 2, p.Height / 2), 0xFF000000u));
}

TEST_F(BoardTest, TimerTicksOnTheMainLoopFinishATurn) {
  // The test needs the simple main loop to deliver timer ticks, so it skips when another loop is
  // installed.
  auto* loop = dynamic_cast<TSimpleMainLoop*>(&MainThread());
  if (!loop) GTEST_SKIP() << "no simple main loop installed";
  TPiece& p = P(1, 1);
  Mouse(vnmouse::kDown, Middle(p), vnmouse::kButtonOther);
  ASSERT_EQ(p.Rotating, 1);
  // Bounded by the condition, not by timing: the ticks only have to arrive.
  EXPECT_TRUE(loop->ProcessUntil([&] { return p.Rotating == 0; }, std::chrono::milliseconds(10000)));
  // Once Rotating drops to 0 the quarter turn has ended at rotation 1, and the animation timer
  // must have stopped itself.
  EXPECT_EQ(p.Rotation, 1);
  EXPECT_FALSE(Board->AnimTimer().Enabled());
}
