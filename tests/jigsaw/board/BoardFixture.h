#pragma once
// A real 3 x 3 puzzle on a board in its own headless engine, with helpers that act like the
// player's mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/GuiTestSupport.h"
#include "support/PieceBody.h"
#include "jigsaw/uTemplateGenerator.h"
#include "jigsaw/uVnJigsawBoard.h"
#include "jigsaw/uVnJigsawSprites.h"
#include "services/uVnConfig.h"

namespace tessellon::boardtest {

// Records the game messages the board sends.
struct TMessage {
  std::uint32_t Number;
  std::int32_t P1, P2;
  friend bool operator==(const TMessage&, const TMessage&) = default;
};

class TRecordingApp : public IVnGUIApplication {
public:
  void HandleMessage(std::uint32_t Number, std::int32_t& P1, std::int32_t& P2) override {
    Messages.push_back({Number, P1, P2});
  }
  int Count(std::int32_t P1, std::int32_t P2) const {
    int n = 0;
    for (const TMessage& m : Messages)
      if (m.Number == 1024 && m.P1 == P1 && m.P2 == P2) ++n;
    return n;
  }
  std::vector<TMessage> Messages;
};

// The 3 x 3 layout of a 210 x 210 picture (cells of 70), made once per program.
inline const TJigsawSpriteCreator& Layout3x3() {
  static const std::unique_ptr<TJigsawSpriteCreator> creator = [] {
    StandardFunc().Seed(7);
    Bitmap32 picture(210, 210);
    for (int y = 0; y < 210; ++y)
      for (int x = 0; x < 210; ++x)
        picture.SetPixel(x, y, 0xFF000000u | (static_cast<unsigned>(x) << 16) | (static_cast<unsigned>(y) << 8) | 0x40u);
    auto c = std::make_unique<TJigsawSpriteCreator>(picture);
    c->LoadLibrary(TemplateLibraryBlock(kDefaultTemplateSeed));
    c->Difficulty = 0;
    c->Execute();
    return c;
  }();
  return *creator;
}

class BoardTest : public ::testing::Test {
protected:
  static constexpr int kBoardW = 1000, kBoardH = 800;

  guitest::TEngineScope Scope{kBoardW, kBoardH};
  TRecordingApp App;
  TVnGUIPtr<TVnJigsawBoard> Board = TVnGUIObject::CreateRoot<TVnJigsawBoard>();
  int Wins = 0;
  int Joins = 0;

  void SetUp() override {
    const TJigsawSpriteCreator& c = Layout3x3();
    ASSERT_EQ(c.Columns(), 3);
    ASSERT_EQ(c.Rows(), 3);
    Board->SetSize(kBoardW, kBoardH);
    Board->SetApplication(&App);
    Board->SetPieces(c.Pieces(), c.Columns(), c.Rows());
    Board->CellWidth = c.Collection().CellWidth();
    Board->CellHeight = c.Collection().CellHeight();
    Board->OnWin = [this](TObject*) { ++Wins; };
    Board->OnJoin = [this](TObject*) { ++Joins; };
    Board->InitLayer();
    Board->StartLayer();
    Scatter();
  }

  TPiece& P(int Column, int Row) { return *Board->Pieces[Row][Column]; }

  // Every piece apart from the others (whatever the size of its knobs), rotation 0, not joined.
  void Scatter() {
    int pitch = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) pitch = std::max({pitch, P(c, r).Width + 5, P(c, r).Height + 5});
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        TPiece& p = P(c, r);
        p.X = 20 + c * pitch;
        p.Y = 20 + r * pitch;
        p.Rotation = 0;
        p.Joined = 0;
      }
  }

  // A point of the piece's body, on the board: the middle of its cell.
  static TPoint Middle(const TPiece& p) {
    const TPoint b = testsupport::PieceBody(p);
    return {p.X + b.X, p.Y + b.Y};
  }

  // The middle of the piece's sprite, the board's own idea of where a piece is (rubber band).
  static TPoint Centre(const TPiece& p) {
    return {p.X + p.RotatedWidth(p.Rotation) / 2, p.Y + p.RotatedHeight(p.Rotation) / 2};
  }

  // Puts B over A so that the middles of their cells meet, plus (DX, DY).
  static void Over(TPiece& B, const TPiece& A, int DX, int DY) {
    const TPoint a = Middle(A), b = testsupport::PieceBody(B);
    B.X = a.X - b.X + DX;
    B.Y = a.Y - b.Y + DY;
  }

  void Mouse(std::uint8_t Kind, TPoint At, std::uint8_t Button = vnmouse::kButtonLeft, std::uint8_t Shift = 0) {
    Board->MouseAction(At, Kind, Button, Shift);
  }

  // Presses on the piece's middle, moves by (DX, DY) and releases.
  void Drag(const TPiece& p, int DX, int DY, std::uint8_t Shift = 0) {
    const TPoint m = Middle(p);
    Mouse(vnmouse::kDown, m, vnmouse::kButtonLeft, Shift);
    Mouse(vnmouse::kMove, {m.X + DX / 2, m.Y + DY / 2});
    Mouse(vnmouse::kMove, {m.X + DX, m.Y + DY});
    Mouse(vnmouse::kUp, {m.X + DX, m.Y + DY});
  }

  // Where the piece belongs when the whole puzzle, turned by its rotation, has its corner at Anchor.
  TPoint PlaceFor(const TPiece& p, TPoint Anchor) const {
    const TPoint c = Board->TurnedCorner(p);
    return {Anchor.X + c.X, Anchor.Y + c.Y};
  }

  // Puts (Column, Row) exactly at its place next to a resting piece, joined to it.
  void JoinAt(int Column, int Row, TPoint Anchor) {
    TPiece& p = P(Column, Row);
    const TPoint at = PlaceFor(p, Anchor);
    p.X = at.X;
    p.Y = at.Y;
    p.Joined = 1;
  }
};

}  // namespace tessellon::boardtest
