/*
 * Fills polygons with the even-odd rule by scanline sweep. ForEachPolygonSpan turns every
 * non-horizontal edge of each usable polygon into a TEdge covering a half-open range of rows,
 * sorts the edges by first row and walks the rows downward with an active edge list. At each row
 * centre it finds where the active edges cross, sorts those x values and pairs them into spans.
 * The fill functions hand it a lambda that blends a solid colour or tiled pattern pixels into each
 * span.
 */
#include "core/Polygon.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Blend.h"

namespace tessellon {
namespace {

// One polygon edge with its endpoints ordered by y, and the half-open range of rows whose centres
// it crosses.
struct TEdge {
  double X0, Y0, X1, Y1;  // Y0 < Y1
  int RowBegin, RowEnd;   // rows whose centre y + 0.5 lies in [Y0, Y1), clipped to the bitmap
};

// First pixel index whose centre is at or beyond V, clamped to [0, Size]. Clamping in double before
// the conversion keeps huge values from overflowing.
int FirstCentreAtOrAfter(double V, int Size) {
  // A centre at exactly V counts: V = 2.5 gives ceil(2.0) = 2, so pixel 2 (centre 2.5) is
  // included, while V = 2.6 gives ceil(2.1) = 3.
  return static_cast<int>(std::clamp(std::ceil(V - 0.5), 0.0, static_cast<double>(Size)));
}

// Mathematical modulo, never negative: A = -3, M = 5 gives -3 % 5 = -3, then -3 + 5 = 2. M must be
// positive; the callers pass the size of a non-empty pattern.
std::int64_t FloorMod(std::int64_t A, std::int64_t M) {
  const std::int64_t R = A % M;
  return R < 0 ? R + M : R;
}

}  // namespace

void ForEachPolygonSpan(int Width, int Height, const TPolyPolygon& Polygons,
                        const std::function<void(int Y, int X1, int X2)>& Span) {
  if (Width <= 0 || Height <= 0) return;
  std::vector<TEdge> Edges;
  for (const TPolygon& P : Polygons) {
    if (P.size() < 3) continue;
    if (!std::all_of(P.begin(), P.end(),
                     [](const TFloatPoint& Q) { return std::isfinite(Q.X) && std::isfinite(Q.Y); }))
      continue;
    for (std::size_t i = 0; i < P.size(); ++i) {
      TFloatPoint A = P[i], B = P[(i + 1) % P.size()];
      if (A.Y == B.Y) continue;  // horizontal edges cross no row centre
      if (A.Y > B.Y) std::swap(A, B);
      // An edge whose y range holds no row centre inside the bitmap gets R0 == R1 and is dropped.
      const int R0 = FirstCentreAtOrAfter(A.Y, Height), R1 = FirstCentreAtOrAfter(B.Y, Height);
      if (R0 < R1) Edges.push_back({A.X, A.Y, B.X, B.Y, R0, R1});
    }
  }
  if (Edges.empty()) return;
  // With edges ordered by first row, the sweep can add them through the single forward index Next.
  std::sort(Edges.begin(), Edges.end(), [](const TEdge& L, const TEdge& R) { return L.RowBegin < R.RowBegin; });

  std::vector<const TEdge*> Active;
  std::vector<double> Xs;
  std::size_t Next = 0;
  // Rows above the first edge cannot hold a span, so the sweep starts there.
  int Y = Edges.front().RowBegin;
  while (Y < Height) {
    while (Next < Edges.size() && Edges[Next].RowBegin <= Y) Active.push_back(&Edges[Next++]);
    // Ranges are half-open, so at a vertex shared by two edges only the edge starting there stays
    // active and the vertex is counted once.
    std::erase_if(Active, [Y](const TEdge* E) { return E->RowEnd <= Y; });
    // With no active edge, the sweep jumps straight to the next edge's first row, or stops once
    // every edge has been used.
    if (Active.empty()) {
      if (Next == Edges.size()) break;
      Y = Edges[Next].RowBegin;
      continue;
    }
    const double CY = Y + 0.5;
    Xs.clear();
    for (const TEdge* E : Active) {
      // Neither form can give NaN for finite input: T is in [0, 1].
      const double T = std::clamp((CY - E->Y0) / (E->Y1 - E->Y0), 0.0, 1.0);
      const double DX = E->X1 - E->X0;
      // A difference of two huge finite values can overflow to infinity, for example X0 = -1e308
      // and X1 = 1e308; the weighted form then stays finite.
      Xs.push_back(std::isfinite(DX) ? E->X0 + T * DX : E->X0 * (1 - T) + E->X1 * T);
    }
    std::sort(Xs.begin(), Xs.end());
    // Sorted crossings pair up as first-second, third-fourth and so on; an unpaired last crossing
    // starts no span.
    for (std::size_t k = 0; k + 1 < Xs.size(); k += 2) {
      const int X1 = FirstCentreAtOrAfter(Xs[k], Width), X2 = FirstCentreAtOrAfter(Xs[k + 1], Width);
      if (X1 < X2) Span(Y, X1, X2);
    }
    ++Y;
  }
}

void FillPolygon(Bitmap32& Dst, const TPolygon& Points, TColor32 Color, std::uint8_t Master) {
  FillPolyPolygon(Dst, TPolyPolygon{Points}, Color, Master);
}

void FillPolyPolygon(Bitmap32& Dst, const TPolyPolygon& Polygons, TColor32 Color, std::uint8_t Master) {
  // Color's alpha scaled by Master; when it is zero the fill could change nothing, so it returns
  // early.
  const std::uint32_t Fa = ScaleAlpha(Color >> 24, Master);
  if (Fa == 0) return;
  // Folding the master into the colour gives the same bits as blending with it.
  const TColor32 C = (Color & 0x00FFFFFFu) | (Fa << 24);
  ForEachPolygonSpan(Dst.Width(), Dst.Height(), Polygons, [&](int Y, int X1, int X2) {
    // The master is already folded into C's alpha, so 255 keeps it from being applied twice.
    BlendSpan(C, Dst.ScanLine(Y) + X1, static_cast<std::size_t>(X2 - X1), 255);
  });
}

void FillPolygonPattern(Bitmap32& Dst, const TPolygon& Points, const Bitmap32& Pattern, TPoint Origin) {
  FillPolyPolygonPattern(Dst, TPolyPolygon{Points}, Pattern, Origin);
}

void FillPolyPolygonPattern(Bitmap32& Dst, const TPolyPolygon& Polygons, const Bitmap32& Pattern,
                            TPoint Origin) {
  if (Pattern.Empty() || Pattern.MasterAlpha == 0) return;
  // A pattern that is also the destination is copied first, so pixels written by one span are
  // never read back as pattern pixels.
  if (&Pattern == &Dst) {
    const Bitmap32 Copy(Pattern);
    FillPolyPolygonPattern(Dst, Polygons, Copy, Origin);
    return;
  }
  const int PW = Pattern.Width(), PH = Pattern.Height();
  // Reused across spans so that it is not allocated again for each one.
  std::vector<TColor32> Row;
  ForEachPolygonSpan(Dst.Width(), Dst.Height(), Polygons, [&](int Y, int X1, int X2) {
    // Row Y, Origin.Y = 3, PH = 4: FloorMod(1 - 3, 4) = 2, so row 1 takes pattern row 2.
    const TColor32* P = Pattern.ScanLine(static_cast<int>(FloorMod(std::int64_t(Y) - Origin.Y, PH)));
    const std::size_t N = static_cast<std::size_t>(X2 - X1);
    Row.resize(N);
    // The column index wraps to 0 when it reaches PW, so no modulo is needed per pixel.
    int PX = static_cast<int>(FloorMod(std::int64_t(X1) - Origin.X, PW));
    for (std::size_t k = 0; k < N; ++k) {
      Row[k] = P[PX];
      if (++PX == PW) PX = 0;
    }
    CombineLine(Row.data(), Dst.ScanLine(Y) + X1, N, Pattern.DrawMode, Pattern.MasterAlpha);
  });
}

}  // namespace tessellon
