// Quarter turns about the clicked point and the solve flights of the board.
#include <algorithm>
#include <cmath>

#include "core/Dialogs.h"
#include "jigsaw/uVnJigsawBoard.h"
#include "services/uVnConfig.h"

namespace tessellon {

// --- Turning ----------------------------------------------------------------------------------

void TVnCustomJigsawBoard::StartTurn(TPiece& P, int X, int Y) {
  if (P.Rotating) return;
  P.Rotating = 1;
  P.PivotX = X - P.X;
  P.PivotY = Y - P.Y;
  if (P.Joined) {
    const int dc[4] = {0, 0, -1, 1}, dr[4] = {-1, 1, 0, 0};
    for (int k = 0; k < 4; ++k)
      if (TPiece* n = PieceAt(P.Column + dc[k], P.Row + dr[k]))
        if (Connected(P, *n)) StartTurn(*n, X, Y);
  }
  // Only after the neighbours: the links are judged in the old rotation.
  P.Rotation = static_cast<std::uint8_t>((P.Rotation + 1) % 4);
  BringToFront(P.Column, P.Row);
}

void TVnCustomJigsawBoard::TurnTick(bool Direct) {
  for (auto& row : Pieces)
    for (auto& p : row) {
      if (!p->Rotating) continue;
      p->Angle -= TurnStep;
      if (Direct || p->Angle <= -90) EndTurn(*p);
    }
  Relax();
  if (CountWhere(&TPiece::Rotating) == 0) AnimTimer().SetEnabled(false);
  Repaint();
}

void TVnCustomJigsawBoard::EndTurn(TPiece& P) {
  if (!P.Rotating) return;
  const int previous = (P.Rotation + 3) & 3;
  const double h = P.RotatedHeight(previous);
  // Rounded so the pivot stays put to the pixel.
  P.X = static_cast<std::int32_t>(std::lround(P.X + P.PivotX + P.PivotY - h));
  P.Y = static_cast<std::int32_t>(std::lround(P.Y + P.PivotY - P.PivotX));
  P.Rotating = 0;
  P.Angle = 0;
  if (P.Joined) {
    const int dc[4] = {0, 0, -1, 1}, dr[4] = {-1, 1, 0, 0};
    for (int k = 0; k < 4; ++k)
      if (TPiece* n = PieceAt(P.Column + dc[k], P.Row + dr[k]))
        if (n->Rotating) EndTurn(*n);
  }
}

// --- Solving ----------------------------------------------------------------------------------

void TVnCustomJigsawBoard::SolveOnePiece() {
  if (LayerState() != kLayerRunning || Won || CountWhere(&TPiece::Rotating) > 0 ||
      CountWhere(&TPiece::Flying) > 0 || Rows <= 0 || Columns <= 0)
    return;
  TPiece* P = nullptr;
  if (TPiece* current = PieceAt(CurrentPiece.X, CurrentPiece.Y); current && !current->Joined) P = current;
  if (!P) {
    int failed = 0;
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
  TPiece* N = nullptr;
  if (TPiece* below = PieceAt(P->Column, P->Row + 1)) N = below;
  else if (TPiece* right = PieceAt(P->Column + 1, P->Row)) N = right;
  else if (TPiece* left = PieceAt(P->Column - 1, P->Row)) N = left;
  else if (TPiece* above = PieceAt(P->Column, P->Row - 1)) N = above;
  if (!N) return;
  P->Rotation = 0;
  N->Rotation = 0;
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
      p->TargetX = p->HomeX;
      p->TargetY = p->HomeY;
    }
  StartTimer(10, true);
}

namespace {
std::int32_t StepTowards(std::int32_t From, std::int32_t To, int Step) {
  if (To < From - Step) return From - Step;
  if (To > From + Step) return From + Step;
  return To;
}
}  // namespace

void TVnCustomJigsawBoard::SolveTick() {
  if (CountWhere(&TPiece::Flying) == 0) return;
  for (auto& row : Pieces)
    for (auto& p : row) {
      if (!p->Flying) continue;
      p->X = StepTowards(p->X, p->TargetX, SolveStep);
      p->Y = StepTowards(p->Y, p->TargetY, SolveStep);
      int sx = 0, sy = 0;
      if (TrySnap(*p, sx, sy)) {
        p->Flying = 0;
        p->X = p->TargetX;
        p->Y = p->TargetY;
        if (CountWhere(&TPiece::Flying) == 0) Sound(kCmdPlaySoundOnce, kSoundJoin);
      } else if (p->X == p->TargetX && p->Y == p->TargetY) {
        p->Flying = 0;
        p->Joined = 1;
        Relax();
      }
    }
  Repaint();
  if (CountWhere(&TPiece::Flying) == 0) CheckCompletion();
}

}  // namespace tessellon
