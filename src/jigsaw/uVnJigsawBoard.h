#pragma once
// The puzzle board: an in-game control that holds its own copy of every piece, draws them from
// their packed sprites and turns mouse and key events into picking up, dragging, dropping,
// snapping, marking and turning pieces; it also flies pieces home for the solve commands and
// reports the win. Piece positions are in the board's own coordinates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Geometry.h"
#include "core/Transform.h"
#include "gui/uVnAppControlLayer.h"
#include "gui/uVnGameMessages.h"
#include "jigsaw/uVnBoardView.h"
#include "jigsaw/uVnJigsawTypes.h"
#include "services/uVnThreadTimer.h"
#include "sound/uVnSoundEvents.h"

namespace tessellon {

// One z-order entry; entry 0 of the z-order is the topmost piece.
struct TZPos {
  std::uint16_t Column = 0;
  std::uint16_t Row = 0;
  friend bool operator==(const TZPos&, const TZPos&) = default;
};
using TZOrder = std::vector<TZPos>;

// Source-over of W x H pixels at (X, Y), clipped to Dst; positions wide, so a piece far off the
// board cannot overflow the clipping.
void BlendPixels(Bitmap32& Dst, std::int64_t X, std::int64_t Y, const TColor32* Src, int W, int H,
                 std::uint8_t Master);

class TVnCustomJigsawBoard : public TVnAppControlLayerItem {
public:
  TVnCustomJigsawBoard();
  ~TVnCustomJigsawBoard() override;
  std::string ClassName() const override { return "TVnCustomJigsawBoard"; }

  // --- Fields.
  TPieces Pieces;
  std::int32_t Columns = 0, Rows = 0;
  std::int32_t CellWidth = 0, CellHeight = 0;
  std::uint8_t EdgeShade = 0;
  bool NoRotation = false;
  TZOrder ZOrder;
  std::uint8_t TurnStep = 10;   // degrees per turning step
  std::uint8_t SolveStep = 15;  // pixels per solving step and axis
  std::uint8_t ClickCount = 0;  // left presses since the last drop (click mode)
  TPoint LastMouse;
  TRect SelectionRect{-1, -1, -1, -1};  // (x1, y1, x2, y2); x1 = -1 means none
  TPoint CurrentPiece{-1, -1};          // (column, row) of the last left pick
  bool Won = false;
  // Where the solve commands put the picture's top left on the table: the table's own top left,
  // unless the game keeps the picture's home elsewhere (a big game's, in the middle of its table
  // under the guide).
  TPoint HomeOrigin{0, 0};

  // --- Properties.
  bool DragMode = true;
  // Snap distance in screen pixels, as the player sees it: at zoom 2 it reaches half as far on
  // the table.
  std::uint8_t Magnet = 6;
  TNotifyEvent OnWin;
  // Pieces were joined: a drop snapped, or pieces flown home by the solve commands landed.
  TNotifyEvent OnJoin;

  TVnThreadTimer& AnimTimer() { return *FAnimTimer; }

  // --- The view (zoom and pan) and the table it shows.
  // The table in board coordinates; 0 x 0 (the default) is the board control's own size.
  void SetTableSize(int W, int H);
  int TableWidth() const { return FTableW > 0 ? FTableW : Width(); }
  int TableHeight() const { return FTableH > 0 ? FTableH : Height(); }
  const TBoardView& View() const { return FView; }
  // Clamped to the table, repainted, reported.
  void SetView(const TBoardView& Value);
  // Steps zoom steps (negative out) about the point At of the board control.
  void ZoomBy(double Steps, TPoint At);
  void ZoomToFit();
  // Pans by (DX, DY) screen pixels as far as the table allows; whether the view moved. Quietly:
  // the caller reports the change (OnViewChanged) and repaints, once for all its steps.
  bool PanBy(double DX, double DY);
  // How far the magnet reaches on the table.
  double MagnetReach() const { return Magnet / FView.Scale; }
  // The view changed (the player zoomed or panned).
  TNotifyEvent OnViewChanged;
  // For a screen with more pixels than the game's (a 200% screen): the fitted picture, and the
  // same at Factor times its size. Pieces shown larger than their own size take their inside from
  // the larger one, so the picture stays sharp; their edges, knobs and shadows are enlarged as they
  // are. An empty Detailed picture (or Factor below 2) turns it off.
  void SetDetail(const Bitmap32& Fitted, Bitmap32 Detailed, int Factor);
  int DetailFactor() const { return FDetailFactor; }
  // The sprite of rotation K at Factor times its size, made when first asked and kept with the
  // piece (within a memory budget); null without detail.
  const TColor32* DetailSprite(TPiece& P, int K);
  // What lies under the lifted pieces changed in a way the board cannot see (a control below it,
  // pieces shown or hidden from outside): the next drag step paints everything again.
  void ForgetUnder() { FUnderValid = false; }

  // Copies of the given pieces (sprites and shadows included); Column and Row from the array.
  void SetPieces(const TPieces& Source, int NewColumns, int NewRows);
  virtual void FreePieces();
  virtual void SolveOnePiece();
  // Ask = 1 asks first, 0 does not, anything else does nothing.
  virtual void AutoSolve(int Ask);

  // --- Control and layer overrides.
  void Init() override;
  void PaintSelf(TPoint Origin) override;
  bool HidesBelow() const override;
  // The board draws its pieces itself: it keeps no picture of its size, which nothing would show.
  void Resized() override;
  void MouseAction(TPoint P, std::uint8_t Kind, std::uint8_t Button, std::uint8_t Shift) override;
  void KeyAction(std::uint16_t Key, std::uint8_t Kind, std::uint8_t Shift) override;
  void WheelAction(TPoint P, double Steps, std::uint8_t Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y, bool& Handled, bool& Repaint) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y, bool& Handled, bool& Repaint) override;
  void MouseMove(TShiftState Shift, int X, int Y, bool& Handled, bool& Repaint) override;
  void KeyDown(std::uint16_t Key, TShiftState Shift, bool& Handled, bool& Repaint) override;
  void InitLayer() override;
  void ResetLayer() override;
  void PauseLayer() override;
  void ResumeLayer() override;

  // --- The rules, open for the application and tests.
  TPiece* PieceAt(int Column, int Row) const;
  // Corner of the piece in the frame of the whole puzzle turned by its rotation.
  TPoint TurnedCorner(const TPiece& P) const;
  bool Connected(const TPiece& P, const TPiece& N) const;
  // On success P and the neighbour get Joined and SnapX/SnapY the snapped position.
  bool TrySnap(TPiece& P, int& SnapX, int& SnapY);
  using TVnGUIControl::BringToFront;
  void BringToFront(int Column, int Row);
  void PickGroup(TPiece& P);
  void MarkGroup(TPiece& P);
  // The topmost visible piece with a non-zero sprite pixel at (X, Y), or null.
  TPiece* HitPiece(int X, int Y);
  void ClearFlags();
  void Drop();
  int SnapMoving();
  void Relax();
  void KeepGroupInside(TPiece& S);
  // The completion test; fires the win once. Returns whether the puzzle is complete.
  bool CheckCompletion();
  int CountWhere(std::uint8_t TPiece::* Flag) const;

  // Turning.
  void StartTurn(TPiece& P, int X, int Y);
  // Direct = true ends every turn at once (a group turn), false is one animation step.
  void TurnTick(bool Direct);
  void EndTurn(TPiece& P);
  // Solving.
  void SolveTick();

protected:
  // The sprite of rotation K unpacked into the reused buffer; null when it does not exist.
  const TColor32* UnpackSprite(TPiece& P, int K);
  void EnsureShadow(TPiece& P);
  void DrawSprite(Bitmap32& Dst, TPoint Origin, TPiece& P, std::uint8_t Master);
  void DrawShadow(Bitmap32& Dst, TPoint Origin, TPiece& P);
  void DrawTurning(Bitmap32& Dst, TPoint Origin, TPiece& P);
  void ContextMenu(int X, int Y);
  void Sound(std::int32_t Action, std::int32_t Id) { SendCommand(kGameMessageCommand, Action, Id); }
  void StartTimer(std::uint32_t Interval, bool Solving);

private:
  // A step from a piece to one of its four grid neighbours.
  struct TGridStep {
    std::int8_t Column, Row;
  };
  using TNeighbourOrder = std::array<TGridStep, 4>;
  // Row by row, column by column: above, left, right, below. A piece within reach of several
  // neighbours snaps to the first of them.
  static constexpr TNeighbourOrder kSnapOrder{{{0, -1}, {-1, 0}, {1, 0}, {0, 1}}};
  // Above, below, left, right. The group walks go this way; it decides the order in which the
  // pieces of a group come to the front, and so which of them tries to snap first.
  static constexpr TNeighbourOrder kGroupOrder{{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};
  // Below, right, left, above: the neighbour a piece solved on its own flies to.
  static constexpr TNeighbourOrder kSolveOrder{{{0, 1}, {1, 0}, {-1, 0}, {0, -1}}};

  struct TNoLeave {
    void operator()(TPiece&) const {}
  };

  std::vector<TColor32> FSpriteImage;

  // Reduced copies (box-filtered halvings) of a piece's sprites and shadows, made when a piece is
  // first drawn smaller than half its size, so far-out zooms are not aliased.
  struct TMipLevel {
    int W = 0, H = 0;
    std::vector<TColor32> Pixels;
  };
  struct TPieceMips {
    std::array<std::vector<TMipLevel>, 4> Sprite, Shadow;
    std::array<std::vector<TColor32>, 4> Detail;
  };
  Bitmap32 FDetailFitted, FDetailPicture;
  int FDetailFactor = 0;
  std::size_t FDetailBytes = 0;
  std::vector<std::unique_ptr<TPieceMips>> FMips;  // by Row * Columns + Column
  // Level Level (1 = half size) of a piece's sprite or shadow, or null.
  const TMipLevel* MipLevel(TPiece& P, int Level, bool Shadow);
  // Pixels of W x H at the board rectangle Board, drawn through the view (scaled, mip level
  // chosen); Source gives level 0.
  void DrawScaled(Bitmap32& Dst, TPoint Origin, TPiece& P, const TRect& Board, bool Shadow, std::uint8_t Master);
  // The part of the buffer the board's pieces may cover.
  bool OnScreen(TPoint Origin, const TRect& Board, const Bitmap32& Dst) const;

  TBoardView FView;
  int FTableW = 0, FTableH = 0;
  // Panning with the middle button or Space and the left one: the last screen point.
  bool FPanning = false;
  bool FSpaceHeld = false;
  TPoint FPanLast;
  // Where the last mouse event was, in the board control's own pixels.
  TPoint FScreenMouse;
  bool FViewMoved = false;
  std::vector<TColor32> FScaledLine;
  std::vector<std::int32_t> FScaledColumns;
  void ViewChanged();
  // Panning with the middle button, or the left one on the empty table while Space is held;
  // whether the event was taken.
  bool PanAction(TPoint P, std::uint8_t Kind, std::uint8_t Button, std::uint8_t Shift);
  // Whether the view has anywhere to go: zoomed or panned, or a table larger than the board.
  bool CanPan() const;
  // A dragged piece near the edge of the view pulls the view along.
  void EdgePan(TPoint P);
  // + and - zoom about the middle of the view, 0 fits the table; whether Key was one of them.
  bool ViewKey(std::uint16_t Key, std::uint8_t Shift);
  // Where the last paint put the board's (0, 0) in the buffer, and what a drag step changed there:
  // such a step shows only that part again.
  TPoint FPaintOrigin;
  TRect FMoveDamage;
  // While pieces are lifted at a zoom other than 1 unpanned: the buffer as it was once everything
  // below them was drawn (controls under the board, the resting pieces), so that a drag step
  // copies it instead of drawing thousands of pieces again. Kept for the view, place and buffer
  // it was made for; everything that changes the resting pieces forgets it.
  Bitmap32 FUnder;
  bool FUnderValid = false;
  // The view the last paint drew through: FView, times the screen's scale on a scaled screen.
  TBoardView FPaintView;
  TBoardView FUnderView;
  TPoint FUnderOrigin;
  const Bitmap32* FUnderBuffer = nullptr;
  // Pieces are lifted and nothing else moves: every marked piece is lifted too, so the resting
  // pieces are all drawn before any lifted one.
  bool UnderUsable() const;
  // The view pieces are drawn through on a screen of that scale, and where the board's (0, 0)
  // lands in its buffer.
  TBoardView PaintView(double DeviceScale) const;
  static TPoint DeviceOrigin(TPoint Origin, double DeviceScale);
  // The kept image below is the one a paint with this buffer, view and origin would take.
  bool UnderMatches(const Bitmap32& Buffer, const TBoardView& View, TPoint Origin) const;
  // The pieces being dragged with their shadows, in board coordinates.
  TRect MovingBounds() const;
  Bitmap32 FTurnImage;
  TAffineTransform FTransform;
  std::unique_ptr<TVnThreadTimer> FAnimTimer;

  TPiece* Neighbour(const TPiece& P, TGridStep Step) const {
    return PieceAt(P.Column + Step.Column, P.Row + Step.Row);
  }
  // The first neighbour of P in Order that Accept takes, or null.
  template <class FAccept>
  TPiece* FindNeighbour(const TPiece& P, const TNeighbourOrder& Order, FAccept&& Accept) const;
  // Depth first from Start, neighbours in kGroupOrder: the walk goes on to a neighbour that is not
  // Taken and is Linked(piece, neighbour). Enter(piece) runs as the walk reaches a piece (Start
  // first) and makes it Taken, so the walk's own flag is its visited mark and a piece that has it
  // before the walk stops the walk there. Leave(piece) runs once the piece's neighbours are done.
  template <class FTaken, class FLinked, class FEnter, class FLeave = TNoLeave>
  void Walk(TPiece& Start, FTaken&& Taken, FLinked&& Linked, FEnter&& Enter, FLeave&& Leave = {});
  // The walk over Connected links.
  template <class FTaken, class FEnter, class FLeave = TNoLeave>
  void WalkGroup(TPiece& Start, FTaken&& Taken, FEnter&& Enter, FLeave&& Leave = {}) {
    Walk(Start, Taken, [this](const TPiece& P, const TPiece& N) { return Connected(P, N); }, Enter, Leave);
  }
  // Start's group: Start and every piece Connected to it, each once.
  void CollectGroup(TPiece& Start, std::vector<TPiece*>& Group);

  int SnapMovingPass(int Depth);
  bool TrySnapImpl(TPiece& P, int& SnapX, int& SnapY, bool* JoinedChanged);
  void KeepGroupInsideImpl(TPiece& S, std::vector<TPiece*>& Group);
};

template <class FAccept>
TPiece* TVnCustomJigsawBoard::FindNeighbour(const TPiece& P, const TNeighbourOrder& Order, FAccept&& Accept) const {
  for (const TGridStep& step : Order)
    if (TPiece* n = Neighbour(P, step); n && Accept(*n)) return n;
  return nullptr;
}

template <class FTaken, class FLinked, class FEnter, class FLeave>
void TVnCustomJigsawBoard::Walk(TPiece& Start, FTaken&& Taken, FLinked&& Linked, FEnter&& Enter, FLeave&& Leave) {
  if (Taken(Start)) return;
  Enter(Start);
  // The path from Start, with the next neighbour to try at each piece; a loop rather than
  // recursion, so that a big group cannot exhaust the stack.
  struct TVisit {
    TPiece* Piece;
    std::size_t Next;
  };
  std::vector<TVisit> path{{&Start, 0}};
  while (!path.empty()) {
    TPiece& p = *path.back().Piece;
    const std::size_t k = path.back().Next++;
    if (k == kGroupOrder.size()) {
      path.pop_back();
      Leave(p);
    } else if (TPiece* n = Neighbour(p, kGroupOrder[k]); n && !Taken(*n) && Linked(p, *n)) {
      Enter(*n);
      path.push_back({n, 0});
    }
  }
}

class TVnJigsawBoard : public TVnCustomJigsawBoard {
public:
  std::string ClassName() const override { return "TVnJigsawBoard"; }
};

}  // namespace tessellon
