// Picture kinds, the shared drawing helpers, and the two textile kinds (quilt, linen).
#include "PictureArt.h"

#include <algorithm>
#include <numbers>
#include <stdexcept>

namespace tessellon::tool {
namespace art {

constexpr float kTau = 2 * std::numbers::pi_v<float>;

// Wraps H into 0..1 first, so any hue works, including the values above 1 that QuiltPalette
// produces. Example: H = 1.25 becomes 0.25, so h6 = 1.5, i = 1 and f = 0.5, giving {q, V, p}.
Rgb Hsv(float H, float S, float V) {
  H -= std::floor(H);
  const float h6 = H * 6;
  // The modulo keeps the sector in 0..5 even if H - floor(H) rounds up to exactly 1 in float.
  const int i = int(h6) % 6;
  const float f = h6 - std::floor(h6);
  const float p = V * (1 - S), q = V * (1 - S * f), t = V * (1 - S * (1 - f));
  switch (i) {
    case 0: return {V, t, p};
    case 1: return {q, V, p};
    case 2: return {p, V, t};
    case 3: return {p, q, V};
    case 4: return {t, p, V};
    default: return {V, p, q};
  }
}

Rgb Shade(Rgb C, float Amount) {
  return Amount >= 0 ? Mix(C, Rgb{1, 1, 1}, Amount) : C * (1 + Amount);
}

// Six octaves of value noise with lattices of 4, 8 … 128 points per side (steps of 64 down to 2
// pixels). Each octave has half the amplitude of the one before. The sum is then rescaled to 0..1.
NoiseTile::NoiseTile(std::uint32_t Seed) : FValues(256 * 256, 0.f) {
  float amp = 1;
  for (int octave = 0; octave < 6; ++octave) {
    const int cells = 4 << octave;  // lattice points per tile side
    const int step = 256 / cells;
    std::vector<float> lattice(std::size_t(cells) * cells);
    for (int j = 0; j < cells; ++j)
      for (int i = 0; i < cells; ++i) lattice[std::size_t(j) * cells + i] = Hash01(Seed, std::uint32_t(octave), std::uint32_t(j * cells + i));
    for (int y = 0; y < 256; ++y) {
      // The next lattice row wraps to 0 at the last cell, so the 256x256 tile repeats without a
      // seam in both directions.
      const int j0 = y / step, j1 = (j0 + 1) % cells;
      float fy = float(y % step) / step;
      // Smoothstep easing, so the slope flattens at lattice points and no creases show between
      // cells.
      fy = fy * fy * (3 - 2 * fy);
      for (int x = 0; x < 256; ++x) {
        const int i0 = x / step, i1 = (i0 + 1) % cells;
        float fx = float(x % step) / step;
        fx = fx * fx * (3 - 2 * fx);
        const float a = lattice[std::size_t(j0) * cells + i0], b = lattice[std::size_t(j0) * cells + i1];
        const float c = lattice[std::size_t(j1) * cells + i0], d = lattice[std::size_t(j1) * cells + i1];
        FValues[std::size_t(y) * 256 + x] += amp * Lerp(Lerp(a, b, fx), Lerp(c, d, fx), fy);
      }
    }
    amp *= 0.5f;
  }
  const auto [lo, hi] = std::minmax_element(FValues.begin(), FValues.end());
  // The 1e-6 floor keeps a completely flat field from dividing by zero.
  const float min = *lo, range = std::max(1e-6f, *hi - *lo);
  for (float& v : FValues) v = (v - min) / range;
}

// Bilinear lookup that wraps both coordinates with & 255, so any X or Y, negative included, lands
// in the tile. Example: X = -0.5 gives fx = -1, x0 = 255, x1 = 0 and tx = 0.5.
float NoiseTile::At(float X, float Y) const {
  const float fx = std::floor(X), fy = std::floor(Y);
  const int x0 = int(fx) & 255, y0 = int(fy) & 255;
  const int x1 = (x0 + 1) & 255, y1 = (y0 + 1) & 255;
  const float tx = X - fx, ty = Y - fy;
  const float* v = FValues.data();
  const float a = v[y0 * 256 + x0], b = v[y0 * 256 + x1], c = v[y1 * 256 + x0], d = v[y1 * 256 + x1];
  return Lerp(Lerp(a, b, tx), Lerp(c, d, tx), ty);
}

// 1D value noise: each integer lattice point is hashed, and the hashes are smoothstepped between
// neighbours. The cast goes through int32 so that negative floors also map to a fixed uint32
// index.
float Noise1(std::uint32_t Seed, float X) {
  const float f = std::floor(X);
  const std::uint32_t i = std::uint32_t(std::int32_t(f));
  float t = X - f;
  t = t * t * (3 - 2 * t);
  return Lerp(Hash01(Seed, i), Hash01(Seed, i + 1), t);
}

// Sums Octaves layers, each with its own seed offset, about twice the frequency and half the
// amplitude of the one before. Dividing by the total amplitude keeps the result in Noise1's range.
// The 2.03 factor is not exactly 2, so successive octaves' lattice points do not coincide.
float Fbm1(std::uint32_t Seed, float X, int Octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < Octaves; ++o) {
    sum += amp * Noise1(Seed + std::uint32_t(o) * 7919u, X);
    norm += amp;
    X *= 2.03f;
    amp *= 0.5f;
  }
  return sum / norm;
}

// ---------------------------------------------------------------------------------------------
// quilt

namespace {

float Fract(float V) { return V - std::floor(V); }

// A small printed-fabric palette: varied hues, a few light and a few deep.
std::vector<Rgb> QuiltPalette(Rng& R) {
  // Ten colours about 0.1 apart in hue from a random start, each slightly jittered. Entries with i
  // % 3 == 1 are darker, those with i % 3 == 2 are paler; the rest are bright and saturated.
  std::vector<Rgb> p;
  const float hue = R.Uniform();
  for (int i = 0; i < 10; ++i) {
    const float h = hue + i * 0.1f + R.Range(-0.03f, 0.03f);
    const float s = i % 3 == 2 ? R.Range(0.15f, 0.3f) : R.Range(0.5f, 0.85f);
    const float v = i % 3 == 1 ? R.Range(0.45f, 0.65f) : R.Range(0.75f, 0.97f);
    p.push_back(Hsv(h, s, v));
  }
  return p;
}

// Pattern picks a case in QuiltPattern (0..7). A, B and C are palette entries. Freq is the number
// of repeats across the block. Angle is in radians for stripes, a fraction of a turn for the star,
// and unused by the other patterns.
struct QuiltBlock {
  int Pattern;
  Rgb A, B, C;
  float Freq, Angle;
};

// The fabric of one block at local (U, V) in 0..1.
Rgb QuiltPattern(const QuiltBlock& K, float U, float V) {
  switch (K.Pattern) {
    case 0: {  // stripes at an angle
      const float s = std::cos(K.Angle) * U + std::sin(K.Angle) * V;
      const float f = Fract(s * K.Freq);
      // Each stripe period is 40% A, a thin 10% line of C, then B.
      return f < 0.4f ? K.A : f < 0.5f ? K.C : K.B;
    }
    case 1: {  // gingham checks
      const bool x = Fract(U * K.Freq) < 0.5f, y = Fract(V * K.Freq) < 0.5f;
      return x && y ? K.A : x || y ? Mix(K.A, K.B, 0.55f) : K.B;
    }
    case 2: {  // star with a round centre
      const float dx = U - 0.5f, dy = V - 0.5f;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float points = std::round(K.Freq);
      // t is 0 where a star point lies and 1 midway between points. The outline radius therefore
      // runs from 0.44 at the tips in to 0.2.
      const float t = std::abs(Fract(std::atan2(dy, dx) * points / kTau + K.Angle) - 0.5f) * 2;
      const float edge = 0.44f - 0.24f * t;
      if (r < 0.11f) return K.C;
      if (r < edge) return Mix(K.A, Shade(K.A, 0.35f), t);
      const bool dot = Fract(U * 9) > 0.35f && Fract(U * 9) < 0.65f && Fract(V * 9) > 0.35f && Fract(V * 9) < 0.65f;
      return dot ? Mix(K.B, K.C, 0.4f) : K.B;
    }
    case 3: {  // polka dots in offset rows
      const float row = std::floor(V * K.Freq);
      // Odd rows shift by half a dot so the dots sit in offset rows.
      const float du = Fract(U * K.Freq + (int(row) % 2 ? 0.5f : 0.f)) - 0.5f, dv = Fract(V * K.Freq) - 0.5f;
      const float d = du * du + dv * dv;
      return d < 0.06f ? (d < 0.015f ? K.C : K.A) : K.B;
    }
    case 4: {  // pinwheel of half-square triangles
      // qx is 1 in the left half and qy in the top half. Each quadrant splits along a diagonal
      // that flips in alternating quadrants, so the triangles turn around the centre.
      const int qx = U < 0.5f, qy = V < 0.5f;
      float a = Fract(U * 2), b = Fract(V * 2);
      const bool flip = (qx ^ qy) != 0;
      const bool upper = flip ? a > b : a + b < 1;
      const bool light = upper ^ (qy != 0);
      return light ? K.B : (((qx + qy) & 1) ? K.A : K.C);
    }
    case 5: {  // log cabin: strips around a centre, one half light, the other dark
      const float m = std::max(std::abs(U - 0.5f), std::abs(V - 0.5f));
      if (m < 0.08f) return Hex(0xC0392B);
      // Counts square rings outward from the centre. With Freq 4, m in 0..0.5 gives rings 0..3,
      // which alternate lighter and darker.
      const int ring = int(m * K.Freq * 2);
      const bool darkSide = U + V > 1;
      const Rgb base = darkSide ? K.A : K.B;
      return ring % 2 ? Shade(base, 0.15f) : Shade(base, -0.12f);
    }
    case 6: {  // plaid
      const float x = Fract(U * K.Freq), y = Fract(V * K.Freq);
      const float bx = x < 0.3f ? 1.f : x > 0.45f && x < 0.5f ? 0.6f : 0.f;
      const float by = y < 0.3f ? 1.f : y > 0.45f && y < 0.5f ? 0.6f : 0.f;
      Rgb c = Mix(K.B, K.A, 0.5f * (bx + by));
      if ((x > 0.7f && x < 0.74f) || (y > 0.7f && y < 0.74f)) c = Mix(c, K.C, 0.7f);
      return c;
    }
    default: {  // calico: small five-petal flowers on a jittered grid
      const float gu = U * K.Freq, gv = V * K.Freq;
      const float cu = std::floor(gu), cv = std::floor(gv);
      // Hashing the grid cell gives each flower a fixed offset of 0.3..0.7 within its cell and its
      // own petal rotation.
      const std::uint32_t cell = std::uint32_t(int(cu) * 31 + int(cv));
      const float ox = 0.3f + 0.4f * Hash01(cell, 1), oy = 0.3f + 0.4f * Hash01(cell, 2);
      const float dx = gu - cu - ox, dy = gv - cv - oy;
      const float r = std::sqrt(dx * dx + dy * dy);
      const float petal = 0.22f + 0.1f * std::cos(5 * std::atan2(dy, dx) + Hash01(cell, 3) * kTau);
      if (r < 0.07f) return K.C;
      if (r < petal) return Mix(K.A, Shade(K.A, 0.3f), r / petal);
      return K.B;
    }
  }
}

}  // namespace

// Lays out columns of square blocks with sashing of 6% of a side between blocks and at both edges,
// so W = columns·side + (columns+1)·sash. Example: W = 1000 with 4 columns gives side ≈ 232.6,
// sash ≈ 14.0 and pitch ≈ 246.5.
Bitmap32 DrawQuilt(int W, int H, std::uint32_t Seed) {
  Rng rng(Seed ^ 0x51u);
  const std::vector<Rgb> palette = QuiltPalette(rng);
  const int columns = rng.Int(4, 7);
  const float side = float(W) / (columns + 0.06f * (columns + 1));  // block side in pixels
  const float sash = side * 0.06f;
  const float pitch = side + sash;
  const int rows = int(std::ceil(H / pitch)) + 1;
  // Extra rows overhang both edges equally, so top is usually negative. Example: H = 600 with
  // pitch 246.5 gives rows = 4 and top ≈ -186.
  const float top = (H - rows * pitch + sash) / 2;  // centred vertically, partial rows at the edges
  const Rgb sashColour = rng.Chance(0.5f) ? Hex(0xF1E6CF) : Hsv(rng.Uniform(), 0.55f, 0.4f);
  const Rgb thread = rng.Chance(0.5f) ? Hex(0xFFF8E7) : Hex(0x3A2A1A);

  std::vector<QuiltBlock> blocks(std::size_t(columns) * rows);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    QuiltBlock& k = blocks[i];
    k.Pattern = rng.Int(0, 7);
    // The step added is nonzero and below 8, so a block never repeats its predecessor's pattern.
    if (i > 0 && k.Pattern == blocks[i - 1].Pattern) k.Pattern = (k.Pattern + 1 + rng.Int(0, 6)) % 8;
    const int a = rng.Int(0, 9);
    // b and c each step at least two places round the palette. c can wrap back onto a, which is
    // why the line after B nudges it.
    const int b = (a + rng.Int(2, 8)) % 10;
    const int c = (b + rng.Int(2, 7)) % 10;
    k.A = palette[std::size_t(a)];
    k.B = palette[std::size_t(b)];
    k.C = palette[std::size_t(c == a ? (c + 1) % 10 : c)];
    // A star needs a whole number of points, so pattern 2 gets an integer Freq.
    k.Freq = k.Pattern == 2 ? float(rng.Int(5, 8)) : rng.Range(3.5f, 8.f);
    // Stripes lie only at multiples of 45°.
    k.Angle = k.Pattern == 0 ? float(rng.Int(0, 3)) * kTau / 8 : rng.Uniform();
  }

  const float stitchWidth = std::max(0.7f, side * 0.012f);
  const float dash = std::max(3.f, side * 0.05f);
  Bitmap32 bmp(W, H);
  for (int y = 0; y < H; ++y) {
    TColor32* line = bmp.ScanLine(y);
    const float gy = (y + 0.5f - top) / pitch;
    // Clamping sends pixels in the overhanging margins to the edge blocks. Their ly then falls
    // outside 0..side, and they are drawn as sashing.
    const int row = std::clamp(int(std::floor(gy)), 0, rows - 1);
    const float ly = (gy - row) * pitch;  // pixels into the block (or its sashing)
    for (int x = 0; x < W; ++x) {
      // Subtracting sash first accounts for the sashing strip that comes before the first column.
      const float gx = (x + 0.5f - sash) / pitch;
      const int col = std::clamp(int(std::floor(gx)), 0, columns - 1);
      const float lx = (gx - col) * pitch;
      Rgb c;
      float puff = 1;
      if (lx < 0 || lx >= side || ly >= side || ly < 0) {
        // Sashing: a small print, and a running stitch down its middle.
        c = sashColour;
        if (((x / 3 + y / 3) % 5) == 0) c = Shade(c, -0.12f);
        const float along = lx >= side || lx < 0 ? float(y) : float(x);
        // The distance into the sashing strip, measured from the block edge that precedes it. The
        // stitch runs where this is near sash / 2.
        const float across = lx >= side ? lx - side : lx < 0 ? lx + sash : ly >= side ? ly - side : ly + sash;
        if (std::abs(across - sash / 2) < stitchWidth * 0.6f && Fract(along / dash) < 0.55f) c = Mix(c, thread, 0.8f);
        puff = 0.93f;
      } else {
        const QuiltBlock& k = blocks[std::size_t(row) * columns + col];
        const float u = lx / side, v = ly / side;
        c = QuiltPattern(k, u, v);
        // Padding puffs up between seams; a quilting stitch runs inside each block.
        const float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
        // Darkens toward the seams and reaches full brightness 12% of a side inside the block.
        puff = 0.78f + 0.22f * SmoothStep(0.f, 0.12f, edge);
        const float inset = 0.09f * side;
        const float dEdge = edge * side;
        // The quilting line lies 9% of a side in from the block edge. The thread blend is
        // strongest on the line and drops to 0.15 at stitchWidth away.
        if (std::abs(dEdge - inset) < stitchWidth) {
          const float along = (std::min(u, 1 - u) < std::min(v, 1 - v)) ? ly : lx;
          if (Fract(along / dash) < 0.55f) c = Mix(c, thread, 0.85f * (1 - std::abs(dEdge - inset) / stitchWidth) + 0.15f);
        }
      }
      // Woven texture and a little grain so no patch is perfectly flat.
      const float weave = 1 + 0.035f * (((x ^ y) & 1) ? 1.f : -1.f) + 0.04f * (Hash01(Seed, std::uint32_t(x), std::uint32_t(y)) - 0.5f);
      // Puff and weave both scale the colour's brightness.
      line[x] = ToPixel(c * (puff * weave));
    }
  }
  return bmp;
}

// ---------------------------------------------------------------------------------------------
// linen: a quiet woven texture for wallpapers.

Bitmap32 DrawLinen(int W, int H, std::uint32_t Seed) {
  // One of six muted bases, shaded slightly darker or lighter.
  Rng rng(Seed ^ 0x11u);
  static const std::uint32_t kBases[] = {0xD9CDB5, 0xC9CFD3, 0xC8D1BE, 0xDCC7C0, 0xCDC3D6, 0xE3DCCB};
  const Rgb base = Shade(Hex(kBases[rng.Int(0, 5)]), rng.Range(-0.08f, 0.04f));
  // Threads are at least 2 pixels wide and otherwise 1/300 of the shorter side.
  const float pitch = std::max(2.f, std::min(W, H) / 300.f);  // thread width in pixels
  const NoiseTile noise(Seed);
  // Every thread has its own shade and slubs (thicker, lighter stretches) along its length.
  const int cols = int(W / pitch) + 2, rows = int(H / pitch) + 2;
  // The +2 keeps int(x / pitch) and int(y / pitch) inside the per-thread arrays.
  std::vector<float> warp(static_cast<std::size_t>(cols)), weft(static_cast<std::size_t>(rows));
  for (float& v : warp) v = rng.Range(-0.05f, 0.05f);
  for (float& v : weft) v = rng.Range(-0.05f, 0.05f);

  Bitmap32 bmp(W, H);
  for (int y = 0; y < H; ++y) {
    TColor32* line = bmp.ScanLine(y);
    const float ty = y / pitch;
    const int j = int(ty);
    const float fy = ty - j;
    for (int x = 0; x < W; ++x) {
      const float tx = x / pitch;
      const int i = int(tx);
      const float fx = tx - i;
      // A checkerboard of thread crossings decides whether the vertical or the horizontal thread
      // shows, as in a plain weave.
      const bool warpOnTop = ((i + j) & 1) != 0;
      const float across = warpOnTop ? fx : fy;  // position across the visible thread
      // 0 at the thread's edges and 1 at its middle, so each thread looks rounded.
      const float profile = std::sin(across * 3.14159f);
      // Noise is sampled along the visible thread, at a column fixed per thread (7.3 apart), so
      // slubs stretch lengthwise.
      const float slub = noise.At(warpOnTop ? i * 7.3f : y * 0.08f, warpOnTop ? y * 0.08f : j * 7.3f);
      const float thread = warpOnTop ? warp[std::size_t(i)] : weft[std::size_t(j)];
      const float mottle = noise.At(x * 0.05f, y * 0.05f) - 0.5f;
      // Brightness centres near 0.86–1.0. Each thread's own shade, its slubs and a broad mottle
      // shift it further.
      const float light = 0.86f + 0.14f * profile + thread + 0.1f * (slub - 0.5f) + 0.06f * mottle;
      line[x] = ToPixel(base * light);
    }
  }
  return bmp;
}

}  // namespace art

// Kinds that make full-size puzzle pictures.
std::vector<std::string> PuzzleKinds() {
  return {"sunset-lake", "balloons", "stained-glass", "mandala", "fractal", "quilt", "linen"};
}

// Kinds that draw window parts.
std::vector<std::string> WindowKinds() { return {"skin", "button", "banner", "brass", "walnut", "lettering"}; }

// The puzzle kinds in order, followed by the window kinds.
std::vector<std::string> PictureKinds() {
  std::vector<std::string> kinds = PuzzleKinds();
  for (std::string& k : WindowKinds()) kinds.push_back(std::move(k));
  return kinds;
}

// The size is checked before the kind, so an out-of-range size raises even for an unknown kind.
// Only skin, button, banner and lettering use Options.
Bitmap32 DrawPicture(const std::string& Kind, int Width, int Height, std::uint32_t Seed, const ArtOptions& Options) {
  if (Width < kMinPictureSide || Height < kMinPictureSide || Width > kMaxPictureSide || Height > kMaxPictureSide)
    throw std::invalid_argument("picture size " + std::to_string(Width) + "x" + std::to_string(Height) +
                                " is outside " + std::to_string(kMinPictureSide) + ".." +
                                std::to_string(kMaxPictureSide));
  if (Kind == "sunset-lake") return art::DrawSunsetLake(Width, Height, Seed);
  if (Kind == "balloons") return art::DrawBalloons(Width, Height, Seed);
  if (Kind == "stained-glass") return art::DrawStainedGlass(Width, Height, Seed);
  if (Kind == "mandala") return art::DrawMandala(Width, Height, Seed);
  if (Kind == "fractal") return art::DrawFractal(Width, Height, Seed);
  if (Kind == "quilt") return art::DrawQuilt(Width, Height, Seed);
  if (Kind == "linen") return art::DrawLinen(Width, Height, Seed);
  if (Kind == "skin") return art::DrawSkin(Width, Height, Seed, Options);
  if (Kind == "button") return art::DrawButton(Width, Height, Seed, Options);
  if (Kind == "banner") return art::DrawBanner(Width, Height, Seed, Options);
  if (Kind == "brass") return art::DrawBrass(Width, Height, Seed);
  if (Kind == "walnut") return art::DrawWalnut(Width, Height, Seed);
  if (Kind == "lettering") return art::DrawLettering(Width, Height, Seed, Options);
  // Every name in PictureKinds is matched above, so only other names reach this throw.
  throw std::invalid_argument("unknown picture kind " + Kind);
}

}  // namespace tessellon::tool
