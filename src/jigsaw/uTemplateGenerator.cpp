#include "jigsaw/uTemplateGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "data/uVnStreamFunc.h"

namespace tessellon {
namespace {

// ---------------------------------------------------------------------------------------------
// Random source: splitmix64, with our own mapping to doubles so that a seed gives the same
// library with every compiler and standard library.

class TTemplateRandom {
public:
  explicit TTemplateRandom(std::uint64_t Seed) : FState(Seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}

  std::uint64_t Next() {
    std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // [0, 1)
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Range(double Lo, double Hi) { return Lo + (Hi - Lo) * Unit(); }
  // [0, N), N small: the modulo bias is far below anything visible.
  int Below(int N) { return static_cast<int>(Next() % static_cast<std::uint64_t>(N)); }

  template <class T>
  void Shuffle(std::vector<T>& Items) {
    for (int i = static_cast<int>(Items.size()) - 1; i > 0; --i) std::swap(Items[i], Items[Below(i + 1)]);
  }

private:
  std::uint64_t FState;
};

// ---------------------------------------------------------------------------------------------
// Bevel of the piece renderer's flat sides, chosen by the set's piece width. Template edges use
// the same number of lines and alphas so that shaped and flat sides look alike.

struct TBevel {
  int Lines;
  int FirstAlpha;
};

TBevel BevelFor(int PieceWidth) {
  if (PieceWidth > 100) return {4, 112};
  if (PieceWidth >= 50) return {3, 134};
  return {2, 86};
}

// ---------------------------------------------------------------------------------------------
// Tab outline. Profile coordinates: u along the edge (0..length), w across it, positive towards
// the side the knob points to, 0 on the straight edge line.

struct TPt {
  double U, W;
};

struct TTabShape {
  double Centre;            // u of the neck's middle
  double Lean;              // head centre offset along the edge
  double Protrusion;        // w of the head's top
  double HeadRxL, HeadRxR;  // head half-widths left and right of its centre
  double HeadRy;            // head half-height
  double NeckL, NeckR;      // half-widths of the narrowest neck
  double NeckHL, NeckHR;    // w of the narrowest neck on each side
  double ShoulderL, ShoulderR;
  double DipL, DipR;          // shallow dip of the shoulders away from the knob
  double DipSpanL, DipSpanR;  // length of the dips along the edge
};

// sqrt is correctly rounded everywhere, hypot is not: the library must not depend on the libm.
double Length(double X, double Y) { return std::sqrt(X * X + Y * Y); }

void AddCubic(std::vector<TPt>& Out, TPt P0, TPt P1, TPt P2, TPt P3) {
  const double poly = Length(P1.U - P0.U, P1.W - P0.W) + Length(P2.U - P1.U, P2.W - P1.W) +
                      Length(P3.U - P2.U, P3.W - P2.W);
  // Segments of at most a fifth of a pixel keep distances accurate to well below a pixel.
  const int n = std::max(4, static_cast<int>(std::ceil(poly / 0.2)));
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, s = 1.0 - t;
    const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    Out.push_back({a * P0.U + b * P1.U + c * P2.U + d * P3.U, a * P0.W + b * P1.W + c * P2.W + d * P3.W});
  }
}

void AddLine(std::vector<TPt>& Out, TPt To) {
  const TPt from = Out.back();
  const int n = std::max(1, static_cast<int>(std::ceil(std::abs(To.U - from.U) / 0.5)));
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    Out.push_back({from.U + (To.U - from.U) * t, from.W + (To.W - from.W) * t});
  }
}

// The cut from u = -Extend to u = Length + Extend, left to right.
std::vector<TPt> TabProfile(const TTabShape& S, double Length, double Extend) {
  constexpr double kappa = 0.5522847498;  // quarter ellipse by one cubic
  const double headC = S.Centre + S.Lean;
  const double headW = S.Protrusion - S.HeadRy;  // w of the head's centre
  const TPt sl{S.Centre - S.NeckL - S.ShoulderL, 0}, sr{S.Centre + S.NeckR + S.ShoulderR, 0};
  const TPt nl{S.Centre - S.NeckL, S.NeckHL}, nr{S.Centre + S.NeckR, S.NeckHR};
  const TPt hl{headC - S.HeadRxL, headW}, hr{headC + S.HeadRxR, headW};
  const TPt top{headC, S.Protrusion};
  const double al = sl.U - S.DipSpanL, ar = sr.U + S.DipSpanR;
  const double ml = (al + sl.U) / 2, mr = (sr.U + ar) / 2;

  std::vector<TPt> p;
  p.push_back({-Extend, 0});
  AddLine(p, {al, 0});
  // Shoulder dip: two cubics with level tangents, so the edge stays smooth.
  double k = (ml - al) / 2;
  AddCubic(p, {al, 0}, {al + k, 0}, {ml - k, -S.DipL}, {ml, -S.DipL});
  AddCubic(p, {ml, -S.DipL}, {ml + k, -S.DipL}, {sl.U - k, 0}, sl);
  // Fillet from the shoulder up into the neck.
  AddCubic(p, sl, {sl.U + 0.55 * S.ShoulderL, 0}, {nl.U, nl.W - 0.55 * S.NeckHL}, nl);
  // Neck widening into the head, vertical at both ends.
  double rise = headW - nl.W;
  AddCubic(p, nl, {nl.U, nl.W + 0.45 * rise}, {hl.U, hl.W - 0.45 * rise}, hl);
  AddCubic(p, hl, {hl.U, hl.W + kappa * S.HeadRy}, {top.U - kappa * S.HeadRxL, top.W}, top);
  AddCubic(p, top, {top.U + kappa * S.HeadRxR, top.W}, {hr.U, hr.W + kappa * S.HeadRy}, hr);
  rise = headW - nr.W;
  AddCubic(p, hr, {hr.U, hr.W - 0.45 * rise}, {nr.U, nr.W + 0.45 * rise}, nr);
  AddCubic(p, nr, {nr.U, nr.W - 0.55 * S.NeckHR}, {sr.U - 0.55 * S.ShoulderR, 0}, sr);
  k = (ar - mr) / 2;
  AddCubic(p, sr, {sr.U + k, 0}, {mr - k, -S.DipR}, {mr, -S.DipR});
  AddCubic(p, {mr, -S.DipR}, {mr + k, -S.DipR}, {ar - k, 0}, {ar, 0});
  AddLine(p, {Length + Extend, 0});
  return p;
}

// Classic proportions: a neck about a fifth of the side, a head about a third and clearly wider
// than the neck, a rounded shoulder. Widths along the edge are fractions of its length, heights
// across it of the cell's smaller side. Each template of one orientation takes its own level of
// head size, neck width, neck position, lean and roundness (stratified), so no two look alike.
// Calm (0-1) pulls the position and the lean towards the middle: heads of the two orientations
// must keep apart at the cell corners, which gets hard with the smallest cells.
TTabShape RandomShape(TTemplateRandom& Rng, double Length, double Scale, int Count, const std::array<int, 5>& Levels,
                      double Calm) {
  auto stratified = [&](int Level, double Lo, double Hi) {
    return Lo + (Hi - Lo) * (Level + Rng.Unit()) / Count;
  };
  TTabShape s{};
  // The neck stays narrow enough that the head is at least 1.6 times as wide: with the smallest
  // cells a pixel either way must not bring the ratio near 1.35.
  const double neck = Length * stratified(Levels[1], 0.198, 0.228);
  const double head = std::clamp(neck * stratified(Levels[0], 1.6, 1.8), 0.315 * Length, 0.375 * Length);
  const double roundness = stratified(Levels[4], 0.72, 0.92);
  s.Centre = Length * (0.5 + (1.0 - Calm) * stratified(Levels[2], -0.045, 0.045));
  s.Lean = Length * (1.0 - Calm) * stratified(Levels[3], -0.03, 0.03);
  s.HeadRxL = 0.5 * head * Rng.Range(0.94, 1.06);
  s.HeadRxR = head - s.HeadRxL;
  s.NeckL = 0.5 * neck * Rng.Range(0.92, 1.08);
  s.NeckR = neck - s.NeckL;
  // The lean must leave the head overhanging the neck on both sides, or it is not a tab.
  const double overhang = 0.025 * Length;
  const double leanLo = s.NeckR + overhang - s.HeadRxR, leanHi = s.HeadRxL - s.NeckL - overhang;
  s.Lean = leanLo <= leanHi ? std::clamp(s.Lean, leanLo, leanHi) : 0.5 * (leanLo + leanHi);
  s.HeadRy = roundness * 0.5 * head * Scale / Length;
  const double neckH = Scale * Rng.Range(0.06, 0.08);
  s.NeckHL = neckH * Rng.Range(0.88, 1.12);
  s.NeckHR = neckH * Rng.Range(0.88, 1.12);
  // From the neck the sides swell into the head over most of its lower half.
  const double rise = s.HeadRy * Rng.Range(0.58, 0.74);
  s.Protrusion = std::max(s.NeckHL, s.NeckHR) + rise + s.HeadRy;
  const double tallest = 0.345 * Scale;
  if (s.Protrusion > tallest) {
    // Too tall for the neighbour's cell: flatten the head rather than shrink it.
    const double k = (tallest - std::max(s.NeckHL, s.NeckHR)) / (rise + s.HeadRy);
    s.HeadRy *= k;
    s.Protrusion = tallest;
  }
  s.ShoulderL = Length * Rng.Range(0.05, 0.08);
  s.ShoulderR = Length * Rng.Range(0.05, 0.08);
  // A dip of less than a pixel shows only as a few faint rim pixels beside the line, like dirt.
  s.DipL = Scale * Rng.Range(0.0, 0.018);
  s.DipR = Scale * Rng.Range(0.0, 0.018);
  if (s.DipL < 1.0) s.DipL = 0;
  if (s.DipR < 1.0) s.DipR = 0;
  s.DipSpanL = Length * Rng.Range(0.06, 0.11);
  s.DipSpanR = Length * Rng.Range(0.06, 0.11);
  return s;
}

// ---------------------------------------------------------------------------------------------
// One template being made: its outline in frame coordinates and its placement rules.

struct TCandidate {
  bool Vertical = false;
  bool KnobTowardsSecond = false;  // knob points down (horizontal) or right (vertical)
  int Length = 0;                  // along the edge
  int Extent = 0;                  // across the edge, even
  std::vector<TPt> Profile;        // u, w as built
};

// Points where the cut leaves the straight line, placed in a generic cell (x, y from its top-left
// corner) for every side the template can be drawn on. Used to keep knobs of the two orientations
// apart at the cell corners.
void CellPoints(const TCandidate& C, int CellW, int CellH, std::vector<TPt>& Out) {
  for (const TPt& p : C.Profile) {
    if (std::abs(p.W) < 0.02) continue;
    // Profile w > 0 lies in the cell on the knob's side.
    const bool inSecond = (p.W > 0) == C.KnobTowardsSecond;
    const double depth = std::abs(p.W);
    if (!C.Vertical)
      Out.push_back(inSecond ? TPt{p.U, depth} : TPt{p.U, CellH - depth});  // top / bottom side of the cell
    else
      Out.push_back(inSecond ? TPt{depth, p.U} : TPt{CellW - depth, p.U});  // left / right side
  }
}

// Smallest distance between the point sets, or infinity when it is at least Limit. B is sorted by U.
double MinDistance(const std::vector<TPt>& A, const std::vector<TPt>& SortedB, double Limit) {
  double best = std::numeric_limits<double>::infinity();
  for (const TPt& a : A) {
    auto it = std::lower_bound(SortedB.begin(), SortedB.end(), a.U - Limit,
                               [](const TPt& p, double u) { return p.U < u; });
    for (; it != SortedB.end() && it->U < a.U + Limit; ++it) {
      const double du = a.U - it->U, dw = a.W - it->W;
      if (std::abs(dw) >= Limit) continue;
      best = std::min(best, std::sqrt(du * du + dw * dw));
    }
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Rasterising one template into the two views.

struct TSegment {
  double U0, V0, U1, V1;
};

double SegmentDistance(const TSegment& S, double U, double V) {
  const double du = S.U1 - S.U0, dv = S.V1 - S.V0;
  const double len2 = du * du + dv * dv;
  double t = len2 > 0 ? ((U - S.U0) * du + (V - S.V0) * dv) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double eu = S.U0 + t * du - U, ev = S.V0 + t * dv - V;
  return std::sqrt(eu * eu + ev * ev);
}

// The byte of a rim pixel of the given coverage (0-255). The renderer sets bit 5 of a rim's alpha
// (so that a rim is never taken for a cut), so the byte is the one whose drawn alpha comes nearest;
// below 16 no rim at all is nearer than the least one can draw (32).
int FringeAlpha(double Coverage) {
  const int a = static_cast<int>(std::lround(Coverage));
  if (a < 16) return 0;
  if (a & 0x20) return a;
  const int below = (a & ~0x3F) - 1, above = (a & ~0x3F) + 0x20;
  if (below < 0) return above;
  return a - below <= above - a ? below : above;
}

// Returns the views of the first piece (upper / left) and the second piece (lower / right), in
// frame layout (Length columns by Extent rows).
std::array<std::vector<TMaskPixel>, 2> RasteriseViews(const TCandidate& C, TBevel Bevel) {
  const int len = C.Length, ext = C.Extent;
  const double edge = ext / 2;
  const double dir = C.KnobTowardsSecond ? 1.0 : -1.0;
  std::vector<TSegment> segs;
  segs.reserve(C.Profile.size());
  for (std::size_t i = 1; i < C.Profile.size(); ++i) {
    const TPt a = C.Profile[i - 1], b = C.Profile[i];
    segs.push_back({a.U, edge + dir * a.W, b.U, edge + dir * b.W});
  }

  // Crossings of the cut with a horizontal line at v, sorted. The first piece's region is closed
  // above the area: a ray to the left meets the crossings and, for lines above the edge line, the
  // closing side at the far left.
  auto crossings = [&](double V, std::vector<double>& Xs) {
    Xs.clear();
    for (const TSegment& s : segs)
      if ((s.V0 > V) != (s.V1 > V)) Xs.push_back(s.U0 + (V - s.V0) * (s.U1 - s.U0) / (s.V1 - s.V0));
    std::sort(Xs.begin(), Xs.end());
  };

  // Ownership by pixel centres, with a one-pixel border so every pixel of the area has its four
  // neighbours.
  const int pw = len + 2, ph = ext + 2;
  std::vector<std::uint8_t> second(static_cast<std::size_t>(pw) * ph);
  std::vector<double> xs;
  for (int j = -1; j <= ext; ++j) {
    const double vc = j + 0.5;
    crossings(vc, xs);
    std::size_t k = 0;
    for (int i = -1; i <= len; ++i) {
      const double uc = i + 0.5;
      while (k < xs.size() && xs[k] < uc) ++k;
      const bool inFirst = ((k + (vc < edge ? 1 : 0)) & 1) != 0;
      second[static_cast<std::size_t>(j + 1) * pw + (i + 1)] = inFirst ? 0 : 1;
    }
  }
  auto ownerIsSecond = [&](int i, int j) { return second[static_cast<std::size_t>(j + 1) * pw + (i + 1)] != 0; };

  // Distance to the cut and the nearest segment, only near it: farther pixels are plain keep or cut.
  const double reach = Bevel.Lines + 2.0;
  std::vector<double> dist(static_cast<std::size_t>(len) * ext, std::numeric_limits<double>::infinity());
  std::vector<int> nearest(dist.size(), -1);
  for (std::size_t si = 0; si < segs.size(); ++si) {
    const TSegment& s = segs[si];
    const int i0 = std::max(0, static_cast<int>(std::floor(std::min(s.U0, s.U1) - reach)));
    const int i1 = std::min(len - 1, static_cast<int>(std::ceil(std::max(s.U0, s.U1) + reach)));
    const int j0 = std::max(0, static_cast<int>(std::floor(std::min(s.V0, s.V1) - reach)));
    const int j1 = std::min(ext - 1, static_cast<int>(std::ceil(std::max(s.V0, s.V1) + reach)));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const double d = SegmentDistance(s, i + 0.5, j + 0.5);
        const std::size_t at = static_cast<std::size_t>(j) * len + i;
        if (d < dist[at]) {
          dist[at] = d;
          nearest[at] = static_cast<int>(si);
        }
      }
  }

  // Pixels the cut passes through (centre within half a diagonal of it) are sampled on a
  // kSamples x kSamples grid: the share of samples in the first piece is its true coverage, and
  // the majority owns the pixel (a tie goes by the centre). Both views read the same counts, so
  // they split every pixel exactly.
  constexpr int kSamples = 8, kAll = kSamples * kSamples;
  std::vector<std::uint8_t> firstSamples(dist.size(), 0);
  std::vector<std::vector<double>> subRows(static_cast<std::size_t>(ext) * kSamples);
  for (int j = 0; j < ext; ++j)
    for (int i = 0; i < len; ++i) {
      const std::size_t at = static_cast<std::size_t>(j) * len + i;
      if (!(dist[at] < 0.7072)) {
        firstSamples[at] = ownerIsSecond(i, j) ? 0 : kAll;
        continue;
      }
      int n = 0;
      for (int sr = 0; sr < kSamples; ++sr) {
        const double v = j + (sr + 0.5) / kSamples;
        std::vector<double>& row = subRows[static_cast<std::size_t>(j) * kSamples + sr];
        if (row.empty()) {
          crossings(v, row);
          row.push_back(std::numeric_limits<double>::infinity());  // marks the row as done
        }
        const int closing = v < edge ? 1 : 0;
        auto k = static_cast<std::size_t>(std::lower_bound(row.begin(), row.end(), static_cast<double>(i)) - row.begin());
        for (int sc = 0; sc < kSamples; ++sc) {
          const double u = i + (sc + 0.5) / kSamples;
          while (row[k] < u) ++k;
          n += static_cast<int>((k + closing) & 1);
        }
      }
      firstSamples[at] = static_cast<std::uint8_t>(n);
      if (2 * n != kAll) second[static_cast<std::size_t>(j + 1) * pw + (i + 1)] = 2 * n < kAll ? 1 : 0;
    }

  std::array<std::vector<TMaskPixel>, 2> views;
  for (int piece = 0; piece < 2; ++piece) {
    const bool pieceIsSecond = piece == 1;
    std::vector<TMaskPixel>& out = views[piece];
    out.assign(static_cast<std::size_t>(len) * ext, TMaskPixel{});
    for (int j = 0; j < ext; ++j)
      for (int i = 0; i < len; ++i) {
        const std::size_t at = static_cast<std::size_t>(j) * len + i;
        const double d = dist[at];
        TMaskPixel& px = out[at];
        if (ownerIsSecond(i, j) != pieceIsSecond) {
          // Outside this piece: the rim of the outline, as much of it as the piece covers; the
          // neighbour shows this pixel opaque.
          const int samples = pieceIsSecond ? kAll - firstSamples[at] : firstSamples[at];
          const int alpha = FringeAlpha(255.0 * samples / kAll);
          px = alpha > 0 ? TMaskPixel{TMaskKind::Fringe, static_cast<std::uint8_t>(alpha)} : TMaskPixel{TMaskKind::Cut, 0};
          continue;
        }
        const bool border = ownerIsSecond(i - 1, j) != pieceIsSecond || ownerIsSecond(i + 1, j) != pieceIsSecond ||
                            ownerIsSecond(i, j - 1) != pieceIsSecond || ownerIsSecond(i, j + 1) != pieceIsSecond;
        if (border) {
          px = {TMaskKind::Outline, 0};
          continue;
        }
        if (!(d < Bevel.Lines + 1.0) || nearest[at] < 0) continue;  // keep
        // Bevel band: straight edges get exactly the flat bevel's lines (alpha first, first - 28, ...
        // at distances 1.5, 2.5, ...); curves fade the same way with distance.
        const double base = std::clamp(Bevel.FirstAlpha - 28.0 * (d - 1.5), 0.0, static_cast<double>(Bevel.FirstAlpha));
        const TSegment& s = segs[static_cast<std::size_t>(nearest[at])];
        double tu = s.U1 - s.U0, tv = s.V1 - s.V0;
        const double tl = Length(tu, tv);
        if (tl <= 0) continue;
        tu /= tl;
        tv /= tl;
        // Normal pointing into the first piece's side; the outward normal of this piece.
        double nu = tv, nv = -tu;
        if (!pieceIsSecond) {
          nu = -nu;
          nv = -nv;
        }
        const double nx = C.Vertical ? nv : nu, ny = C.Vertical ? nu : nv;
        // Light from the top left: sides facing up or left are lit, the others shaded.
        const double facing = -(nx + ny);
        const long a = std::lround(base * std::min(1.0, std::abs(facing)));
        if (a < 1) continue;
        px = {facing > 0 ? TMaskKind::Highlight : TMaskKind::Shade, static_cast<std::uint8_t>(a)};
      }
  }
  return views;
}

std::vector<TMaskPixel> Transpose(const std::vector<TMaskPixel>& Frame, int Len, int Ext) {
  // Frame pixel (u, v) becomes image pixel (x = v, y = u) of an Ext x Len image.
  std::vector<TMaskPixel> out(Frame.size());
  for (int v = 0; v < Ext; ++v)
    for (int u = 0; u < Len; ++u) out[static_cast<std::size_t>(u) * Ext + v] = Frame[static_cast<std::size_t>(v) * Len + u];
  return out;
}

// ---------------------------------------------------------------------------------------------

struct TSetPlan {
  int CellW, CellH;
  TBevel Bevel;
  double Scale;
};

// Makes a candidate and checks what the tiling needs of it on its own; false to draw again.
bool MakeCandidate(TTemplateRandom& Rng, const TSetPlan& Plan, bool Vertical, bool TowardsSecond, int Count,
                   const std::array<int, 5>& Levels, double Calm, TCandidate& Out) {
  Out = {};
  Out.Vertical = Vertical;
  Out.KnobTowardsSecond = TowardsSecond;
  Out.Length = Vertical ? Plan.CellH : Plan.CellW;
  const int band = Plan.Bevel.Lines + 1;  // outline plus bevel lines
  const TTabShape shape = RandomShape(Rng, Out.Length, Plan.Scale, Count, Levels, Calm);
  Out.Profile = TabProfile(shape, Out.Length, band + 3.0);

  double maxW = 0, minW = 0, lo = Out.Length, hi = 0;
  for (const TPt& p : Out.Profile) {
    maxW = std::max(maxW, p.W);
    minW = std::min(minW, p.W);
    if (std::abs(p.W) >= 0.02) {
      lo = std::min(lo, p.U);
      hi = std::max(hi, p.U);
    }
  }
  // The knob keeps clear of the perpendicular sides' outline and bevel (drawn after it, or flat
  // bevels of the border), with a pixel of rim and one spare.
  const double endMargin = band + 3.0;
  if (lo < endMargin || hi > Out.Length - endMargin) return false;
  // The area holds the knob, the neighbour's outline and bevel around its tip, and a spare pixel.
  const int half = static_cast<int>(std::ceil(std::max(maxW, -minW) + band + 1.0));
  const int across = Vertical ? Plan.CellW : Plan.CellH;
  if (2 * half > 254 || half >= across / 2) return false;
  Out.Extent = 2 * half;
  return true;
}

}  // namespace

const std::vector<TTemplateSizeSet>& DefaultTemplateSizeSets() {
  static const std::vector<TTemplateSizeSet> sets{{204, 192}, {92, 96}, {70, 70}, {54, 56}, {44, 44}, {38, 38}};
  return sets;
}

TTemplateLibrary GenerateTemplateLibrary(const TTemplateGeneratorOptions& Options) {
  const int count = Options.TemplatesPerOrientation;
  const auto& sets = DefaultTemplateSizeSets();
  if (count < 1 || count * 2 * sets.size() > 65535) throw EVnError("Invalid number of templates per orientation");

  TTemplateLibrary lib;
  lib.Sizes = sets;
  TTemplateRandom rng(Options.Seed);
  for (std::size_t setIndex = 0; setIndex < sets.size(); ++setIndex) {
    TSetPlan plan{sets[setIndex].Width, sets[setIndex].Height, BevelFor(sets[setIndex].Width),
                  static_cast<double>(std::min(sets[setIndex].Width, sets[setIndex].Height))};
    // Knobs must not come near each other at a cell corner: a later side's outline and bevel
    // (reaching Lines + 1 from its cut) would paint over a pixel that an earlier side cut away or
    // gave a rim (within half a diagonal of its cut); the cut's points lie 0.2 apart, and a little
    // is spare.
    const double gap = plan.Bevel.Lines + 1 + 0.71 + 0.4;

    std::array<std::array<std::vector<int>, 5>, 2> levels;
    std::array<std::vector<int>, 2> towards;
    for (int o = 0; o < 2; ++o) {
      for (auto& l : levels[o]) {
        for (int k = 0; k < count; ++k) l.push_back(k);
        rng.Shuffle(l);
      }
      for (int k = 0; k < count; ++k) towards[o].push_back(k % 2);
      rng.Shuffle(towards[o]);
    }

    // Every horizontal template must get on with every vertical one, so the set is drawn again
    // with tabs nearer the middle of their sides while some tab finds no place.
    std::array<std::vector<TCandidate>, 2> accepted;  // [vertical]
    auto placeAll = [&](double Spread) {
      std::array<std::vector<TPt>, 2> cornerPts;
      accepted = {};
      for (int k = 0; k < count; ++k)
        for (int o = 0; o < 2; ++o) {
          const bool vertical = o == 1;
          const std::array<int, 5> lv{levels[o][0][k], levels[o][1][k], levels[o][2][k], levels[o][3][k],
                                      levels[o][4][k]};
          TCandidate cand;
          std::vector<TPt> pts;
          bool ok = false;
          for (int attempt = 0; attempt < 200 && !ok; ++attempt) {
            const double calm = std::min(1.0, std::max(1.0 - Spread, attempt / 150.0));
            if (!MakeCandidate(rng, plan, vertical, towards[o][k] != 0, count, lv, calm, cand)) continue;
            pts.clear();
            CellPoints(cand, plan.CellW, plan.CellH, pts);
            ok = MinDistance(pts, cornerPts[1 - o], gap) >= gap;
          }
          if (!ok) return false;
          cornerPts[o].insert(cornerPts[o].end(), pts.begin(), pts.end());
          std::sort(cornerPts[o].begin(), cornerPts[o].end(), [](const TPt& a, const TPt& b) { return a.U < b.U; });
          accepted[o].push_back(std::move(cand));
        }
      return true;
    };
    bool placed = false;
    for (int round = 0; round <= 10 && !placed; ++round) placed = placeAll(1.0 - round / 10.0);
    if (!placed)
      throw EVnError("Template generator: no tab fits the size set " + std::to_string(plan.CellW) + " x " +
                     std::to_string(plan.CellH));

    // Library order: the set's horizontal templates, then its vertical ones.
    for (int o = 0; o < 2; ++o)
      for (const TCandidate& c : accepted[o]) {
        auto views = RasteriseViews(c, plan.Bevel);
        TGeneratedTemplate t;
        t.Vertical = c.Vertical;
        t.SetIndex = static_cast<std::uint8_t>(setIndex);
        if (!c.Vertical) {
          t.Width = static_cast<std::uint8_t>(c.Length);
          t.Height = static_cast<std::uint8_t>(c.Extent);
          t.Masks[0] = EncodeTemplateMask(views[1], c.Length, c.Extent);  // lower piece, its top side
          t.Masks[1] = EncodeTemplateMask(views[0], c.Length, c.Extent);  // upper piece, its bottom side
        } else {
          t.Width = static_cast<std::uint8_t>(c.Extent);
          t.Height = static_cast<std::uint8_t>(c.Length);
          t.Masks[0] = EncodeTemplateMask(Transpose(views[0], c.Length, c.Extent), c.Extent, c.Length);  // left piece
          t.Masks[1] = EncodeTemplateMask(Transpose(views[1], c.Length, c.Extent), c.Extent, c.Length);  // right piece
        }
        for (const auto& m : t.Masks)
          if (m.size() > 65535) throw EVnError("Template generator: mask too long");
        lib.Templates.push_back(std::move(t));
      }
  }
  return lib;
}

std::vector<std::uint8_t> EncodeTemplateMask(const std::vector<TMaskPixel>& Pixels, int Width, int Height) {
  if (Width < 0 || Height < 0 || Pixels.size() != static_cast<std::size_t>(Width) * Height)
    throw EVnError("Template mask: pixel count does not match its size");
  std::vector<std::uint8_t> out;
  for (int y = 0; y < Height; ++y) {
    const TMaskPixel* row = Pixels.data() + static_cast<std::size_t>(y) * Width;
    int x = 0;
    while (x < Width) {
      const TMaskKind kind = row[x].Kind;
      const int maxRun = kind == TMaskKind::Cut ? 63 : 64;
      int n = 1;
      while (x + n < Width && n < maxRun && row[x + n].Kind == kind) ++n;
      switch (kind) {
        case TMaskKind::Keep: out.insert(out.end(), {static_cast<std::uint8_t>(n), 0x00}); break;
        case TMaskKind::Outline: out.insert(out.end(), {static_cast<std::uint8_t>(n), 0xD0}); break;
        case TMaskKind::Fringe: out.insert(out.end(), {static_cast<std::uint8_t>(n), 0xD1}); break;
        case TMaskKind::Highlight: out.push_back(static_cast<std::uint8_t>(64 + n)); break;
        case TMaskKind::Shade: out.push_back(static_cast<std::uint8_t>(128 + n)); break;
        case TMaskKind::Cut: out.push_back(static_cast<std::uint8_t>(192 + n)); break;
      }
      if (kind == TMaskKind::Fringe || kind == TMaskKind::Highlight || kind == TMaskKind::Shade)
        for (int i = 0; i < n; ++i) out.push_back(row[x + i].Alpha);
      x += n;
    }
  }
  return out;
}

std::vector<std::uint8_t> SerializeTemplateLibrary(const TTemplateLibrary& Library) {
  if (Library.Sizes.size() > 255) throw EVnError("Template library: too many size sets");
  if (Library.Templates.size() > 65535) throw EVnError("Template library: too many templates");
  const TVnStreamFunc& f = StreamFunc();
  TMemoryStream body;
  f.WriteByte(static_cast<std::uint8_t>(Library.Sizes.size()), body);
  for (const TTemplateSizeSet& s : Library.Sizes) {
    f.WriteByte(s.Width, body);
    f.WriteByte(s.Height, body);
  }
  f.WriteWord(static_cast<std::uint16_t>(Library.Templates.size()), body);
  for (const TGeneratedTemplate& t : Library.Templates) {
    if (t.SetIndex > 127) throw EVnError("Template library: set index out of range");
    f.WriteByte(t.Width, body);
    f.WriteByte(t.Height, body);
    for (const auto& m : t.Masks) {
      if (m.size() > 65535) throw EVnError("Template library: mask too long");
      f.WriteWord(static_cast<std::uint16_t>(m.size()), body);
      body.WriteBuffer(m.data(), static_cast<std::int64_t>(m.size()));
    }
    f.WriteByte(static_cast<std::uint8_t>((t.Vertical ? 0x80 : 0) | t.SetIndex), body);
  }
  return std::move(body.Bytes());
}

std::vector<std::uint8_t> TemplateLibraryBlock(const TTemplateLibrary& Library) {
  const TMemoryStream body(SerializeTemplateLibrary(Library));
  TMemoryStream packed;
  if (!StreamFunc().CompressStream(body, packed)) throw EVnError("Template library: compression failed");
  TMemoryStream block;
  StreamFunc().WriteInteger(static_cast<std::int32_t>(packed.Size()), block);
  block.WriteBuffer(packed.Memory(), packed.Size());
  return std::move(block.Bytes());
}

std::vector<std::uint8_t> TemplateLibraryBlock(std::uint32_t Seed) {
  TTemplateGeneratorOptions options;
  options.Seed = Seed;
  return TemplateLibraryBlock(GenerateTemplateLibrary(options));
}

void WriteTemplateLibraryFile(const std::string& FileName, std::uint32_t Seed) {
  TMemoryStream(TemplateLibraryBlock(Seed)).SaveToFile(FileName);
}

namespace template_check {

std::vector<TMaskPixel> DecodeMask(const std::uint8_t* Data, std::size_t Size, int Width, int Height) {
  if (Width < 0 || Height < 0) throw ETemplateDataError("Template mask: negative size");
  std::vector<TMaskPixel> out(static_cast<std::size_t>(Width) * Height);
  std::size_t pos = 0;
  auto need = [&](std::size_t n) {
    if (Size - pos < n) throw ETemplateDataError("Template mask: data ends inside a run");
  };
  for (int y = 0; y < Height; ++y) {
    int x = 0;
    while (x < Width) {
      need(1);
      const std::uint8_t c = Data[pos++];
      int n;
      TMaskKind kind;
      if (c <= 64) {
        need(1);
        const std::uint8_t k = Data[pos++];
        n = c;
        if (k == 0x00) kind = TMaskKind::Keep;
        else if (k == 0xD0) kind = TMaskKind::Outline;
        else if (k == 0xD1) kind = TMaskKind::Fringe;
        else throw ETemplateDataError("Template mask: unknown kind byte");
      } else if (c <= 128) {
        n = c - 64;
        kind = TMaskKind::Highlight;
      } else if (c <= 192) {
        n = c - 128;
        kind = TMaskKind::Shade;
      } else {
        n = c - 192;
        kind = TMaskKind::Cut;
      }
      if (n == 0) throw ETemplateDataError("Template mask: empty run");
      if (n > Width - x) throw ETemplateDataError("Template mask: run crosses the row end");
      const bool alphas = kind == TMaskKind::Fringe || kind == TMaskKind::Highlight || kind == TMaskKind::Shade;
      if (alphas) need(static_cast<std::size_t>(n));
      TMaskPixel* row = out.data() + static_cast<std::size_t>(y) * Width + x;
      for (int i = 0; i < n; ++i) row[i] = {kind, alphas ? Data[pos++] : std::uint8_t{0}};
      x += n;
    }
  }
  if (pos != Size) throw ETemplateDataError("Template mask: bytes after the last row");
  return out;
}

TTemplateLibrary ReadLibraryBlock(const std::vector<std::uint8_t>& Block) {
  const TVnStreamFunc& f = StreamFunc();
  TMemoryStream in(Block);
  const std::int32_t packedSize = f.ReadInteger(in);
  if (packedSize < 0 || packedSize > in.Remaining()) throw ETemplateDataError("Template library: bad block length");
  TMemoryStream packed;
  packed.CopyFrom(in, packedSize);
  TMemoryStream body;
  if (packedSize == 0 || !f.DecompressStream(packed, body, 64 << 20))
    throw ETemplateDataError("Template library: body does not inflate");
  body.SetPosition(0);

  TTemplateLibrary lib;
  const int sets = f.ReadByte(body);
  for (int i = 0; i < sets; ++i) {
    TTemplateSizeSet s;
    s.Width = f.ReadByte(body);
    s.Height = f.ReadByte(body);
    lib.Sizes.push_back(s);
  }
  const int count = f.ReadWord(body);
  for (int i = 0; i < count; ++i) {
    TGeneratedTemplate t;
    t.Width = f.ReadByte(body);
    t.Height = f.ReadByte(body);
    for (auto& m : t.Masks) {
      const std::uint16_t n = f.ReadWord(body);
      if (n > body.Remaining()) throw EReadError();
      m.resize(n);
      body.ReadBuffer(m.data(), n);
    }
    const std::uint8_t flags = f.ReadByte(body);
    t.Vertical = (flags & 0x80) != 0;
    t.SetIndex = flags & 0x7F;
    lib.Templates.push_back(std::move(t));
  }
  if (body.Remaining() != 0) throw ETemplateDataError("Template library: bytes after the last template");
  return lib;
}

TTemplateShape MeasureTemplate(const TGeneratedTemplate& Template) {
  const int w = Template.Width, h = Template.Height;
  const std::vector<TMaskPixel> px = DecodeMask(Template.Masks[0], w, h);
  const std::vector<TMaskPixel> other = DecodeMask(Template.Masks[1], w, h);
  // Frame terms: u along the edge, v across it. Mask 0's piece owns v >= e on a straight stretch
  // of a horizontal template (it is the lower piece) and v < e of a vertical one (the left piece).
  const bool vertical = Template.Vertical;
  const int len = vertical ? h : w, ext = vertical ? w : h, e = ext / 2;
  auto opaque = [&](int U, int V) {
    const TMaskKind k = (vertical ? px[static_cast<std::size_t>(U) * w + V] : px[static_cast<std::size_t>(V) * w + U]).Kind;
    return k != TMaskKind::Cut && k != TMaskKind::Fringe;
  };
  auto kind = [&](int U, int V) {
    return (vertical ? px[static_cast<std::size_t>(U) * w + V] : px[static_cast<std::size_t>(V) * w + U]).Kind;
  };
  auto rimInMask1 = [&](int U, int V) {
    return (vertical ? other[static_cast<std::size_t>(U) * w + V] : other[static_cast<std::size_t>(V) * w + U]).Kind ==
           TMaskKind::Fringe;
  };
  auto ownHalf = [&](int V) { return vertical ? V < e : V >= e; };

  TTemplateShape s;
  s.Side = len;
  if (len == 0 || e == 0) return s;
  int intoOther = 0, intoOwn = 0;
  for (int v = 0; v < ext; ++v)
    for (int u = 0; u < len; ++u) {
      if (!ownHalf(v) && opaque(u, v)) ++intoOther;
      if (ownHalf(v) && !opaque(u, v)) ++intoOwn;
    }
  s.KnobOwnedByMask0 = intoOther >= intoOwn;
  // Row k = 0, 1, ... outwards from the edge line into the knob's half.
  const bool knobBelowLine = s.KnobOwnedByMask0 == vertical;  // the knob's half is v >= e
  std::vector<int> width(static_cast<std::size_t>(e), 0);
  std::vector<double> middle(static_cast<std::size_t>(e), 0);
  for (int k = 0; k < e; ++k) {
    const int v = knobBelowLine ? e + k : e - 1 - k;
    double sum = 0;
    for (int u = 0; u < len; ++u)
      if (opaque(u, v) == s.KnobOwnedByMask0) {
        ++width[static_cast<std::size_t>(k)];
        sum += u + 0.5;
      }
    if (width[static_cast<std::size_t>(k)] > 0) {
      s.Depth = k + 1;
      middle[static_cast<std::size_t>(k)] = sum / width[static_cast<std::size_t>(k)] / len;
    }
  }
  // Scanning from the tip inwards: the widest row so far is the head a narrower row lies under.
  int widest = 0, widestRow = 0, neck = -1, neckRow = 0, headOfNeck = 0, headRowOfNeck = 0;
  for (int k = e - 1; k >= 0; --k) {
    const int wk = width[static_cast<std::size_t>(k)];
    if (wk < widest && (neck < 0 || wk < neck)) {
      neck = wk;
      neckRow = k;
      headOfNeck = widest;
      headRowOfNeck = widestRow;
    }
    if (wk > widest) {
      widest = wk;
      widestRow = k;
    }
  }
  if (neck < 0) {
    neck = headOfNeck = widest;
    neckRow = headRowOfNeck = widestRow;
  }
  s.Neck = static_cast<double>(neck) / len;
  s.Head = static_cast<double>(headOfNeck) / len;
  s.NeckRow = neckRow;
  s.HeadRow = headRowOfNeck;
  s.NeckAt = middle[static_cast<std::size_t>(neckRow)];
  s.HeadAt = middle[static_cast<std::size_t>(headRowOfNeck)];

  // A column where the piece's pixels are exactly its own half is a straight stretch of the cut.
  for (int u = 0; u < len; ++u) {
    bool straight = true;
    for (int v = 0; v < ext && straight; ++v) straight = opaque(u, v) == ownHalf(v) && kind(u, v) != TMaskKind::Fringe;
    if (straight) continue;
    for (int v = 0; v < ext; ++v) {
      if (kind(u, v) == TMaskKind::Fringe || rimInMask1(u, v)) ++s.PartialPixels;
      if (!opaque(u, v)) continue;
      const bool border = (u > 0 && !opaque(u - 1, v)) || (u + 1 < len && !opaque(u + 1, v)) ||
                          (v > 0 && !opaque(u, v - 1)) || (v + 1 < ext && !opaque(u, v + 1));
      if (border) ++s.BoundaryPixels;
    }
  }
  return s;
}

}  // namespace template_check

}  // namespace tessellon
