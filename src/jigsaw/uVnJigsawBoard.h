#pragma once
// The puzzle board: an in-game control that holds its own copy of every piece, draws them from
// their packed sprites and turns mouse and key events into picking up, dragging, dropping,
// snapping, marking and turning pieces; it also flies pieces home for the solve commands and
// reports the win. Piece positions are in the board's own coordinates.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Geometry.h"
#include "core/Transform.h"
#include "gui/uVnAppControlLayer.h"
#include "gui/uVnGameMessages.h"
#include "jigsaw/uRLE.h"
#include "jigsaw/uVnJigsawTypes.h"
#include "services/uVnThreadTimer.h"
#include "sound/uVnSoundEvents.h"

namespace tessellon {

class TJigsawProject2;

// One z-order entry; entry 0 of the z-order is the topmost piece.
struct TZPos {
  std::uint16_t Column = 0;
  std::uint16_t Row = 0;
  friend bool operator==(const TZPos&, const TZPos&) = default;
};
using TZOrder = std::vector<TZPos>;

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

  // --- Properties.
  TJigsawProject2* Project = nullptr;  // kept for the application, not used here
  bool DragMode = true;
  std::uint8_t Magnet = 6;
  TNotifyEvent OnWin;
  TNotifyEvent OnLoose;  // never fired by the board

  TVnThreadTimer& AnimTimer() { return *FAnimTimer; }

  // Copies of the given pieces (sprites and shadows included); Column and Row from the array.
  void SetPieces(const TPieces& Source, int NewColumns, int NewRows);
  virtual void FreePieces();
  virtual void SolveOnePiece();
  // Ask = 1 asks first, 0 does not, anything else does nothing.
  virtual void AutoSolve(int Ask);

  // --- Control and layer overrides.
  void Init() override;
  void PaintSelf(TPoint Origin) override;
  void MouseAction(TPoint P, std::uint8_t Kind, std::uint8_t Button, std::uint8_t Shift) override;
  void KeyAction(std::uint16_t Key, std::uint8_t Kind, std::uint8_t Shift) override;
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
  const TColor32* UnpackSprite(const TPiece& P, int K);
  void EnsureShadow(TPiece& P);
  void DrawSprite(Bitmap32& Dst, TPoint Origin, TPiece& P, std::uint8_t Master);
  void DrawTurning(Bitmap32& Dst, TPoint Origin, TPiece& P);
  void ContextMenu(int X, int Y);
  void Sound(std::int32_t Action, std::int32_t Id) { SendCommand(kGameMessageCommand, Action, Id); }
  void StartTimer(std::uint32_t Interval, bool Solving);

private:
  std::unique_ptr<TRLE> FPacker;
  std::vector<std::uint8_t> FDivTable;  // t[i] = i div 25, for shadow blur
  std::vector<TColor32> FSpriteImage;
  Bitmap32 FTurnImage;
  std::vector<TColor32> FShadowImage;
  TAffineTransform FTransform;
  std::unique_ptr<TVnThreadTimer> FAnimTimer;
  int SnapMovingPass(int Depth);
  bool TrySnapImpl(TPiece& P, int& SnapX, int& SnapY, bool* JoinedChanged);
  void KeepGroupInsideImpl(TPiece& S, std::vector<TPiece*>* Group);
};

class TVnJigsawBoard : public TVnCustomJigsawBoard {
public:
  std::string ClassName() const override { return "TVnJigsawBoard"; }
};

}  // namespace tessellon
