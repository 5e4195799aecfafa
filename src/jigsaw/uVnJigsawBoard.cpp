/*
 * Holds the board's own grid of pieces with a z-order list, draws them through the view into the
 * graphic engine's buffer, and turns mouse and key input into picking up, marking, dragging,
 * turning and dropping. ZOrder is the shared spine: index 0 is the topmost piece, so hit-testing
 * walks it forwards and every paint pass walks it backwards. The flags Moving, Marked, Rotating
 * and Flying on each piece decide which pass draws it and what a click does, and almost every
 * change clears FUnderValid, the cached image of the resting pieces. SetPieces must be followed by
 * InitLayer, which fills ZOrder. A drop runs SnapMoving, then Relax, then CheckCompletion, then
 * Relax again.
 */
#include "jigsaw/uVnJigsawBoard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Blend.h"
#include "gui/uVnGraphicEngine.h"
#include "jigsaw/uVnJigsawSprites.h"

namespace tessellon {

// Source-over of W x H pixels at (X, Y), clipped to Dst.
// Positions are taken wide: a piece far off the board must not overflow the clipping.
void BlendPixels(Bitmap32& Dst, std::int64_t X, std::int64_t Y, const TColor32* Src, int W, int H,
                 std::uint8_t Master) {
  // x0..x1 and y0..y1 are the part of the sprite that falls inside Dst; with X = -3, W = 10 and a
  // destination 100 wide, x0 = 3 and x1 = 10, so source columns 3 to 9 land on destination columns
  // 0 to 6.
  const std::int64_t x0 = std::max<std::int64_t>(0, -X), x1 = std::min<std::int64_t>(W, Dst.Width() - X);
  const std::int64_t y0 = std::max<std::int64_t>(0, -Y), y1 = std::min<std::int64_t>(H, Dst.Height() - Y);
  // The sprite lies wholly outside the destination, or it has no width or height.
  if (x0 >= x1 || y0 >= y1) return;
  // Each source row is stepped by W, the full sprite width, so a clipped row still starts at its
  // own x0th pixel.
  for (std::int64_t y = y0; y < y1; ++y)
    BlendLine(Src + static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + x0,
              Dst.ScanLine(static_cast<int>(Y + y)) + (X + x0), static_cast<std::size_t>(x1 - x0), Master);
}

namespace {

// Turns the engine's modifier bits into the TShiftState that the handlers below test.
TShiftState ToShiftState(std::uint8_t Shift) {
  TShiftState s = 0;
  if (Shift & vnmouse::kShift) s |= ssShift;
  if (Shift & vnmouse::kCtrl) s |= ssCtrl;
  if (Shift & vnmouse::kAlt) s |= ssAlt;
  return s;
}

}  // namespace

TVnCustomJigsawBoard::TVnCustomJigsawBoard() = default;

TVnCustomJigsawBoard::~TVnCustomJigsawBoard() {
  // The timer goes first: no tick may reach a half-destroyed board.
  FAnimTimer.reset();
}

// Sets the turning, solving and snapping defaults. The animation timer is made only once and left
// disabled, so running Init again keeps the existing timer.
void TVnCustomJigsawBoard::Init() {
  TVnAppControlLayerItem::Init();
  SetAcceptsMouse(true);
  FTransform.Clear();
  FTurnImage.DrawMode = TDrawMode::dmBlend;
  TurnStep = 10;
  SolveStep = 15;
  Magnet = 6;
  if (!FAnimTimer) {
    FAnimTimer = std::make_unique<TVnThreadTimer>();
    FAnimTimer->SetEnabled(false);
  }
}

// --- Pieces -------------------------------------------------------------------------------

void TVnCustomJigsawBoard::SetPieces(const TPieces& Source, int NewColumns, int NewRows) {
  // Clamping the counts makes a negative row or column count give an empty grid rather than a huge
  // resize.
  FUnderValid = false;
  FreePieces();
  Columns = NewColumns;
  Rows = NewRows;
  Pieces.resize(static_cast<std::size_t>(std::max(NewRows, 0)));
  for (int r = 0; r < NewRows; ++r) {
    Pieces[r].resize(static_cast<std::size_t>(std::max(NewColumns, 0)));
    for (int c = 0; c < NewColumns; ++c) {
      auto p = std::make_unique<TPiece>();
      const TPiece* s = (r < static_cast<int>(Source.size()) && c < static_cast<int>(Source[r].size()))
                            ? Source[r][c].get()
                            : nullptr;
      // The board state is not copied: the board's pieces start fresh.
      if (s) {
        // Only the TPieceState and TPieceImages parts of the source piece are assigned; anything
        // else TPiece carries keeps the fresh value of make_unique.
        static_cast<TPieceState&>(*p) = *s;
        static_cast<TPieceImages&>(*p) = *s;
      }
      // The grid position always comes from the loop, so each piece's Column and Row match its
      // slot even if the source said otherwise.
      p->Column = c;
      p->Row = r;
      Pieces[r][c] = std::move(p);
    }
  }
  // ZOrder stays empty until InitLayer refills it; until then no piece is hit-tested and no
  // z-order paint pass draws anything.
  ZOrder.clear();
  FMips.clear();
  FDetailBytes = 0;
  // One mip slot for each grid cell, Rows × Columns in all.
  FMips.resize(static_cast<std::size_t>(std::max(NewRows, 0)) * static_cast<std::size_t>(std::max(NewColumns, 0)));
}

// Drops every cached image along with the pieces; CurrentPiece = {-1, -1} stands for no current
// piece.
void TVnCustomJigsawBoard::FreePieces() {
  FUnderValid = false;
  FUnder = Bitmap32();
  Pieces.clear();
  ZOrder.clear();
  FMips.clear();
  FDetailBytes = 0;
  FDetailFitted = Bitmap32();
  FDetailPicture = Bitmap32();
  FDetailFactor = 0;
  CurrentPiece = {-1, -1};
}

// Bounds-checked lookup that returns null outside the grid or for an empty slot; every z-order
// walk goes through it.
TPiece* TVnCustomJigsawBoard::PieceAt(int Column, int Row) const {
  if (Row < 0 || Column < 0 || Row >= static_cast<int>(Pieces.size())) return nullptr;
  const auto& row = Pieces[Row];
  if (Column >= static_cast<int>(row.size())) return nullptr;
  return row[Column].get();
}

// Flag is a member pointer, so one counter serves Moving, Marked, Rotating and Flying; null slots
// are skipped.
int TVnCustomJigsawBoard::CountWhere(std::uint8_t TPiece::* Flag) const {
  int n = 0;
  for (const auto& row : Pieces)
    for (const auto& p : row)
      if (p && (*p).*Flag) ++n;
  return n;
}

// Ends any lift, mark, turn or flight on every piece. The resting set changes with it, so the
// under image is dropped as well.
void TVnCustomJigsawBoard::ClearFlags() {
  FUnderValid = false;
  for (auto& row : Pieces)
    for (auto& p : row) {
      p->Marked = 0;
      p->Moving = 0;
      p->Rotating = 0;
      p->Flying = 0;
      p->Angle = 0;
    }
}

// --- Neighbours and snapping ------------------------------------------------------------------

TPoint TVnCustomJigsawBoard::TurnedCorner(const TPiece& P) const {
  // L, T is the piece's top left in the unturned picture: the cell origin less half a knob when
  // that side has one. For example, Column 2, CellWidth 50 and LeftKnob 12 give L = 100 - 6 = 94.
  const int L = P.Column * CellWidth - (P.LeftSide != 0 ? P.LeftKnob / 2 : 0);
  const int T = P.Row * CellHeight - (P.TopSide != 0 ? P.TopKnob / 2 : 0);
  const int R = L + P.Width, B = T + P.Height;
  // GW and GH are the picture's full width and height, taken from the last piece of this row and
  // the last piece of this column; they fall back to the piece's own right and bottom edges.
  int GW = R, GH = B;
  if (const TPiece* last = PieceAt(Columns - 1, P.Row))
    GW = (Columns - 1) * CellWidth - (last->LeftSide != 0 ? last->LeftKnob / 2 : 0) + last->Width;
  if (const TPiece* last = PieceAt(P.Column, Rows - 1))
    GH = (Rows - 1) * CellHeight - (last->TopSide != 0 ? last->TopKnob / 2 : 0) + last->Height;
  // Maps the box's corner into the picture as turned by quarter turns clockwise. For example, GW =
  // 400, GH = 300 and a box from (94, 0) to (150, 60) at Rotation 2 give (250, 240).
  switch (P.Rotation & 3) {
    case 1: return {GH - B, L};
    case 2: return {GW - R, GH - B};
    case 3: return {T, GW - R};
    default: return {L, T};
  }
}

namespace {
// Only side neighbours count; diagonal cells never join directly.
bool GridNeighbours(const TPiece& P, const TPiece& N) {
  return (P.Row == N.Row && std::abs(P.Column - N.Column) == 1) ||
         (P.Column == N.Column && std::abs(P.Row - N.Row) == 1);
}
}  // namespace

// Two pieces are joined only if they are grid neighbours with the same rotation, both are flagged
// Joined, and their offset on the table matches the offset of their turned corners within Magnet
// table pixels.
bool TVnCustomJigsawBoard::Connected(const TPiece& P, const TPiece& N) const {
  if (!GridNeighbours(P, N) || P.Rotation != N.Rotation || !P.Joined || !N.Joined) return false;
  const TPoint cp = TurnedCorner(P), cn = TurnedCorner(N);
  return std::abs((P.X - N.X) - (cp.X - cn.X)) <= Magnet && std::abs((P.Y - N.Y) - (cp.Y - cn.Y)) <= Magnet;
}

bool TVnCustomJigsawBoard::TrySnap(TPiece& P, int& SnapX, int& SnapY) {
  return TrySnapImpl(P, SnapX, SnapY, nullptr);
}

// Looks through kSnapOrder for a resting neighbour (not flying, not moving) with P's rotation and
// a fit spot within reach of P; on success both pieces are flagged Joined and the spot is
// returned.
bool TVnCustomJigsawBoard::TrySnapImpl(TPiece& P, int& SnapX, int& SnapY, bool* JoinedChanged) {
  const TPoint cp = TurnedCorner(P);
  int sx = 0, sy = 0;
  TPiece* N = FindNeighbour(P, kSnapOrder, [&](const TPiece& n) {
    if (n.Rotation != P.Rotation || n.Flying || n.Moving) return false;
    const TPoint cn = TurnedCorner(n);
    // The fit spot is the neighbour's position plus the corner difference. For example, n at (500,
    // 200), cp.X = 94 and cn.X = 150 give sx = 444.
    sx = n.X + cp.X - cn.X;
    sy = n.Y + cp.Y - cn.Y;
    // The magnet is in screen pixels: how near the pieces look, whatever the zoom.
    const double reach = MagnetReach();
    return std::abs(P.X - sx) <= reach && std::abs(P.Y - sy) <= reach;
  });
  if (!N) return false;
  // Relax uses this: a snap that joins a piece for the first time changes the groups even when
  // nothing moves.
  if (JoinedChanged) *JoinedChanged = !P.Joined || !N->Joined;
  P.Joined = 1;
  N->Joined = 1;
  SnapX = sx;
  SnapY = sy;
  return true;
}

// --- Z-order and groups ---------------------------------------------------------------------

void TVnCustomJigsawBoard::BringToFront(int Column, int Row) {
  // Moves the entry to index 0, the topmost place, and keeps the others in their order; rotating
  // [a, b, c, d] about c gives [c, a, b, d]. A piece that is not in ZOrder changes nothing.
  FUnderValid = false;
  // The key is narrowed to 16 bits, the same width as the ZOrder entries.
  const TZPos key{static_cast<std::uint16_t>(Column), static_cast<std::uint16_t>(Row)};
  auto it = std::find(ZOrder.begin(), ZOrder.end(), key);
  if (it == ZOrder.end()) return;
  std::rotate(ZOrder.begin(), it, it + 1);
}

// Moving also serves as the walk's visited mark, so a piece already lifted stops the walk there
// and is not raised again.
void TVnCustomJigsawBoard::PickGroup(TPiece& P) {
  WalkGroup(
      P, [](const TPiece& p) { return p.Moving != 0; },
      [this](TPiece& p) {
        BringToFront(p.Column, p.Row);
        p.Moving = 1;
      });
}

// Hidden pieces count as visited, so a marked group never reaches pieces hidden by edges-only
// play.
void TVnCustomJigsawBoard::MarkGroup(TPiece& P) {
  WalkGroup(
      P, [](const TPiece& p) { return p.Marked || !p.Visible; },
      [this](TPiece& p) {
        BringToFront(p.Column, p.Row);
        p.Marked = 1;
      });
}

// WalkMark is only a scratch visited flag: it is cleared again afterwards, so the next walk starts
// clean.
void TVnCustomJigsawBoard::CollectGroup(TPiece& Start, std::vector<TPiece*>& Group) {
  Group.clear();
  WalkGroup(
      Start, [](const TPiece& p) { return p.WalkMark != 0; },
      [&Group](TPiece& p) {
        p.WalkMark = 1;
        Group.push_back(&p);
      });
  for (TPiece* p : Group) p->WalkMark = 0;
}

// --- Sprites ----------------------------------------------------------------------------------

const TColor32* TVnCustomJigsawBoard::UnpackSprite(TPiece& P, int K) {
  // A rotation the piece has not shown yet is made now, from the one it had, and kept.
  EnsureSprite(P, K);
  // The pixels come back in the board's single FSpriteImage buffer, so a later UnpackSprite may
  // overwrite them; null means SpritePixels failed.
  return SpritePixels(P, K, FSpriteImage) ? FSpriteImage.data() : nullptr;
}

// Walks front to back. A point inside a piece's box hits only on a non-zero sprite pixel, at index
// (Y - p->Y) * w + (X - p->X), so clicks on the clear corners around the knobs fall through to the
// pieces below.
TPiece* TVnCustomJigsawBoard::HitPiece(int X, int Y) {
  for (const TZPos& z : ZOrder) {
    TPiece* p = PieceAt(z.Column, z.Row);
    if (!p || !p->Visible) continue;
    const int w = p->RotatedWidth(p->Rotation), h = p->RotatedHeight(p->Rotation);
    if (X < p->X || Y < p->Y || X >= p->X + w || Y >= p->Y + h) continue;
    const TColor32* px = UnpackSprite(*p, p->Rotation);
    if (px && px[static_cast<std::size_t>(Y - p->Y) * w + (X - p->X)] != 0) return p;
  }
  return nullptr;
}

// Builds the shadow for the current rotation once and keeps it. An empty box or a sprite that
// fails to unpack leaves no shadow.
void TVnCustomJigsawBoard::EnsureShadow(TPiece& P) {
  auto& shadow = P.Shadows[P.Rotation & 3];
  const int w = P.RotatedWidth(P.Rotation), h = P.RotatedHeight(P.Rotation);
  const std::size_t count = static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0);
  if (!shadow.empty() || count == 0) return;
  const TColor32* px = UnpackSprite(P, P.Rotation);
  if (!px) return;
  // The buffer is at least ShadowPixels long even when the box needs fewer.
  TShadowPixels out(std::max<std::size_t>(count, static_cast<std::size_t>(std::max(P.ShadowPixels, 0))));
  MakeShadow(px, w, h, ShadowGrey(EdgeShade), out.data());
  shadow = std::move(out);
}

// Culls first, then either hands the piece to DrawScaled under a zoomed or panned view, or blends
// the unpacked sprite at its own size.
void TVnCustomJigsawBoard::DrawSprite(Bitmap32& Dst, TPoint Origin, TPiece& P, std::uint8_t Master) {
  const int w = P.RotatedWidth(P.Rotation), h = P.RotatedHeight(P.Rotation);
  const TRect r{P.X, P.Y, P.X + w, P.Y + h};
  // A piece out of view is not even unpacked.
  if (!OnScreen(Origin, r, Dst)) return;
  if (!FPaintView.IsIdentity()) {
    DrawScaled(Dst, Origin, P, r, false, Master);
    return;
  }
  const TColor32* px = UnpackSprite(P, P.Rotation);
  if (!px) return;
  BlendPixels(Dst, std::int64_t{Origin.X} + P.X, std::int64_t{Origin.Y} + P.Y, px, w, h, Master);
}

void TVnCustomJigsawBoard::DrawShadow(Bitmap32& Dst, TPoint Origin, TPiece& P) {
  const int w = P.RotatedWidth(P.Rotation), h = P.RotatedHeight(P.Rotation);
  // The shadow lies 4 pixels down and right of the sprite.
  const TRect r{P.X + 4, P.Y + 4, P.X + 4 + w, P.Y + 4 + h};
  if (!OnScreen(Origin, r, Dst)) return;
  EnsureShadow(P);
  const auto& shadow = P.Shadows[P.Rotation & 3];
  // A shadow shorter than the box is skipped rather than read past its end.
  if (static_cast<std::size_t>(w) * h > shadow.size()) return;
  if (!FPaintView.IsIdentity()) {
    DrawScaled(Dst, Origin, P, r, true, 255);
    return;
  }
  BlendPixels(Dst, std::int64_t{Origin.X} + r.Left, std::int64_t{Origin.Y} + r.Top, shadow.data(), w, h, 255);
}

// Draws the previous rotation, k = (Rotation + 3) & 3 (Rotation 0 gives 3), so the piece turns
// from where it was toward its new quarter as Angle changes.
void TVnCustomJigsawBoard::DrawTurning(Bitmap32& Dst, TPoint Origin, TPiece& P) {
  // The previous rotation's sprite, turned clockwise by -Angle about the pivot.
  const int k = (P.Rotation + 3) & 3;
  const TColor32* px = UnpackSprite(P, k);
  if (!px) return;
  const int w = P.RotatedWidth(k), h = P.RotatedHeight(k);
  // The sprite is copied into FTurnImage, which owns its pixels while the transformed draw reads
  // them.
  FTurnImage.SetSize(w, h);
  std::memcpy(FTurnImage.Bits(), px, static_cast<std::size_t>(w) * h * sizeof(TColor32));
  FTurnImage.MasterAlpha = 255;
  FTurnImage.Resampler = TResampler::rsBilinear;
  // The transform moves the pivot to the origin, rotates by -Angle, and puts the pivot back at the
  // piece's place; with a view it then scales and offsets like every other piece.
  FTransform.Clear();
  FTransform.Translate(-P.PivotX, -P.PivotY);
  FTransform.Rotate(-P.Angle);
  if (FPaintView.IsIdentity()) {
    FTransform.Translate(Origin.X + P.X + P.PivotX, Origin.Y + P.Y + P.PivotY);
  } else {
    FTransform.Translate(P.X + P.PivotX, P.Y + P.PivotY);
    FTransform.Scale(FPaintView.Scale, FPaintView.Scale);
    FTransform.Translate(Origin.X + FPaintView.OffsetX, Origin.Y + FPaintView.OffsetY);
  }
  DrawTransformed(Dst, FTurnImage, FTransform);
}

// --- Painting -------------------------------------------------------------------------------

void TVnCustomJigsawBoard::Resized() {
  // The control's size limits how far the view may pan over the table, so the view is clamped
  // again.
  FUnderValid = false;
  TVnGUIControl::Resized();
  FView.Clamp(TableWidth(), TableHeight(), Width(), Height());
  Repaint();
}

// Draws in layers from bottom to top: the resting pieces (or their cached image), marked pieces at
// half alpha, then either turning pieces or shadows followed by dragged pieces, then the selection
// band, and flying pieces last. Nothing is drawn unless the layer is running.
void TVnCustomJigsawBoard::PaintSelf(TPoint Origin) {
  if (LayerState() != kLayerRunning) return;
  TVnCustomGraphicEngine& engine = GraphicEngine();
  Bitmap32* buffer = engine.GetBuffer(nullptr);
  if (!buffer) return;
  FPaintOrigin = Origin;
  // The pieces go straight into the buffer, whose pixels a scaled screen makes smaller than the
  // engine's: the view they are drawn through takes that scale as well.
  const double ds = engine.DeviceScale();
  FPaintView = FView;
  // logical keeps the unscaled origin for DrawBox, which works in engine coordinates.
  const TPoint logical = Origin;
  if (ds != 1.0) {
    FPaintView.Scale *= ds;
    FPaintView.OffsetX *= ds;
    FPaintView.OffsetY *= ds;
    // With ds = 1.5, an Origin of (10, 20) becomes (15, 30), and a view scale of 1 becomes 1.5.
    Origin = {static_cast<int>(std::lround(Origin.X * ds)), static_cast<int>(std::lround(Origin.Y * ds))};
  }
  engine.BeginUpdate();
  try {
    const int n = static_cast<int>(ZOrder.size());
    // Zoom 1 unpanned keeps its old path: its pieces are few and drawn unscaled.
    const bool under = !FPaintView.IsIdentity() && UnderUsable();
    const std::size_t bytes = static_cast<std::size_t>(buffer->Width()) * buffer->Height() * sizeof(TColor32);
    // The cached resting layer is reused only when the buffer, view, origin and size all match
    // what it was made with; any other change has already cleared FUnderValid.
    if (under && FUnderValid && FUnderBuffer == buffer && FUnderView == FPaintView && FUnderOrigin == Origin &&
        FUnder.Width() == buffer->Width() && FUnder.Height() == buffer->Height()) {
      // Pieces may lie beyond the board's own rectangle, so the whole buffer is what lies below.
      if (bytes) std::memcpy(buffer->Bits(), FUnder.Bits(), bytes);
    } else {
      for (int i = n - 1; i >= 0; --i) {
        TPiece* p = PieceAt(ZOrder[i].Column, ZOrder[i].Row);
        if (p && p->Visible && !p->Moving && !p->Rotating && !p->Marked && !p->Flying)
          DrawSprite(*buffer, Origin, *p, 255);
      }
      // The buffer now holds just the resting pieces, so it is copied as the image below for the
      // next drag step.
      if (under) {
        FUnder.SetSize(buffer->Width(), buffer->Height());
        if (bytes) std::memcpy(FUnder.Bits(), buffer->Bits(), bytes);
        FUnderValid = true;
        FUnderBuffer = buffer;
        FUnderView = FPaintView;
        FUnderOrigin = Origin;
      }
    }
    // With the image below in use every marked piece is lifted, so this pass draws them in the
    // same order as without it.
    for (int i = n - 1; i >= 0; --i) {
      TPiece* p = PieceAt(ZOrder[i].Column, ZOrder[i].Row);
      // Marked pieces go at alpha 128, half strength, so the selection shows through.
      if (p && p->Visible && p->Marked && !p->Rotating && !p->Flying)
        DrawSprite(*buffer, Origin, *p, 128);
    }
    // While any piece turns, only the turning pieces are drawn in this step, in grid order;
    // shadows and dragged pieces are not drawn until the turn ends.
    if (CountWhere(&TPiece::Rotating) > 0) {
      for (auto& row : Pieces)
        for (auto& p : row)
          if (p->Visible && p->Rotating) DrawTurning(*buffer, Origin, *p);
    } else {
      // Every shadow is drawn before any dragged sprite, so no shadow falls across a lifted piece.
      for (int i = n - 1; i >= 0; --i) {
        TPiece* p = PieceAt(ZOrder[i].Column, ZOrder[i].Row);
        if (p && p->Visible && p->Moving) DrawShadow(*buffer, Origin, *p);
      }
      for (int i = n - 1; i >= 0; --i) {
        TPiece* p = PieceAt(ZOrder[i].Column, ZOrder[i].Row);
        if (p && p->Visible && p->Moving && !p->Flying) DrawSprite(*buffer, Origin, *p, 255);
      }
    }
    // The band is drawn only once started (Left != -1) and only when it has width and height.
    if (SelectionRect.Left != -1 && SelectionRect.Left != SelectionRect.Right &&
        SelectionRect.Top != SelectionRect.Bottom) {
      // The band is kept on the table and drawn where the view shows it.
      const TRect band{std::min(SelectionRect.Left, SelectionRect.Right), std::min(SelectionRect.Top, SelectionRect.Bottom),
                       std::max(SelectionRect.Left, SelectionRect.Right), std::max(SelectionRect.Top, SelectionRect.Bottom)};
      engine.DrawBox(FView.ScreenRect(band).Offset(logical.X, logical.Y), 255, 64);
    }
    // Flying pieces are drawn on top of everything else, at half alpha when marked.
    for (int i = n - 1; i >= 0; --i) {
      TPiece* p = PieceAt(ZOrder[i].Column, ZOrder[i].Row);
      if (p && p->Visible && p->Flying) DrawSprite(*buffer, Origin, *p, p->Marked ? 128 : 255);
    }
  } catch (...) {
    engine.EndUpdate();
    throw;
  }
  engine.EndUpdate();
}

// The cached image holds only resting, unmarked pieces. It is usable only when nothing turns or
// flies, every marked piece is also lifted, and at least one visible piece is being dragged.
bool TVnCustomJigsawBoard::UnderUsable() const {
  bool lifted = false;
  for (const auto& row : Pieces)
    for (const auto& p : row) {
      if (!p) continue;
      if (p->Rotating || p->Flying || (p->Marked && !p->Moving)) return false;
      if (p->Moving && p->Visible) lifted = true;
    }
  return lifted;
}

// --- Events -----------------------------------------------------------------------------------

void TVnCustomJigsawBoard::MouseAction(TPoint P, std::uint8_t Kind, std::uint8_t Button, std::uint8_t Shift) {
  // Only a drag step leaves the resting pieces as they were.
  if (Kind != vnmouse::kMove) FUnderValid = false;
  // Kept in screen terms for ContextMenu.
  FScreenMouse = P;
  FViewMoved = false;
  // Panning takes the event first; a pan gesture never reaches the piece handlers.
  if (PanAction(P, Kind, Button, Shift)) return;
  bool handled = false, repaint = false;
  // Any button other than the left is handled as the right.
  const TMouseButton button = Button == vnmouse::kButtonLeft ? TMouseButton::mbLeft : TMouseButton::mbRight;
  const TShiftState shift = ToShiftState(Shift);
  if (Kind == vnmouse::kMove) EdgePan(P);
  // The one place where the screen becomes the table: everything below is in board coordinates.
  const TPoint b = FView.BoardPixel(P);
  switch (Kind) {
    case vnmouse::kDown: MouseDown(button, shift, b.X, b.Y, handled, repaint); break;
    case vnmouse::kUp: MouseUp(button, shift, b.X, b.Y, handled, repaint); break;
    case vnmouse::kMove: MouseMove(shift, b.X, b.Y, handled, repaint); break;
    case vnmouse::kEnter: MouseEnter(); break;
    case vnmouse::kLeave: MouseLeave(); break;
    default: break;
  }
  // FMoveDamage is read and reset in one step; MouseMove leaves it in table coordinates, and it is
  // turned into screen coordinates here.
  const TRect damage = FView.ScreenRect(std::exchange(FMoveDamage, TRect{}));
  // A moved view changes every pixel, so the whole control is repainted.
  if (FViewMoved) {
    ViewChanged();
    Repaint();
    return;
  }
  if (!repaint) return;
  // Without a damage rectangle the whole control is repainted.
  if (damage.IsEmpty()) {
    Repaint();
    return;
  }
  TVnCustomGraphicEngine& engine = GraphicEngine();
  engine.BeginUpdate();
  try {
    // FPaintOrigin, the origin of the last paint, puts the control-space rectangle into the
    // engine's frame.
    engine.LimitDamage(damage.Offset(FPaintOrigin.X, FPaintOrigin.Y));
    Repaint();
  } catch (...) {
    engine.EndUpdate();
    throw;
  }
  engine.EndUpdate();
}

// Bounds of the visible dragged pieces, widened by 4 pixels to cover their shadows.
TRect TVnCustomJigsawBoard::MovingBounds() const {
  TRect r;
  for (const auto& row : Pieces)
    for (const auto& p : row)
      if (p->Visible && p->Moving) {
        // The shadow lies 4 pixels down and right of the sprite.
        const int w = p->RotatedWidth(p->Rotation), h = p->RotatedHeight(p->Rotation);
        r = UnionRect(r, {p->X, p->Y, p->X + w + 4, p->Y + h + 4});
      }
  return r;
}

void TVnCustomJigsawBoard::KeyAction(std::uint16_t Key, std::uint8_t Kind, std::uint8_t Shift) {
  FUnderValid = false;
  // Space is tracked from key down and key up only, so character events never change it.
  if (Key == vkSpace && Kind != vnkey::kChar) FSpaceHeld = Kind == vnkey::kKeyDown;
  if (Kind != vnkey::kKeyDown) return;
  // View keys such as zoom and pan take precedence over the board's own keys.
  if (ViewKey(Key, Shift)) return;
  bool handled = false, repaint = false;
  KeyDown(Key, ToShiftState(Shift), handled, repaint);
  if (repaint) Repaint();
}

// Ignores the table coordinates it is given and opens the menu at the last screen pointer.
void TVnCustomJigsawBoard::ContextMenu(int, int) {
  // Where the pointer is on the screen, not on the table.
  const TRect screen = GetScreenRect();
  GraphicEngine().ShowPopupMenu(screen.Left + FScreenMouse.X, screen.Top + FScreenMouse.Y);
}

void TVnCustomJigsawBoard::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y, bool& Handled,
                                     bool& Repaint) {
  const bool left = Button == TMouseButton::mbLeft;
  // While paused, or while pieces fly, a left click does nothing and a right click only opens the
  // menu.
  if (LayerState() != kLayerRunning || CountWhere(&TPiece::Flying) > 0) {
    if (!left) ContextMenu(X, Y);
    return;
  }
  if (CountWhere(&TPiece::Rotating) > 0) return;
  if (left) {
    // In click mode (DragMode off) the first left click picks up and the second drops: ClickCount
    // 1 lifts, 2 drops and resets to 0.
    ++ClickCount;
    if (ClickCount % 2 == 0 && !DragMode) {
      Drop();
      ClickCount = 0;
      Handled = true;
      Repaint = true;
      return;
    }
  }
  TPiece* hit = HitPiece(X, Y);
  // On empty table a left click starts a selection band at the point; a right click opens the
  // menu.
  if (!hit) {
    if (left) {
      SelectionRect = {X, Y, X, Y};
      LastMouse = {X, Y};
      ClearFlags();
      Handled = true;
      Repaint = true;
    } else {
      ContextMenu(X, Y);
    }
    return;
  }
  Handled = true;
  // Unless something is marked, a new pick starts from cleared flags.
  if ((left || DragMode) && CountWhere(&TPiece::Marked) == 0) ClearFlags();
  if (left) {
    // Ctrl toggles one piece's mark (not after a win) and resets ClickCount, so the toggle does
    // not count as the pick-up click.
    if ((Shift & ssCtrl) && !Won) {
      hit->Marked = hit->Marked ? 0 : 1;
      BringToFront(hit->Column, hit->Row);
      Repaint = true;
      ClickCount = 0;
    } else {
      CurrentPiece = {hit->Column, hit->Row};
      // Clicking a marked piece lifts every marked piece together.
      if (hit->Marked) {
        for (auto& row : Pieces)
          for (auto& p : row)
            if (p->Marked) {
              p->Moving = 1;
              BringToFront(p->Column, p->Row);
            }
      } else {
        SelectionRect = {-1, -1, -1, -1};
        ClearFlags();
        PickGroup(*hit);
      }
      Sound(kCmdPlaySoundOnce, kSoundPickUp);
    }
  } else if (!NoRotation) {
    if (CountWhere(&TPiece::Marked) > 0) {
      SelectionRect = {-1, -1, -1, -1};
      ClearFlags();
    }
    StartTurn(*hit, X, Y);
    // Only the first turning piece starts the 20 ms turn timer; a turn added while one is running
    // joins the ticks already under way.
    if (CountWhere(&TPiece::Rotating) == 1) StartTimer(20, false);
    Sound(kCmdPlaySoundOnce, kSoundTurn);
  }
  const int rotating = CountWhere(&TPiece::Rotating);
  if (rotating > 0) {
    TurnTick(rotating > 1);
  } else if (CountWhere(&TPiece::Moving) > 0) {
    // LastMouse anchors the drag; MouseMove moves pieces by the difference from it.
    LastMouse = {X, Y};
    Repaint = true;
  }
}

// Without a drag, or while something turns, the move only grows the selection band.
void TVnCustomJigsawBoard::MouseMove(TShiftState, int X, int Y, bool& Handled, bool& Repaint) {
  const bool moving = CountWhere(&TPiece::Moving) > 0;
  if (!moving || CountWhere(&TPiece::Rotating) > 0) {
    if (SelectionRect.Left != -1 && (X != LastMouse.X || Y != LastMouse.Y)) {
      LastMouse = {X, Y};
      SelectionRect.Right = X;
      SelectionRect.Bottom = Y;
      Handled = Repaint = true;
    }
    return;
  }
  if (X == LastMouse.X && Y == LastMouse.Y) return;
  // Every lifted piece moves by the same delta: from (100, 80) to (105, 77), each piece moves by
  // (5, -3).
  const int dx = X - LastMouse.X, dy = Y - LastMouse.Y;
  const TRect before = MovingBounds();
  for (auto& row : Pieces)
    for (auto& p : row)
      if (p->Moving) {
        p->X += dx;
        p->Y += dy;
      }
  LastMouse = {X, Y};
  // Only the dragged pieces moved: the rest of the surface is shown as it is.
  FMoveDamage = UnionRect(before, MovingBounds());
  Handled = Repaint = true;
}

// Drops on release only in drag mode; in click mode the second click drops.
void TVnCustomJigsawBoard::MouseUp(TMouseButton Button, TShiftState, int, int, bool& Handled, bool& Repaint) {
  if (Button != TMouseButton::mbLeft || !DragMode) return;
  Drop();
  Handled = Repaint = true;
}

// A marks every piece, D clears all marks, and Escape asks the game to close.
void TVnCustomJigsawBoard::KeyDown(std::uint16_t Key, TShiftState Shift, bool& Handled, bool& Repaint) {
  const bool ctrl = (Shift & ssCtrl) != 0;
  // With Ctrl the keypad's 1 and 4 do it too.
  if (Key == vkA || (Key == vkNumpad1 && ctrl)) {
    ClearFlags();
    for (auto& row : Pieces)
      for (auto& p : row) p->Marked = 1;
    Handled = Repaint = true;
  } else if (Key == vkD || (Key == vkNumpad4 && ctrl)) {
    ClearFlags();
    Handled = Repaint = true;
  } else if (Key == vkEscape) {
    SendCommand(kGameMessageCommand, kCmdCloseRequest, vkEscape);
    Handled = true;
  }
}

// --- Dropping -------------------------------------------------------------------------------

void TVnCustomJigsawBoard::Drop() {
  FUnderValid = false;
  // With nothing lifted, a drop turns a pending band into marks; each piece whose centre lies in
  // the band marks its whole group.
  if (CountWhere(&TPiece::Moving) == 0) {
    if (SelectionRect.Left != -1) {
      ClearFlags();
      const int x1 = std::min(SelectionRect.Left, SelectionRect.Right);
      const int x2 = std::max(SelectionRect.Left, SelectionRect.Right);
      const int y1 = std::min(SelectionRect.Top, SelectionRect.Bottom);
      const int y2 = std::max(SelectionRect.Top, SelectionRect.Bottom);
      for (auto& row : Pieces)
        for (auto& p : row) {
          if (!p->Visible) continue;
          // A piece at (100, 100) that is 60 wide has cx = 130.
          const int cx = p->X + p->RotatedWidth(p->Rotation) / 2;
          const int cy = p->Y + p->RotatedHeight(p->Rotation) / 2;
          if (cx >= x1 && cx <= x2 && cy >= y1 && cy <= y2) MarkGroup(*p);
        }
      SelectionRect = {-1, -1, -1, -1};
      Repaint();
    }
    return;
  }
  // n counts the snaps made by the outermost pass.
  const int n = SnapMoving();
  // Positions are settled before the win check looks at the groups.
  Relax();
  if (n > 0) {
    Sound(kCmdPlaySoundOnce, kSoundJoin);
    CheckCompletion();
  }
  Relax();
  ClickCount = 0;
  // OnJoin fires last, after the win check and both relax passes.
  if (n > 0 && OnJoin) OnJoin(this);
}

// Whatever did not snap is put down where it is.
int TVnCustomJigsawBoard::SnapMoving() {
  const int n = SnapMovingPass(0);
  for (auto& row : Pieces)
    for (auto& p : row) p->Moving = 0;
  return n;
}

// After a snap, PickGroup marks the piece and all that is now connected to it as Moving, so the
// nested pass tries to snap the grown group to further resting pieces; a neighbour that is already
// moving is never a snap target.
int TVnCustomJigsawBoard::SnapMovingPass(int Depth) {
  int count = 0;
  // Each snap draws a resting group into the moving set, so the passes end; the depth guard only
  // keeps a damaged layout from recursing without bound.
  if (Depth > Rows * Columns + 1) return 0;
  for (std::size_t i = 0; i < ZOrder.size(); ++i) {
    TPiece* p = PieceAt(ZOrder[i].Column, ZOrder[i].Row);
    if (!p || !p->Moving) continue;
    int sx = 0, sy = 0;
    if (!TrySnap(*p, sx, sy)) continue;
    p->X = sx;
    p->Y = sy;
    p->Moving = 0;
    PickGroup(*p);
    SnapMovingPass(Depth + 1);
    ++count;
  }
  return count;
}

void TVnCustomJigsawBoard::KeepGroupInside(TPiece& S) {
  std::vector<TPiece*> group;
  KeepGroupInsideImpl(S, group);
}

// Shifts the whole group only when it lies wholly beyond an edge. With maxX = -20 and S.Width =
// 60, dx = 80; with TableWidth 800, minX = 850 and S.Width = 60, dx = -110, so the group's left
// edge ends at 740.
void TVnCustomJigsawBoard::KeepGroupInsideImpl(TPiece& S, std::vector<TPiece*>& Group) {
  CollectGroup(S, Group);
  int minX = S.X, minY = S.Y, maxX = S.X + S.Width, maxY = S.Y + S.Height;
  for (TPiece* p : Group) {
    minX = std::min(minX, p->X);
    minY = std::min(minY, p->Y);
    maxX = std::max(maxX, p->X + p->Width);
    maxY = std::max(maxY, p->Y + p->Height);
  }
  int dx = 0, dy = 0;
  if (maxY < 0) dy += S.Height - maxY;
  if (maxX < 0) dx += S.Width - maxX;
  if (minX > TableWidth()) dx -= minX - (TableWidth() - S.Width);
  if (minY > TableHeight()) dy -= minY - (TableHeight() - S.Height);
  if (dx == 0 && dy == 0) return;
  for (TPiece* p : Group) {
    p->X += dx;
    p->Y += dy;
  }
}

// Lifts every piece for the pass, so TrySnapImpl treats each one as a possible neighbour; the
// saved flags are put back at the end.
void TVnCustomJigsawBoard::Relax() {
  std::vector<std::uint8_t> moving;
  for (auto& row : Pieces)
    for (auto& p : row) {
      moving.push_back(p->Moving);
      p->Moving = 0;
    }
  // Restarts happen only when a piece moves onto its snapped place; the cap keeps two neighbours
  // that pull a piece different ways from trading it back and forth for ever.
  int restarts = 0;
  const int maxRestarts = 4 * static_cast<int>(ZOrder.size()) + 4;
  // A group once brought inside stays inside, so it is walked again only after a piece moved or
  // a join changed the groups; this keeps a board of large groups from a walk per piece.
  std::vector<std::uint8_t> checked(static_cast<std::size_t>(std::max(Rows, 0)) * std::max(Columns, 0), 0);
  std::vector<TPiece*> group;
  for (std::size_t i = 0; i < ZOrder.size(); ++i) {
    TPiece* p = PieceAt(ZOrder[i].Column, ZOrder[i].Row);
    if (!p) continue;
    if (p->Joined) {
      // checked is indexed row-major, Row * Columns + Column.
      if (!checked[static_cast<std::size_t>(p->Row) * Columns + p->Column]) {
        KeepGroupInsideImpl(*p, group);
        for (TPiece* q : group) checked[static_cast<std::size_t>(q->Row) * Columns + q->Column] = 1;
      }
      int sx = 0, sy = 0;
      bool joinedChanged = false;
      if (TrySnapImpl(*p, sx, sy, &joinedChanged)) {
        const bool moved = sx != p->X || sy != p->Y;
        if (moved || joinedChanged) std::fill(checked.begin(), checked.end(), 0);
        if (moved) {
          p->X = sx;
          p->Y = sy;
          // The unsigned index wraps to 0 after ++i, so the scan restarts from the topmost piece;
          // past the cap it just continues.
          if (++restarts <= maxRestarts) i = static_cast<std::size_t>(-1);
        }
      }
    } else {
      // A loose piece may stick out by at most half its size to the left or top; past the right or
      // bottom edge it is pulled back. With Width 60, X = -50 becomes -30; with TableWidth 800, X
      // = 900 becomes 770.
      if (p->X < -(p->Width / 2)) p->X = -(p->Width / 2);
      if (p->X > TableWidth()) p->X = TableWidth() - p->Width / 2;
      if (p->Y < -(p->Height / 2)) p->Y = -(p->Height / 2);
      if (p->Y > TableHeight()) p->Y = TableHeight() - p->Height / 2;
    }
  }
  std::size_t k = 0;
  for (auto& row : Pieces)
    for (auto& p : row) p->Moving = moving[k++];
}

// The game is won when the group connected to the topmost piece holds every cell. The sounds and
// OnWin happen once, and later calls just return true.
bool TVnCustomJigsawBoard::CheckCompletion() {
  if (ZOrder.empty()) return false;
  TPiece* start = PieceAt(ZOrder[0].Column, ZOrder[0].Row);
  if (!start) return false;
  std::vector<TPiece*> group;
  CollectGroup(*start, group);
  // Compared in 64 bits so a large Rows × Columns cannot overflow.
  if (static_cast<std::int64_t>(group.size()) != static_cast<std::int64_t>(Rows) * Columns) return false;
  if (!Won) {
    Won = true;
    SendCommand(kGameMessageCommand, kCmdStopSounds, 0);
    Sound(kCmdPlaySoundRepeated, kSoundWin);
    Repaint();
    if (OnWin) OnWin(this);
  }
  return true;
}

// --- Layer ------------------------------------------------------------------------------------

void TVnCustomJigsawBoard::InitLayer() {
  FUnderValid = false;
  TVnAppControlLayerItem::InitLayer();
  ZOrder.clear();
  // Column by column, so piece (0, 0) starts on top; a 2 × 2 grid gives (0,0), (0,1), (1,0),
  // (1,1).
  for (int c = 0; c < Columns; ++c)
    for (int r = 0; r < Rows; ++r)
      ZOrder.push_back({static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(r)});
}

void TVnCustomJigsawBoard::ResetLayer() {
  FUnderValid = false;
  TVnAppControlLayerItem::ResetLayer();
  // Stops any turn or solve animation, so no tick reaches a reset board.
  if (FAnimTimer) FAnimTimer->SetEnabled(false);
  Won = false;
  ClickCount = 0;
  SelectionRect = {-1, -1, -1, -1};
}

void TVnCustomJigsawBoard::PauseLayer() {
  FUnderValid = false;
  TVnAppControlLayerItem::PauseLayer();
  Repaint();
}

void TVnCustomJigsawBoard::ResumeLayer() {
  FUnderValid = false;
  TVnAppControlLayerItem::ResumeLayer();
  Repaint();
}

void TVnCustomJigsawBoard::StartTimer(std::uint32_t Interval, bool Solving) {
  // The timer is disabled while its interval and handler change; solving ticks go to SolveTick and
  // turns to TurnTick(false).
  FAnimTimer->SetEnabled(false);
  FAnimTimer->SetInterval(Interval);
  if (Solving)
    FAnimTimer->SetOnTimer([this](TObject*) { SolveTick(); });
  else
    FAnimTimer->SetOnTimer([this](TObject*) { TurnTick(false); });
  FAnimTimer->SetEnabled(true);
}

}  // namespace tessellon
