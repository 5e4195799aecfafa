// Quarter turns about the clicked point and the solve flights of the board.
#include <algorithm>
#include <cmath>

#include "core/Dialogs.h"
#include "jigsaw/uVnJigsawBoard.h"
#include "services/uVnConfig.h"

namespace tessellon {

// --- Turning ----------------------------------------------------------------------------------

void TVnCustomJigsawBoard::StartTurn(TPiece& P, int X, int Y) {
  // Turning changes the resting pieces, so the kept image below the lifted pieces can no longer be
  // copied.
  FUnderValid = false;
  // A piece already turning counts as taken and stops the walk there; every piece of the group
  // stores the same clicked point as its pivot, relative to its own corner.
  WalkGroup(
      P, [](const TPiece& p) { return p.Rotating != 0; },
      [X, Y](TPiece& p) {
        p.Rotating = 1;
        p.PivotX = X - p.X;
        p.PivotY = Y - p.Y;
      },
      // Only after the neighbours: the links are judged in the old rotation.
      [this](TPiece& p) {
        // One quarter turn on, wrapping 3 back to 0.
        p.Rotation = static_cast<std::uint8_t>((p.Rotation + 1) % 4);
        BringToFront(p.Column, p.Row);
      });
}

void TVnCustomJigsawBoard::TurnTick(bool Direct) {
  FUnderValid = false;
  for (auto& row : Pieces)
    for (auto& p : row) {
      if (!p->Rotating) continue;
      // The angle falls by TurnStep each tick; at the default 10 it passes -90 on the ninth tick
      // and the turn ends.
      p->Angle -= TurnStep;
      if (Direct || p->Angle <= -90) EndTurn(*p);
    }
  Relax();
  // The timer stops only once no piece is still rotating.
  if (CountWhere(&TPiece::Rotating) == 0) AnimTimer().SetEnabled(false);
  Repaint();
}

void TVnCustomJigsawBoard::EndTurn(TPiece& P) {
  FUnderValid = false;
  // A joined piece also ends the turns of the neighbours turning with it.
  Walk(
      P, [](const TPiece& p) { return p.Rotating == 0; },
      [](const TPiece& p, const TPiece&) { return p.Joined != 0; },
      [](TPiece& p) {
        // StartTurn has already advanced Rotation, so this is the rotation before the turn; for
        // example, Rotation 0 gives 3.
        const int previous = (p.Rotation + 3) & 3;
        const double h = p.RotatedHeight(previous);
        // Rounded so the pivot stays put to the pixel.
        p.X = static_cast<std::int32_t>(std::lround(p.X + p.PivotX + p.PivotY - h));
        p.Y = static_cast<std::int32_t>(std::lround(p.Y + p.PivotY - p.PivotX));
        p.Rotating = 0;
        p.Angle = 0;
      });
}

// --- Solving ----------------------------------------------------------------------------------

void TVnCustomJigsawBoard::SolveOnePiece() {
  FUnderValid = false;
  if (LayerState() != kLayerRunning || Won || CountWhere(&TPiece::Rotating) > 0 ||
      CountWhere(&TPiece::Flying) > 0 || Rows <= 0 || Columns <= 0)
    return;
  TPiece* P = nullptr;
  // The last picked piece is preferred while it is not yet joined.
  if (TPiece* current = PieceAt(CurrentPiece.X, CurrentPiece.Y); current && !current->Joined) P = current;
  if (!P) {
    int failed = 0;
    // Up to 501 random cells are drawn; once 499 or more draws have missed, the pick is replaced
    // by a scan that keeps the last unjoined piece in row order.
    for (int draw = 0; draw < 501; ++draw) {
      const int c = StandardFunc().RandomInt(Columns);
      const int r = StandardFunc().RandomInt(Rows);
      TPiece* candidate = PieceAt(c, r);
      if (candidate && !candidate->Joined) {
        P = candidate;
        break;
      }
      ++failed;
    }
    if (failed >= 499) {
      P = nullptr;
      for (auto& row : Pieces)
        for (auto& p : row)
          if (!p->Joined) P = p.get();
    }
  }
  if (!P) return;
  // The first neighbour that exists in kSolveOrder is taken, whether or not it is joined.
  TPiece* N = FindNeighbour(*P, kSolveOrder, [](const TPiece&) { return true; });
  if (!N) return;
  P->Rotation = 0;
  N->Rotation = 0;
  // In the same column the target keeps N's X and offsets Y by the home distance; for example,
  // HomeY 80, N's HomeY 40 and N's Y 200 give TargetY 240.
  if (N->Column == P->Column) {
    P->TargetX = N->X;
    P->TargetY = P->HomeY + N->Y - N->HomeY;
  } else {
    P->TargetX = P->HomeX + N->X - N->HomeX;
    P->TargetY = N->Y;
  }
  StartTimer(10, true);
  P->Flying = 1;
  BringToFront(P->Column, P->Row);
  BringToFront(N->Column, N->Row);
}

void TVnCustomJigsawBoard::AutoSolve(int Ask) {
  FUnderValid = false;
  // Values of Ask other than 0 and 1 return before anything changes.
  if (Ask != 0 && Ask != 1) return;
  if (LayerState() != kLayerRunning || Won || CountWhere(&TPiece::Rotating) > 0 || CountWhere(&TPiece::Flying) > 0)
    return;
  if (Ask == 1 && MessageDlg("Solve all pieces?", TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo) !=
                      TModalResult::mrYes)
    return;
  for (auto& row : Pieces)
    for (auto& p : row) {
      p->Rotation = 0;
      p->Flying = 1;
      p->TargetX = HomeOrigin.X + p->HomeX;
      p->TargetY = HomeOrigin.Y + p->HomeY;
    }
  StartTimer(10, true);
}

namespace {
std::int32_t StepTowards(std::int32_t From, std::int32_t To, int Step) {
  // The result moves at most Step toward To; for example, From 100, To 130 and Step 15 give 115,
  // while To 110 gives 110.
  if (To < From - Step) return From - Step;
  if (To > From + Step) return From + Step;
  return To;
}
}  // namespace

void TVnCustomJigsawBoard::SolveTick() {
  FUnderValid = false;
  if (CountWhere(&TPiece::Flying) == 0) return;
  bool landed = false;
  for (auto& row : Pieces)
    for (auto& p : row) {
      if (!p->Flying) continue;
      p->X = StepTowards(p->X, p->TargetX, SolveStep);
      p->Y = StepTowards(p->Y, p->TargetY, SolveStep);
      int sx = 0, sy = 0;
      // A snapped piece is placed at its target rather than at SnapX/SnapY; the join sound plays
      // only when the last flying piece lands this way.
      if (TrySnap(*p, sx, sy)) {
        p->Flying = 0;
        p->X = p->TargetX;
        p->Y = p->TargetY;
        landed = true;
        if (CountWhere(&TPiece::Flying) == 0) Sound(kCmdPlaySoundOnce, kSoundJoin);
      } else if (p->X == p->TargetX && p->Y == p->TargetY) {
        p->Flying = 0;
        p->Joined = 1;
        landed = true;
        Relax();
      }
    }
  Repaint();
  if (CountWhere(&TPiece::Flying) == 0) CheckCompletion();
  // OnJoin fires at most once per tick, however many pieces landed in it.
  if (landed && OnJoin) OnJoin(this);
}

}  // namespace tessellon
