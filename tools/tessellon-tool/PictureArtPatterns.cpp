// The ornamental kinds: stained glass, mandala, fractal.
#include <algorithm>
#include <iterator>
#include <numbers>
#include <utility>

#include "PictureArt.h"

namespace tessellon::tool::art {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTau = 2 * kPi;

float Fract(float V) { return V - std::floor(V); }

// ---------------------------------------------------------------------------------------------
// stained-glass

// Jittered-grid Voronoi cells: which cell a point is in, and how far it is from the cell's border.
class Voronoi {
public:
  Voronoi(float Left, float Top, float Width, float Height, float Cell, std::uint32_t Seed)
      : FLeft(Left), FTop(Top), FCell(Cell) {
    FCols = int(Width / Cell) + 3;
    FRows = int(Height / Cell) + 3;
    FPoints.resize(std::size_t(FCols) * FRows * 2);
    for (int j = 0; j < FRows; ++j)
      for (int i = 0; i < FCols; ++i) {
        const std::size_t k = (std::size_t(j) * FCols + i) * 2;
        FPoints[k] = (i - 1 + 0.15f + 0.7f * Hash01(Seed, std::uint32_t(i), std::uint32_t(j))) * Cell;
        FPoints[k + 1] = (j - 1 + 0.15f + 0.7f * Hash01(Seed + 1, std::uint32_t(i), std::uint32_t(j))) * Cell;
      }
  }
  // Cell index; its site and the distance to its border, in pixels. Written with plain pointers
  // and comparisons: this runs for most pixels, in debug builds too.
  int Find(float X, float Y, float& Border, float& SiteX, float& SiteY) const {
    X -= FLeft;
    Y -= FTop;
    int ci = int(X / FCell) + 1, cj = int(Y / FCell) + 1;
    ci = ci < 1 ? 1 : ci > FCols - 2 ? FCols - 2 : ci;
    cj = cj < 1 ? 1 : cj > FRows - 2 ? FRows - 2 : cj;
    const float* pts = FPoints.data();
    int best = 0;
    float bestD = 1e30f;
    for (int j = cj - 1; j <= cj + 1; ++j)
      for (int i = ci - 1; i <= ci + 1; ++i) {
        const int idx = j * FCols + i;
        const float dx = pts[2 * idx] - X, dy = pts[2 * idx + 1] - Y;
        const float d = dx * dx + dy * dy;
        if (d < bestD) {
          bestD = d;
          best = idx;
        }
      }
    const float bx = pts[2 * best], by = pts[2 * best + 1];
    // Sites stay within the middle 70% of their grid cells, so the neighbours that shape a cell
    // are in the ring around it (the grid has a spare ring of sites all round).
    const int bj = best / FCols, bi = best % FCols;
    const int j0 = bj > 0 ? bj - 1 : 0, j1 = bj < FRows - 1 ? bj + 1 : bj;
    const int i0 = bi > 0 ? bi - 1 : 0, i1 = bi < FCols - 1 ? bi + 1 : bi;
    float border = 1e30f;
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const int idx = j * FCols + i;
        if (idx == best) continue;
        const float nx = pts[2 * idx] - bx, ny = pts[2 * idx + 1] - by;
        // Distance from the point to the bisector of the two sites.
        const float d = ((bx + nx / 2 - X) * nx + (by + ny / 2 - Y) * ny) / std::sqrt(nx * nx + ny * ny);
        if (d < border) border = d;
      }
    Border = border;
    SiteX = bx + FLeft;
    SiteY = by + FTop;
    return best;
  }

private:
  float FLeft, FTop, FCell;
  int FCols = 0, FRows = 0;
  std::vector<float> FPoints;
};

Rgb GlassColour(std::uint32_t Seed, std::uint32_t Cell, int Scheme) {
  static const std::uint32_t kJewels[] = {0xC8102E, 0x1A3FB0, 0x0E8A4A, 0xF2A516, 0x6A2C91,
                                          0x1597A5, 0xE8C840, 0xD2386C, 0x2A6FDB, 0x8CC63F};
  const float pick = Hash01(Seed, Cell, 77);
  // Each scheme leans towards a few colours, so areas of the window differ.
  const int index = pick < 0.75f ? (Scheme * 3 + (pick < 0.45f ? 0 : 1)) % 10 : int(Hash01(Seed, Cell, 78) * 10);
  Rgb c = Hex(kJewels[index]);
  return Shade(c, Hash01(Seed, Cell, 79) * 0.3f - 0.12f);
}

// Light through glass: mottled, streaked and brighter towards the middle of each piece.
Rgb GlassLight(Rgb C, const NoiseTile& Noise, float X, float Y, float Border, float CellSize, float Glow) {
  const float mottle = Noise.Fbm(X * 0.09f, Y * 0.09f);
  const float streak = Noise.At(X * 0.02f + Y * 0.004f, Y * 0.35f);
  const float centre = Clamp01(Border / (CellSize * 0.35f));
  float light = 0.55f + 0.35f * mottle + 0.15f * streak + 0.2f * centre;
  light *= Glow;
  Rgb c = C * light;
  // Bright spots where the glass is thin.
  if (mottle > 0.78f) c = Mix(c, Rgb{1, 0.97f, 0.88f}, (mottle - 0.78f) * 1.6f);
  return c;
}

Rgb Stone(const NoiseTile& Noise, float X, float Y, float Block, std::uint32_t Seed) {
  const float rowH = Block * 0.55f;
  const int row = int(std::floor(Y / rowH));
  const float off = (row % 2) * Block * 0.5f;
  const int col = int(std::floor((X + off) / Block));
  const float fx = (X + off) / Block - col, fy = Y / rowH - row;
  static const Rgb kDark = Hex(0x8F8576), kLight = Hex(0xB8AE98), kMortar = Hex(0x4E473D);
  const float tint = Hash01(Seed, std::uint32_t(row), std::uint32_t(col));
  Rgb c = Mix(kDark, kLight, tint);
  c = c * (0.75f + 0.45f * Noise.Fbm(X * 0.3f, Y * 0.3f));
  const float mortar = std::min(std::min(fx, 1 - fx) * Block, std::min(fy, 1 - fy) * rowH);
  if (mortar < Block * 0.04f) c = kMortar * (0.8f + 0.4f * Noise.At(X, Y));
  else c = c * (0.85f + 0.15f * Clamp01(mortar / (Block * 0.15f)));
  return c;
}

}  // namespace

namespace {

// A pointed-arch window opening: straight sides below the springing line, two circle arcs above.
struct Window {
  float Left, Right, Top, Spring, Bottom;
  float Rho, CL, CR;  // arc radius and the arcs' centres on the springing line
  int Lancets;
  bool Rose;

  Window(float CX, float Span, float TopY, float BottomY, float Pointed, int LancetCount, bool WithRose)
      : Left(CX - Span / 2), Right(CX + Span / 2), Top(TopY), Lancets(LancetCount), Rose(WithRose) {
    const float archH = Span * std::max(0.5f, Pointed);
    Spring = TopY + archH;
    Bottom = std::max(BottomY, Spring + 1);
    Rho = (archH * archH + Span * Span / 4) / Span;
    CL = Left + Rho;
    CR = Right - Rho;
  }
  // Signed distance into the opening (negative outside), pixels.
  float Inside(float X, float Y) const {
    if (Y >= Spring) return std::min(std::min(X - Left, Right - X), Bottom - Y);
    const float dl = std::sqrt((X - CL) * (X - CL) + (Y - Spring) * (Y - Spring));
    const float dr = std::sqrt((X - CR) * (X - CR) + (Y - Spring) * (Y - Spring));
    return std::min(Rho - dl, Rho - dr);
  }
  float Span() const { return Right - Left; }
  float RoseR() const { return std::min(Span() * 0.36f, (Spring - Top) * 0.44f); }
  float RoseY() const { return Spring - (Spring - Top) * 0.44f; }
};

// The design the glass follows: the colour scheme for a piece whose site is at (X, Y).
int DesignScheme(const Window& Win, float X, float Y, int Petals) {
  if (Y < Win.Spring) {
    // Arch head: rays and rings around the rose (or the apex without one).
    const float cx = (Win.Left + Win.Right) / 2, cy = Win.Rose ? Win.RoseY() : Win.Spring;
    const float a = std::atan2(Y - cy, X - cx) / kTau + 0.5f;
    const float r = std::sqrt((X - cx) * (X - cx) + (Y - cy) * (Y - cy)) / (Win.Span() * 0.5f);
    return int(a * Petals) % 2 + int(r * 3) * 2;
  }
  // Lancets: stacked medallions, ringed by colour.
  const float lane = Win.Span() / Win.Lancets;
  const int k = std::clamp(int((X - Win.Left) / lane), 0, Win.Lancets - 1);
  const float mx = Win.Left + (k + 0.5f) * lane;
  const float height = Win.Bottom - Win.Spring;
  const int medallions = std::max(1, int(std::round(height / (lane * 1.2f))));
  const float step = height / medallions;
  const float my = Win.Spring + (std::floor((Y - Win.Spring) / step) + 0.5f) * step;
  const float d = std::sqrt((X - mx) * (X - mx) + (Y - my) * (Y - my) * 0.7f) / (lane * 0.5f);
  return 5 + int(d * 2.2f) * 3 + k;
}

}  // namespace

Bitmap32 DrawStainedGlass(int W, int H, std::uint32_t Seed) {
  Rng rng(Seed ^ 0x5Au);
  const NoiseTile noise(Seed ^ 0x77u);
  const float m = std::min(W, H);
  const float top = H * 0.04f, bottom = H - H * 0.05f;
  const float frame = m * 0.025f;
  const float lead = std::max(0.7f, m * 0.0055f);

  // A tall main window; wide pictures get a narrower lancet window on each side.
  std::vector<Window> windows;
  const float span = std::min(W * 0.86f, (bottom - top) * rng.Range(0.7f, 0.78f));
  windows.emplace_back(W / 2.f, span, top, bottom, rng.Range(0.62f, 0.72f), rng.Int(2, 3), true);
  const float side = (W - span) / 2 - frame * 3;
  if (side > W * 0.08f) {
    const float sideSpan = side * rng.Range(0.6f, 0.75f);
    const float sideTop = top + (bottom - top) * rng.Range(0.12f, 0.22f);
    const float cx = frame * 1.5f + side / 2;
    windows.emplace_back(cx, sideSpan, sideTop, bottom, 0.9f, 1, false);
    windows.emplace_back(W - cx, sideSpan, sideTop, bottom, 0.9f, 1, false);
  }
  const int petals = rng.Int(4, 7) * 2;
  const float mullion = span * 0.022f;
  const float cell = std::max(5.f, m * rng.Range(0.05f, 0.065f));
  const Voronoi cells(0, 0, float(W), float(H), cell, Seed);
  const int schemeBase = rng.Int(0, 9);
  const float bars = rng.Range(0.09f, 0.13f) * (bottom - windows[0].Spring);
  const std::uint32_t glassSeed = Seed * 31u + 7u;
  const float wallBlock = m * 0.12f;

  const Rgb frameLight = Hex(0xCFC4AC), frameDark = Hex(0x6F6656), leadDark = Hex(0x1C1C20), leadLight = Hex(0x5A5A60);
  const Rgb stoneDark = Hex(0x9C927E), stoneLight = Hex(0xD3C8AF);
  int lastCell = -1;
  const Window* lastWindow = nullptr;
  Rgb lastGlass;
  Bitmap32 bmp(W, H);
  for (int y = 0; y < H; ++y) {
    TColor32* line = bmp.ScanLine(y);
    const float py = y + 0.5f;
    for (int x = 0; x < W; ++x) {
      const float px = x + 0.5f;
      const Window* win = &windows[0];
      float inside = win->Inside(px, py);
      for (std::size_t i = 1; i < windows.size(); ++i) {
        const float d = windows[i].Inside(px, py);
        if (d > inside) {
          inside = d;
          win = &windows[i];
        }
      }
      if (inside < 0) {
        Rgb c = Stone(noise, px, py, wallBlock, Seed);
        // The moulded frame around the opening, lit from above.
        if (inside > -frame) {
          const float t = -inside / frame;
          c = Mix(frameLight, frameDark, t) * (0.85f + 0.3f * noise.At(px * 0.5f, py * 0.5f));
          if (t > 0.45f && t < 0.55f) c = c * 0.7f;
        }
        line[x] = ToPixel(c);
        continue;
      }
      const float glow = 0.8f + 0.35f * (1 - py / H) + 0.1f * std::sin(px / W * kPi);
      Rgb c;
      float border;          // distance to the nearest lead line, pixels
      float stone = -1e30f;  // distance into stone tracery (mullions, rose rim); > 0 means in stone
      const float cx = (win->Left + win->Right) / 2;
      const float roseR = win->RoseR(), roseY = win->RoseY();
      const float rx = px - cx, ry = py - roseY;
      const float r = std::sqrt(rx * rx + ry * ry);
      if (win->Rose && r < roseR * 1.07f) {
        if (r > roseR) {
          stone = std::min(r - roseR, roseR * 1.07f - r);
          border = 0;
        } else {
          const float a = std::atan2(ry, rx) / kTau + 0.25f;
          const float t = r / roseR;
          std::uint32_t id;
          int scheme;
          if (t < 0.2f) {
            // Centre: a small star.
            const float s = std::abs(Fract(a * petals / 2) - 0.5f) * 2;
            const bool star = t < 0.2f * (0.55f + 0.45f * (1 - s));
            id = star ? 1 : 2;
            border = std::min(roseR * 0.2f - r, star ? 1e30f : roseR * 0.02f);
            scheme = 3;
          } else if (t < 0.58f) {
            // Petals: one per sector, rounded towards the rim.
            const float sector = a * petals;
            const int k = int(std::floor(sector));
            const float s = Fract(sector) - 0.5f;
            const float tt = (t - 0.2f) / 0.38f;
            const float width = 0.5f * std::sqrt(std::max(0.f, std::sin(kPi * std::min(1.f, tt * 1.15f))));
            const bool inPetal = std::abs(s) < width;
            id = inPetal ? 10 + std::uint32_t(k % 2) : 20;
            border = std::min({std::abs(std::abs(s) - width) * kTau * r / petals, r - roseR * 0.2f, roseR * 0.58f - r});
            scheme = inPetal ? (k % 2 ? 0 : 6) : 2;
          } else {
            // Outer ring: twice as many sectors, each with a round oculus.
            const float sector = a * petals * 2;
            const int k = int(std::floor(sector));
            const float s = Fract(sector) - 0.5f;
            const float sw = kTau * r / (petals * 2);
            const float ox = s * sw, oy = (t - 0.79f) * roseR;
            const float oc = std::sqrt(ox * ox + oy * oy), ocR = std::min(sw * 0.34f, roseR * 0.15f);
            const bool inOculus = oc < ocR;
            id = inOculus ? 30 + std::uint32_t(k % 3) : 40 + std::uint32_t(k % 2);
            border = std::min({std::abs(oc - ocR), (0.5f - std::abs(s)) * sw, r - roseR * 0.58f, roseR - r});
            scheme = inOculus ? 4 : 5 + k % 2;
          }
          c = GlassLight(GlassColour(glassSeed, id, (scheme + schemeBase) % 10), noise, px, py, border, roseR * 0.3f,
                         glow * 1.08f);
        }
      } else {
        float b, sx, sy;
        const int id = cells.Find(px, py, b, sx, sy);
        border = std::min(b, inside);
        if (py > win->Spring && win->Lancets > 1) {
          // Lancets divided by stone mullions.
          const float pos = (px - win->Left) / win->Span() * win->Lancets;
          const float dm = std::min(Fract(pos), 1 - Fract(pos)) * win->Span() / win->Lancets;
          if (px - win->Left > mullion && win->Right - px > mullion) stone = mullion / 2 - dm;
        }
        if (py > win->Spring) {
          // Iron saddle bars across the lights.
          const float bar = std::abs(Fract((py - win->Spring) / bars) - 0.5f) * bars;
          border = std::min(border, std::abs(bar - bars / 2) * 2.5f);
        }
        if (id != lastCell || win != lastWindow) {  // neighbouring pixels mostly share a piece
          lastCell = id;
          lastWindow = win;
          lastGlass = GlassColour(glassSeed, std::uint32_t(id), (schemeBase + DesignScheme(*win, sx, sy, petals)) % 10);
        }
        c = GlassLight(lastGlass, noise, px, py, border, cell, glow);
      }
      // Lead came: dark, with a soft highlight along its middle.
      if (border < lead + 1) {
        const float cov = Clamp01(lead + 0.5f - border);
        const Rgb leadC = Mix(leadDark, leadLight, Clamp01(1 - border / lead) * 0.6f);
        c = Mix(c, leadC, cov);
      }
      if (stone > -1) {
        const float cov = Clamp01(stone + 0.5f);
        const Rgb sc = Mix(stoneDark, stoneLight, Clamp01(stone / (mullion * 0.5f))) *
                       (0.85f + 0.3f * noise.At(px * 0.4f, py * 0.4f));
        c = Mix(c, sc, cov);
      }
      const float grain = (Hash01(Seed, std::uint32_t(x), std::uint32_t(y)) - 0.5f) * 0.03f;
      line[x] = ToPixel(c + Rgb{grain, grain, grain});
    }
  }
  return bmp;
}

// ---------------------------------------------------------------------------------------------
// mandala

namespace {

struct Ring {
  float Inner, Outer;
  int Type;
  int Count;  // motifs around the ring
  Rgb Back, Fore, Accent;
  float Twist;
};

}  // namespace

Bitmap32 DrawMandala(int W, int H, std::uint32_t Seed) {
  Rng rng(Seed ^ 0x3Du);
  const NoiseTile noise(Seed ^ 0x13u);
  const float cx = W / 2.f, cy = H / 2.f;
  const float reach = std::sqrt(cx * cx + cy * cy) + 2;
  const float m = std::min(W, H);
  const int base = rng.Int(3, 6) * 2;  // the symmetry every ring shares
  const float hue = rng.Uniform();
  const float hueStep = rng.Range(0.07f, 0.16f) * (rng.Chance(0.5f) ? 1 : -1);

  std::vector<Ring> rings;
  float r = m * rng.Range(0.05f, 0.07f);
  rings.push_back({0, r, 6, base, Hsv(hue, 0.6f, 0.95f), Hsv(hue + 0.5f, 0.8f, 0.8f), Hex(0xFFF3C4), 0});
  int index = 1;
  while (r < reach) {
    const float width = std::max(3.f, m * rng.Range(0.035f, 0.06f) * (1 + r / m));
    Ring g;
    g.Inner = r;
    g.Outer = r + width;
    g.Type = rng.Int(0, 5);
    if (g.Type == rings.back().Type) g.Type = (g.Type + 1 + rng.Int(0, 4)) % 6;
    // Motifs about as wide as the ring is deep, and always a multiple of the base symmetry.
    const float around = kTau * (r + width / 2) / (width * (g.Type == 1 ? 1.0f : 1.3f));
    g.Count = base * std::max(1, int(std::round(around / base)));
    const float h = hue + index * hueStep;
    g.Back = Hsv(h + 0.5f, rng.Range(0.5f, 0.85f), rng.Range(0.25f, 0.5f));
    g.Fore = Hsv(h, rng.Range(0.55f, 0.9f), rng.Range(0.8f, 1.0f));
    g.Accent = Hsv(h + rng.Range(0.15f, 0.35f), rng.Range(0.3f, 0.8f), 1.0f);
    g.Twist = rng.Chance(0.5f) ? 0.5f : 0.f;
    rings.push_back(g);
    r += width;
    ++index;
  }
  const float outline = std::max(0.8f, m * 0.0035f);
  const Rgb ink = Hex(0x1E1420);

  Bitmap32 bmp(W, H);
  for (int y = 0; y < H; ++y) {
    TColor32* line = bmp.ScanLine(y);
    const float dy = y + 0.5f - cy;
    std::size_t k = 0;
    for (int x = 0; x < W; ++x) {
      const float dx = x + 0.5f - cx;
      const float rad = std::sqrt(dx * dx + dy * dy);
      // Rings are sorted; neighbouring pixels are usually in the same or the next ring.
      while (k > 0 && rad < rings[k].Inner) --k;
      while (k + 1 < rings.size() && rad >= rings[k].Outer) ++k;
      const Ring& g = rings[k];
      const float depth = g.Outer - g.Inner;
      const float t = (rad - g.Inner) / depth;  // 0 inner edge .. 1 outer edge
      const float ang = std::atan2(dy, dx) / kTau + 0.25f;
      const float sector = ang * g.Count + g.Twist;
      const float s = Fract(sector) - 0.5f;           // -0.5..0.5 across one motif
      const float sw = kTau * std::max(rad, 1.f) / g.Count;  // motif width in pixels here
      Rgb c = Mix(g.Back, Shade(g.Back, 0.25f), t);
      float edge = 1e30f;  // distance to the nearest drawn outline, pixels
      switch (g.Type) {
        case 0: {  // pointed petals
          const float w = 0.48f * std::pow(std::max(0.f, std::sin(kPi * t)), 0.7f) * (1 - 0.35f * t);
          const float d = (w - std::abs(s)) * sw;
          if (d > 0) {
            c = Mix(g.Fore, g.Accent, t * 0.8f);
            if (std::abs(s) * sw < outline * 0.8f && t > 0.15f && t < 0.85f) c = Shade(g.Fore, -0.45f);
          }
          edge = std::abs(d);
          break;
        }
        case 1: {  // beads with a highlight, small dots between
          const float bx = s * sw, by = (t - 0.5f) * depth;
          const float br = 0.38f * std::min(sw, depth);
          const float d = std::sqrt(bx * bx + by * by);
          if (d < br) {
            const float hx = bx + br * 0.35f, hy = by + br * 0.35f;
            c = Mix(g.Fore, Hex(0xFFFFFF), Clamp01(0.6f - std::sqrt(hx * hx + hy * hy) / br));
            c = Mix(c, Shade(g.Fore, -0.4f), d / br * 0.5f);
          }
          edge = std::abs(d - br);
          const float sx = (std::abs(s) - 0.5f) * sw;
          const float sd = std::sqrt(sx * sx + by * by);
          if (sd < br * 0.3f) c = g.Accent;
          break;
        }
        case 2: {  // triangles pointing outwards, alternating with inverted ones
          const float d = ((1 - t) * 0.5f - std::abs(s)) * std::min(sw, depth);
          c = d > 0 ? Mix(g.Fore, Shade(g.Fore, -0.3f), t) : Mix(g.Accent, g.Back, t * 0.6f);
          edge = std::abs(d);
          break;
        }
        case 3: {  // scallops with concentric arcs
          const float ax = s * sw, ay = t * depth;
          const float d = std::sqrt(ax * ax + ay * ay);
          const float sr = std::min(sw * 0.5f, depth);
          if (d < sr) {
            const float band = Fract(d / sr * 3);
            c = band < 0.5f ? g.Fore : Mix(g.Fore, g.Accent, 0.6f);
            edge = std::min(std::abs(d - sr), std::abs(band - 0.5f) * sr / 3 + outline * 0.4f);
          } else {
            edge = d - sr;
          }
          break;
        }
        case 4: {  // rays with a wave through the middle
          const float wave = 0.5f + 0.25f * std::sin(kTau * (s + 0.5f));
          const float d = (0.12f - std::abs(t - wave)) * depth;
          c = (int(std::floor(sector * 2)) & 1) ? Mix(g.Back, g.Fore, 0.35f) : g.Back;
          if (d > 0) c = g.Accent;
          edge = std::abs(d);
          break;
        }
        case 5: {  // checker of two layers
          const int half = t < 0.5f;
          const int cellA = int(std::floor(sector * 2 + half * 0.5f));
          c = (cellA & 1) ? g.Fore : Mix(g.Accent, g.Back, 0.3f);
          const float fs = Fract(sector * 2 + half * 0.5f);
          edge = std::min(std::min(fs, 1 - fs) * sw / 2, std::abs(t - 0.5f) * depth);
          break;
        }
        default: {  // centre: a star flower
          const float tt = rad / g.Outer;
          const float sp = std::abs(s) * 2;
          const float d = (1 - sp * 0.6f - tt) * g.Outer;
          c = d > 0 ? Mix(g.Accent, g.Fore, tt) : g.Back;
          edge = std::abs(d);
          if (tt < 0.3f) c = Mix(Hex(0xFFFFFF), g.Fore, tt / 0.3f);
          break;
        }
      }
      // Ring borders are a double line.
      const float ringEdge = std::min(rad - g.Inner, g.Outer - rad);
      const float ink1 = Clamp01(outline * 0.5f + 0.5f - edge) * 0.85f;
      const float ink2 = Clamp01(outline + 0.5f - ringEdge);
      c = Mix(c, ink, std::max(ink1, ink2));
      if (ringEdge > outline * 1.5f && ringEdge < outline * 2.5f) c = Mix(c, g.Accent, 0.6f);
      // Paper texture and a soft vignette keep large motifs from going flat.
      const float paper = 0.9f + 0.18f * noise.Fbm(x * 0.15f, y * 0.15f);
      line[x] = ToPixel(c * paper);
    }
  }
  return bmp;
}

// ---------------------------------------------------------------------------------------------
// fractal

namespace {

struct Spot {
  double X, Y, Width;
};

// Places near the Mandelbrot set's border where filaments reach into most of a frame of the given
// width (found by an offline search); the picture tries jittered views around several of them and
// keeps the one with the fewest empty or solid regions.
const Spot kSpots[] = {
    {-0.983610, 0.281078, 0.00283}, {-0.306947, 0.647433, 0.00302}, {-0.221403, 0.780543, 0.00259},
    {-0.668769, 0.464944, 0.00536}, {0.340285, 0.563771, 0.00443},  {-0.464761, 0.624192, 0.00221},
    {0.424464, 0.208983, 0.00449},  {-0.716054, 0.349071, 0.00457}, {-0.554447, 0.601596, 0.00992},
    {-0.004819, 0.743366, 0.00334}, {0.429404, 0.340944, 0.00201},  {-1.227449, 0.171487, 0.00779},
    {-0.788962, 0.162680, 0.00299}, {0.352579, 0.423631, 0.01126},  {-1.162039, 0.265873, 0.00543},
    {0.352055, 0.063636, 0.00379},  {-0.709365, 0.354974, 0.00328}, {-0.371997, 0.655242, 0.00361},
};

constexpr int kMaxIterations = 180;

struct Orbit {
  double Nu;      // smooth escape count, or -1 inside (or not escaped in time)
  double Stripe;  // 0..1, the orbit's average direction: texture that varies everywhere outside
};

// The one hot loop of all the pictures: optimised even in debug builds, where it would otherwise
// take most of a second per picture (other builds are unaffected).
#if defined(__GNUC__) && !defined(__clang__) && !defined(__OPTIMIZE__)
__attribute__((optimize("O2")))
#endif
Orbit Escape(double Cr, double Ci) {
  double zr = 0, zi = 0, zr2 = 0, zi2 = 0;
  double sum = 0, last = 0;
  int i = 0;
  while (zr2 + zi2 < 256.0) {
    if (++i > kMaxIterations) return {-1, 0};
    zi = 2 * zr * zi + Ci;
    zr = zr2 - zi2 + Cr;
    zr2 = zr * zr;
    zi2 = zi * zi;
    // (1 + cos(8 arg z)) / 2 from cos(2 arg z) without any trigonometry.
    const double c2 = (zr2 - zi2) / (zr2 + zi2 + 1e-300);
    const double c4 = 2 * c2 * c2 - 1;
    last = c4 * c4;
    sum += last;
  }
  const double nu = i + 1 - std::log2(std::log2(zr2 + zi2) / 2);
  // Blend the averages with and without the last step so the texture has no bands.
  const double withLast = sum / i, without = i > 1 ? (sum - last) / (i - 1) : withLast;
  const double f = nu - std::floor(nu);
  return {nu, without + (withLast - without) * f};
}

struct FractalView {
  double X, Y, Width, Angle;
};

// How well a view fills a W x H picture: the number of cells of a coarse grid without enough
// change in colour, then the average work per pixel.
std::pair<int, double> ScoreView(const FractalView& V, int W, int H) {
  const int gx = 16, gy = 12, sub = 4;
  const double scale = V.Width / std::max(W, H);
  const double ca = std::cos(V.Angle) * scale, sa = std::sin(V.Angle) * scale;
  int flat = 0;
  double work = 0;
  for (int j = 0; j < gy; ++j)
    for (int i = 0; i < gx; ++i) {
      double lo = 1e9, hi = -1e9;
      int inside = 0;
      for (int k = 0; k < sub * sub; ++k) {
        const double px = (i + (k % sub + 0.5) / sub) * W / gx - W / 2.0;
        const double py = (j + (k / sub + 0.5) / sub) * H / gy - H / 2.0;
        const double nu = Escape(V.X + px * ca - py * sa, V.Y + px * sa + py * ca).Nu;
        if (nu < 0) {
          ++inside;
          work += kMaxIterations;
          continue;
        }
        work += nu;
        lo = std::min(lo, nu);
        hi = std::max(hi, nu);
      }
      if (inside > sub * sub / 4 || hi < 45 || hi - lo < 4) ++flat;
    }
  return {flat, work / (gx * gy * sub * sub)};
}

}  // namespace

Bitmap32 DrawFractal(int W, int H, std::uint32_t Seed) {
  Rng rng(Seed ^ 0xF4u);
  const float cycle = rng.Range(0.035f, 0.06f);  // palette turns per iteration
  FractalView best{};
  std::pair<int, double> bestScore{1 << 30, 0};
  for (int attempt = 0; attempt < 12; ++attempt) {
    const Spot& s = kSpots[rng.Int(0, int(std::size(kSpots)) - 1)];
    const double width = s.Width * rng.Range(0.7f, 1.3f) * std::max(W, H) / std::min(W, H) * 0.75;
    const FractalView v{s.X + width * rng.Range(-0.25f, 0.25f), s.Y + width * rng.Range(-0.25f, 0.25f), width,
                        rng.Range(0, kTau)};
    const auto score = ScoreView(v, W, H);
    if (score.first < bestScore.first || (score.first == bestScore.first && score.second < bestScore.second)) {
      best = v;
      bestScore = score;
    }
  }
  const double scale = best.Width / std::max(W, H);
  const double ca = std::cos(best.Angle) * scale, sa = std::sin(best.Angle) * scale;
  // Cosine palette: a + b cos(2 pi (c t + d)).
  const float base = rng.Uniform();
  const float pd[3] = {base, base + rng.Range(0.1f, 0.3f), base + rng.Range(0.25f, 0.6f)};
  const float pc[3] = {1.0f, 1.0f, rng.Range(0.8f, 1.2f)};

  // Colour of one sample of the plane.
  auto colour = [&](double Px, double Py, int X, int Y) {
    const Orbit o = Escape(best.X + Px * ca - Py * sa, best.Y + Px * sa + Py * ca);
    if (o.Nu < 0) {
      // Inside (or too slow to tell): deep colour with a faint weave so it is never flat.
      const float f = Hash01(Seed, std::uint32_t(X / 3), std::uint32_t(Y / 3));
      return Rgb{0.06f + 0.06f * f, 0.03f + 0.04f * f, 0.12f + 0.1f * f};
    }
    const float stripe = Clamp01((float(o.Stripe) - 0.5f) * 2.2f + 0.5f);
    // Close to the set the count changes faster than pixels do: slow the palette down there.
    const float nu = float(o.Nu) < 40 ? float(o.Nu) : 40 + (float(o.Nu) - 40) * 0.35f;
    const float t = nu * cycle + stripe * 0.4f;
    const float light = 0.5f + 0.65f * stripe;
    return Rgb{(0.5f + 0.5f * std::cos(kTau * (pc[0] * t + pd[0]))) * light,
               (0.5f + 0.45f * std::cos(kTau * (pc[1] * t + pd[1]))) * light,
               (0.5f + 0.5f * std::cos(kTau * (pc[2] * t + pd[2]))) * light};
  };

  Bitmap32 bmp(W, H);
  for (int y = 0; y < H; ++y) {
    TColor32* line = bmp.ScanLine(y);
    const double py = y + 0.5 - H / 2.0;
    for (int x = 0; x < W; ++x) {
      const double px = x + 0.5 - W / 2.0;
      const Rgb c = colour(px, py, x, y);
      line[x] = ToPixel(c);
    }
  }
  return bmp;
}

}  // namespace tessellon::tool::art
