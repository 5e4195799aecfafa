// The landscape kinds: a mountain lake at sunset, and hot-air balloons over fields.
#include <algorithm>
#include <numbers>

#include "PictureArt.h"

namespace tessellon::tool::art {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Fract(float V) { return V - std::floor(V); }

// Colour at T along a list of evenly spaced stops.
Rgb Ramp(const Rgb* Stops, int Count, float T) {
  T = Clamp01(T) * (Count - 1);
  const int i = std::min(int(T), Count - 2);
  return Mix(Stops[i], Stops[i + 1], T - i);
}

// A thin stroke from (X1, Y1) to (X2, Y2), sampled finely enough to leave no gaps.
void Stroke(Bitmap32& B, float X1, float Y1, float X2, float Y2, Rgb C, float Alpha) {
  const int steps = int(std::max(std::abs(X2 - X1), std::abs(Y2 - Y1)) * 1.5f) + 1;
  for (int i = 0; i <= steps; ++i) {
    const float t = float(i) / steps;
    const float x = Lerp(X1, X2, t), y = Lerp(Y1, Y2, t);
    const int ix = int(std::floor(x));
    const float f = x - ix;
    Blend(B, ix, int(y), C, Alpha * (1 - f));
    Blend(B, ix + 1, int(y), C, Alpha * f);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// sunset-lake

Bitmap32 DrawSunsetLake(int W, int H, std::uint32_t Seed) {
  Rng rng(Seed ^ 0x5Eu);
  const NoiseTile noise(Seed);
  const float m = std::min(W, H);
  const float horizon = H * rng.Range(0.58f, 0.64f);
  const float sunX = W * rng.Range(0.3f, 0.7f);
  float sunY = horizon - H * rng.Range(0.1f, 0.2f);
  const float sunR = m * rng.Range(0.045f, 0.065f);
  const float warmth = rng.Range(0.f, 1.f);
  const Rgb skyStops[5] = {Mix(Hex(0x1B1A4E), Hex(0x2B1747), warmth), Mix(Hex(0x5B3A8C), Hex(0x8A2F6B), warmth),
                           Mix(Hex(0xD9607A), Hex(0xEA5A3D), warmth), Hex(0xF59A45), Hex(0xFFD37A)};
  const float cloudScale = 256.f / (W * rng.Range(0.5f, 0.8f));
  const float cloudOffset = rng.Range(0, 256);

  // Ridges from far to near, as crest heights per column.
  const int layers = 4;
  std::vector<std::vector<float>> ridges(layers, std::vector<float>(static_cast<std::size_t>(W)));
  float heights[layers];
  for (int layer = 0; layer < layers; ++layer) {
    const float near = float(layer) / (layers - 1);
    heights[layer] = H * Lerp(0.3f, 0.07f, near) * rng.Range(0.8f, 1.15f);
    const float freq = Lerp(3.f, 7.f, near) / W;
    const std::uint32_t ridgeSeed = Seed * 13u + std::uint32_t(layer) * 101u;
    for (int x = 0; x < W; ++x) {
      const float f = Fbm1(ridgeSeed, x * freq + layer * 17.f, 6);
      const float ridged = 1 - std::abs(2 * f - 1);  // sharp crests
      ridges[layer][std::size_t(x)] = horizon - heights[layer] * (0.35f + 0.65f * Lerp(f, ridged, 0.6f));
    }
  }
  // The sun sinks towards the far crest but stays mostly in view.
  sunY = std::min(sunY, ridges[0][std::size_t(std::clamp(int(sunX), 0, W - 1))] - sunR * rng.Range(-0.3f, 0.6f));

  Bitmap32 bmp(W, H);
  const int skyRows = std::min(H, int(std::ceil(horizon)) + 1);
  for (int y = 0; y < skyRows; ++y) {
    TColor32* line = bmp.ScanLine(y);
    const float ty = y / horizon;
    const Rgb sky = Ramp(skyStops, 5, ty);
    // Clouds: long streaks, denser in a band of the sky, lit from below by the low sun.
    const float band = SmoothStep(0.05f, 0.3f, ty) * (1 - SmoothStep(0.7f, 0.95f, ty));
    for (int x = 0; x < W; ++x) {
      const float dx = x - sunX, dy = y - sunY;
      const float dist = std::sqrt(dx * dx + dy * dy);
      Rgb c = sky + Rgb{1.f, 0.75f, 0.45f} * (0.55f * std::exp(-dist / (m * 0.22f)));
      const float nx = x * cloudScale + cloudOffset, ny = y * cloudScale * 4.5f;
      const float d = noise.Fbm(nx, ny);
      const float cover = SmoothStep(0.5f, 0.72f, d) * band;
      if (cover > 0) {
        const float below = noise.Fbm(nx, ny + 2.5f);
        const float lit = Clamp01(0.5f + (d - below) * 6);
        const Rgb shadow = Mix(Hex(0x4A2C5E), Hex(0x7A3D6A), ty);
        const Rgb bright = Mix(Hex(0xFF9E6E), Hex(0xFFE2A8), std::exp(-dist / (m * 0.3f)));
        c = Mix(c, Mix(shadow, bright, lit), cover * 0.9f);
      }
      // The sun, softly edged.
      const float sunCov = Clamp01(sunR - dist + 0.5f);
      if (sunCov > 0) c = Mix(c, Mix(Hex(0xFFF6D8), Hex(0xFFD27A), dist / sunR), sunCov * (1 - cover * 0.6f));
      line[x] = ToPixel(c);
    }
  }

  // The ridges, with rock texture, rim light and mist.
  for (int layer = 0; layer < layers; ++layer) {
    const float near = float(layer) / (layers - 1);
    const float height = heights[layer];
    const std::vector<float>& tops = ridges[layer];
    const Rgb haze = Ramp(skyStops, 5, 0.85f);
    static const std::uint32_t kBodies[] = {0x9A86B4, 0x7D5A86, 0x4A3A6E, 0x1E2436};
    const Rgb body = Mix(Hex(kBodies[layer]), haze, 0.15f);
    const Rgb rim = Mix(Hex(0xFFB07A), Hex(0xE8704A), near);
    const float snowLine = horizon - height * rng.Range(0.68f, 0.78f);
    // Slopes that face the sun catch its light. Faces follow spurs running down from the crest
    // at a slant, so the light is looked up along that slant.
    const int reach = std::max(2, W / 40);
    std::vector<float> slopes(static_cast<std::size_t>(W));
    for (int x = 0; x < W; ++x)
      slopes[std::size_t(x)] = (tops[std::size_t(std::min(W - 1, x + reach))] - tops[std::size_t(std::max(0, x - reach))]) / reach;
    for (int x = 0; x < W; ++x) {
      const float top = tops[std::size_t(x)];
      const int y0 = std::max(0, int(std::floor(top)));
      for (int y = y0; y < skyRows && y < H; ++y) {
        const float cov = Clamp01(y + 1 - top);
        const float depth = (y - top) / std::max(1.f, horizon - top);
        // Left of the sun, faces turned right are lit, and the other way round; blended across.
        const int spur = int((y - top) * 0.8f);
        const float litLeft = Clamp01(0.5f + 2.5f * slopes[std::size_t(std::max(0, x - spur))]);
        const float litRight = Clamp01(0.5f - 2.5f * slopes[std::size_t(std::min(W - 1, x + spur))]);
        const float facing = Lerp(litLeft, litRight, SmoothStep(sunX - W * 0.1f, sunX + W * 0.1f, float(x)));
        // Rock strata run at a slant; gullies run down the slope.
        const float rock = noise.Fbm(x * 0.05f + y * 0.03f + layer * 50, y * 0.12f);
        const float gully = noise.At(x * 0.15f + layer * 31, y * 0.05f);
        Rgb c = body * (0.7f + 0.45f * rock + 0.1f * (gully - 0.5f));
        c = Mix(c, rim, facing * (0.6f + 0.4f * rock) * (1 - SmoothStep(0.f, 0.4f, depth)) * Lerp(0.6f, 0.3f, near));
        // Snow on the far peaks, its edge broken by the rock and by gullies.
        const float snowEdge = snowLine + height * (0.25f * (rock - 0.5f) + 0.3f * (gully - 0.5f));
        if (layer == 0 && y < snowEdge) {
          const Rgb snow = Mix(Hex(0xB9A3C8), Hex(0xFFE0CC), facing);
          c = Mix(c, snow * (0.85f + 0.25f * rock), 0.85f * Clamp01((snowEdge - y) / 3));
        }
        // Wisps of mist in the valley.
        const float mist = SmoothStep(0.5f, 1.f, depth) * (0.5f + noise.At(x * 0.01f + layer * 70, y * 0.2f));
        c = Mix(c, haze, Clamp01(mist * Lerp(0.4f, 0.25f, near)));
        Blend(bmp, x, y, c, cov);
      }
    }
  }

  // Conifers along the shore, in clumps.
  const float treeH = m * 0.07f;
  const int trees = int(W / std::max(2.f, treeH * 0.22f));
  for (int i = 0; i < trees; ++i) {
    const float tx = rng.Range(-treeH, W + treeH);
    if (Noise1(Seed + 5, tx / W * 6) < 0.42f) continue;
    const float th = treeH * rng.Range(0.45f, 1.2f) * (0.7f + 0.6f * std::abs(tx - W / 2.f) / W);
    const float tw = th * rng.Range(0.22f, 0.3f);
    const float base = horizon + 1;
    const Rgb dark = Mix(Hex(0x0C1613), Hex(0x1B2324), rng.Uniform());
    for (int y = int(base - th); y <= int(base); ++y) {
      const float f = (base - y) / th;  // 0 at the foot, 1 at the tip
      const float w = f < 0.08f ? tw * 0.08f : tw * (1 - f) * (0.65f + 0.35f * Fract(f * 5));
      for (int x = int(tx - w - 1); x <= int(tx + w + 1); ++x) {
        const float cov = Clamp01(w - std::abs(x + 0.5f - tx) + 0.5f);
        const bool sunSide = (x + 0.5f - tx) * (sunX - tx) > 0 && std::abs(x + 0.5f - tx) > w - 1.5f;
        Blend(bmp, x, y, sunSide ? Mix(dark, Hex(0xC8643C), 0.45f) : dark, cov);
      }
    }
  }
  for (int x = 0; x < W; ++x)  // the shore line itself, a thin uneven strip
    for (int y = int(horizon) - 1; y <= int(horizon) + 1; ++y)
      Blend(bmp, x, y, Hex(0x241A20) * (0.7f + 0.8f * noise.At(x * 0.3f, 3)), y == int(horizon) ? 0.7f : 0.35f);

  // The lake mirrors everything above, broken up by ripples; the sun lays a glittering path.
  const int lakeTop = int(horizon) + 2;
  for (int y = lakeTop; y < H; ++y) {
    TColor32* line = bmp.ScanLine(y);
    const float d = (y - horizon) / std::max(1.f, H - horizon);  // 0 at the shore .. 1 at the bottom
    const float amp = m * 0.006f + m * 0.03f * d;
    for (int x = 0; x < W; ++x) {
      const float wave = noise.Fbm(x * 0.02f / (0.3f + d), y * 0.35f / (0.3f + d));
      const int sx = std::clamp(int(x + (wave - 0.5f) * amp), 0, W - 1);
      const int sy = std::clamp(int(2 * horizon - y + (wave - 0.5f) * amp * 0.6f), 0, std::max(0, int(horizon) - 2));
      Rgb c = Mix(FromPixel(bmp.Pixel(sx, sy)), FromPixel(bmp.Pixel(std::min(W - 1, sx + 2), sy)), 0.5f);
      c = c * (0.72f - 0.2f * d) + Rgb{0.03f, 0.04f, 0.1f};
      const float streak = noise.At(x * 0.01f + 40, y * 0.5f);
      if (streak > 0.6f) c = Mix(c, Hex(0xFFC08A), (streak - 0.6f) * 1.2f * (1 - d * 0.5f));
      if (streak < 0.3f) c = c * (0.85f + streak * 0.5f);
      const float path = sunR * 1.3f + m * 0.18f * d;
      const float off = std::abs(x - sunX) / path;
      if (off < 1) {
        const float g = Hash01(Seed, std::uint32_t(x), std::uint32_t(y));
        const float sparkle = (g > 0.82f ? 1.f : 0.f) * (wave > 0.55f ? 1.f : 0.3f);
        c = c + Rgb{1.f, 0.8f, 0.5f} * ((1 - off) * (0.18f + 0.6f * sparkle) * (1 - d * 0.6f));
      }
      line[x] = ToPixel(c);
    }
  }

  // Reeds in the near corners.
  const int reeds = 10 + int(m / 40);
  for (int i = 0; i < reeds; ++i) {
    const bool leftSide = i % 2 == 0;
    const float bx = leftSide ? rng.Range(-0.02f, 0.22f) * W : rng.Range(0.78f, 1.02f) * W;
    const float len = H * rng.Range(0.08f, 0.2f);
    const float lean = rng.Range(-0.25f, 0.25f) * len;
    const Rgb col = Mix(Hex(0x0E0C0A), Hex(0x2A1E16), rng.Uniform());
    float px = bx, py = float(H);
    for (int s = 1; s <= 12; ++s) {
      const float t = s / 12.f;
      const float nx = bx + lean * t * t, ny = H - len * t;
      Stroke(bmp, px, py, nx, ny, col, 0.95f);
      Stroke(bmp, px + 1, py, nx + 1, ny, col, 0.6f * (1 - t));
      px = nx;
      py = ny;
    }
    if (rng.Chance(0.5f)) {  // a bulrush head
      for (int k = 0; k < int(len * 0.12f); ++k)
        Stroke(bmp, px - 1.2f - lean * 0.02f, py + len * 0.05f + k, px + 1.8f - lean * 0.02f, py + len * 0.05f + k,
               Hex(0x2A170C), 0.95f);
    }
  }
  return bmp;
}

// ---------------------------------------------------------------------------------------------
// balloons

namespace {

struct Balloon {
  float X, Y, R;
  int Design;
  Rgb Colours[3];
  float Turn;  // rotation of the gores
};

}  // namespace

Bitmap32 DrawBalloons(int W, int H, std::uint32_t Seed) {
  Rng rng(Seed ^ 0xBAu);
  const NoiseTile noise(Seed ^ 0x99u);
  const float m = std::min(W, H);
  const float horizon = H * rng.Range(0.62f, 0.72f);
  const Rgb skyTop = Mix(Hex(0x2E5FB8), Hex(0x3B7BD1), rng.Uniform());
  const Rgb skyLow = Mix(Hex(0xCFE3F2), Hex(0xF7DCC0), rng.Range(0.2f, 0.8f));
  const float cloudScale = 256.f / (W * rng.Range(0.45f, 0.7f));
  const float riverX = rng.Range(-40.f, 40.f), riverPhase = rng.Range(0.f, 6.3f);

  Bitmap32 bmp(W, H);
  for (int y = 0; y < H; ++y) {
    TColor32* line = bmp.ScanLine(y);
    if (y < horizon) {
      const float ty = y / horizon;
      const Rgb sky = Mix(skyTop, skyLow, std::pow(ty, 1.4f));
      for (int x = 0; x < W; ++x) {
        const float nx = x * cloudScale, ny = y * cloudScale * 1.7f;
        const float d = noise.Fbm(nx, ny) * 0.8f + 0.2f * noise.At(nx * 0.3f + 50, ny * 0.3f);
        const float cover = SmoothStep(0.5f, 0.68f, d) * (1 - SmoothStep(0.75f, 1.f, ty));
        Rgb c = sky * (0.96f + 0.08f * noise.At(x * 0.05f, y * 0.05f));
        if (cover > 0) {
          const float above = noise.Fbm(nx, ny - 2.f) * 0.8f + 0.2f * noise.At(nx * 0.3f + 50, (ny - 2.f) * 0.3f);
          const float lit = Clamp01(0.55f + (d - above) * 7);
          c = Mix(c, Mix(Hex(0xA7B4CC), Hex(0xFFFFFF), lit), cover);
        }
        line[x] = ToPixel(c);
      }
      continue;
    }
    // Fields in perspective: world coordinates from the screen position, rotated a little.
    const float dy = y + 0.5f - horizon;
    const float z = H * 0.35f / std::max(0.5f, dy);  // distance
    const float footprint = z / (H * 0.35f) * 40;     // world units per pixel, roughly
    const float haze = Clamp01(z * 0.22f);
    for (int x = 0; x < W; ++x) {
      const float wx = (x + 0.5f - W / 2.f) / (H * 0.35f) * z * 40;
      const float wz = z * 40;
      const float u = wx * 0.94f + wz * 0.34f, v = -wx * 0.34f + wz * 0.94f;
      const float rowSize = 28, colSize = 36;
      const int row = int(std::floor(v / rowSize));
      const float shift = Hash01(Seed, std::uint32_t(row), 1) * colSize;
      const float cu = (u + shift) / (colSize * (0.7f + 0.6f * Hash01(Seed, std::uint32_t(row), 2)));
      const int col = int(std::floor(cu));
      const std::uint32_t field = Hash(Seed, std::uint32_t(row), std::uint32_t(col));
      static const std::uint32_t kFields[] = {0x6E9A3A, 0x9BBF4A, 0xD9C451, 0x8C6A3F, 0x4F7F35, 0xB7C86A, 0xC9A65A};
      Rgb c = Hex(kFields[field % 7]);
      // Crop rows, fading out where they would be finer than a pixel.
      const float rowsFreq = 1.2f + (field >> 8) % 3;
      const float stripes = std::sin((((field >> 4) & 1) ? u : v) * rowsFreq);
      c = c * (1 + 0.12f * stripes * Clamp01(1.6f - footprint * rowsFreq * 0.35f));
      c = c * (0.85f + 0.3f * noise.At(u * 0.15f, v * 0.15f));
      // Hedgerows between fields, with bumpy trees.
      const float fv = Fract(v / rowSize), fu = Fract(cu);
      const float hedge = std::min(std::min(fv, 1 - fv) * rowSize, std::min(fu, 1 - fu) * colSize);
      const float hedgeW = 1.2f + 1.2f * noise.At(u * 0.4f, v * 0.4f) + footprint * 0.5f;
      if (field % 9 == 8) {  // an orchard: rows of round tree tops
        const float ou = Fract(u / 4.5f) - 0.5f, ov = Fract(v / 4.5f) - 0.5f;
        const float tree = Clamp01((0.32f - std::sqrt(ou * ou + ov * ov)) * 4.5f / std::max(0.3f, footprint));
        c = Mix(c, Hex(0x3E6B2A) * (0.8f + 0.4f * (0.5f - ov)), tree * Clamp01(2.5f - footprint));
      }
      if (hedge < hedgeW) c = Mix(Hex(0x2F4F23), Hex(0x476B2E), noise.At(u * 0.9f, v * 0.9f)) * 0.85f;
      // A river winding away towards the horizon, edged with a darker bank.
      const float bend = riverX + 28 * std::sin(wz * 0.012f + riverPhase) + 9 * std::sin(wz * 0.037f + riverPhase * 2);
      const float fromRiver = std::abs(wx - bend);
      const float riverW = 5 + footprint * 0.6f;
      if (fromRiver < riverW * 1.35f) {
        const float ripple = noise.At(wx * 0.5f, wz * 0.12f);
        const Rgb water = Mix(Mix(skyLow, skyTop, 0.45f), Hex(0xFFFFFF), Clamp01((ripple - 0.62f) * 3)) * (0.85f + 0.2f * ripple);
        c = fromRiver < riverW ? water : Mix(Hex(0x4A5A2A), Hex(0x6B5A3A), ripple);
      }
      c = Mix(c, Mix(skyLow, Hex(0x9FB7C9), 0.5f), haze * 0.75f);
      line[x] = ToPixel(c);
    }
  }
  // Distant hills on the horizon.
  for (int x = 0; x < W; ++x) {
    const float top = horizon - H * 0.05f * Fbm1(Seed + 3, x * 4.f / W, 5) - 1;
    for (int y = int(top); y <= int(horizon) + 1; ++y) {
      const float t = (y - top) / std::max(1.f, horizon - top);
      const Rgb c = Mix(Hex(0x8FA8C0), Hex(0x6F8F7A), t) * (0.92f + 0.16f * noise.At(x * 0.2f, y * 0.2f));
      Blend(bmp, x, y, c, Clamp01(y + 1 - top));
    }
  }

  // Balloons: far (small) ones first, spread so they rarely hide each other.
  std::vector<Balloon> balloons;
  const int firstDesign = rng.Int(0, 5);
  const int count = rng.Int(5, 8);
  for (int tries = 0; tries < 200 && int(balloons.size()) < count; ++tries) {
    Balloon b;
    b.R = m * rng.Range(0.035f, 0.13f);
    b.X = rng.Range(b.R, W - b.R);
    b.Y = rng.Range(b.R * 1.1f, horizon - b.R * 0.4f);
    bool clear = true;
    for (const Balloon& o : balloons) {
      const float dx = o.X - b.X, dy = o.Y - b.Y;
      if (std::sqrt(dx * dx + dy * dy) < (o.R + b.R) * 1.05f) clear = false;
    }
    if (!clear) continue;
    b.Design = (firstDesign + int(balloons.size())) % 6;  // every balloon looks different
    const float hue = rng.Uniform();
    b.Colours[0] = Hsv(hue, rng.Range(0.7f, 0.95f), rng.Range(0.85f, 1.f));
    b.Colours[1] = Hsv(hue + rng.Range(0.3f, 0.6f), rng.Range(0.6f, 0.95f), rng.Range(0.8f, 1.f));
    b.Colours[2] = rng.Chance(0.5f) ? Hex(0xFFF6E0) : Hsv(hue + 0.15f, 0.9f, 0.9f);
    b.Turn = rng.Uniform();
    balloons.push_back(b);
  }
  std::sort(balloons.begin(), balloons.end(), [](const Balloon& a, const Balloon& b) { return a.R < b.R; });
  const float maxR = m * 0.13f;
  for (const Balloon& b : balloons) {
    const float neckV = 1.3f, neck = 0.2f;  // the envelope narrows to a neck this far below the centre
    const float basketTop = b.Y + b.R * (neckV + 0.42f), basketH = b.R * 0.24f, basketW = b.R * 0.3f;
    const Rgb rope = Hex(0x3B2A1E);
    Stroke(bmp, b.X - b.R * neck * 0.9f, b.Y + b.R * neckV, b.X - basketW / 2, basketTop, rope, 0.8f);
    Stroke(bmp, b.X + b.R * neck * 0.9f, b.Y + b.R * neckV, b.X + basketW / 2, basketTop, rope, 0.8f);
    Stroke(bmp, b.X, b.Y + b.R * neckV, b.X, basketTop, rope, 0.5f);
    for (int y = int(basketTop); y < int(basketTop + basketH) + 1; ++y)
      for (int x = int(b.X - basketW / 2); x <= int(b.X + basketW / 2); ++x) {
        const float wx = (x - b.X) / basketW, wy = (y - basketTop) / basketH;
        const bool weave = ((int(wx * 9 + 10) + int(wy * 4)) & 1) != 0;
        Rgb c = weave ? Hex(0x9C6B3A) : Hex(0x7A4F28);
        if (wy < 0.18f) c = Hex(0x5A3A1E);
        c = c * (0.8f + 0.3f * (0.5f - std::abs(wx)));
        Blend(bmp, x, y, c, 1);
      }
    const float fade = 0.25f * (1 - b.R / maxR);  // far balloons sit in a little haze
    const int x0 = int(b.X - b.R) - 1, x1 = int(b.X + b.R) + 1;
    const int y0 = int(b.Y - b.R) - 1, y1 = int(b.Y + b.R * (neckV + 0.12f)) + 1;
    for (int y = y0; y <= y1; ++y) {
      const float v = (y + 0.5f - b.Y) / b.R;
      float half;  // half width of the envelope at this height
      if (v <= 0) half = std::sqrt(std::max(0.f, 1 - v * v));
      else if (v <= neckV) half = 1 - (1 - neck) * std::pow(v / neckV, 1.8f);
      else half = neck * 0.9f;  // the skirt under the neck
      if (half <= 0) continue;
      for (int x = x0; x <= x1; ++x) {
        const float u = (x + 0.5f - b.X) / b.R;
        float dist;  // inside distance, pixels
        if (v <= 0) dist = (1 - std::sqrt(u * u + v * v)) * b.R;
        else dist = (half - std::abs(u)) * b.R;
        const float cov = Clamp01(dist + 0.5f);
        if (cov <= 0) continue;
        Rgb c;
        const float across = Clamp01(u / half * 0.5f + 0.5f) * 2 - 1;  // -1..1 over the width
        const float phi = std::asin(std::clamp(across, -1.f, 1.f)) / kPi + 0.5f;  // 0..1 around the front
        if (v > neckV) {
          c = Mix(b.Colours[0], Hex(0x222222), 0.55f);
        } else {
          const float gores = 10;
          const float g = phi * gores + b.Turn * 2;
          const int gore = int(std::floor(g));
          const float fg = g - gore;
          switch (b.Design) {
            case 0: c = b.Colours[gore & 1]; break;
            case 1: {
              c = b.Colours[gore & 1];
              const float zig = std::abs(fg - 0.5f) * 0.25f;
              if (std::abs(v + 0.05f - zig) < 0.14f) c = b.Colours[2];
              if (std::abs(v + 0.05f - zig) < 0.05f) c = Shade(b.Colours[1], -0.3f);
              break;
            }
            case 2: c = Hsv(float(gore) / 7.f + b.Turn, 0.8f, 0.95f); break;
            case 3: {
              const int band = int(std::floor((v + 1) * 3.5f));
              c = b.Colours[((gore + band) % 3 + 3) % 3];  // band is negative near the top
              break;
            }
            case 4: {  // spiralling stripes
              const int twist = int(std::floor(g + v * 3));
              c = b.Colours[(twist % 3 + 3) % 3];  // twist is negative on one side
              break;
            }
            default: {  // one colour with a crown and a broad band of the other two
              c = b.Colours[0];
              if (v < -0.55f) c = b.Colours[1];
              if (v > 0.1f && v < 0.45f) c = (gore & 1) ? b.Colours[2] : b.Colours[1];
              break;
            }
          }
          // Seams between gores and a darker crown ring.
          if (fg < 0.05f || fg > 0.95f) c = c * 0.72f;
          if (v < -0.93f) c = c * 0.8f;
        }
        // Round shading with the sun high on the left, and a soft highlight.
        const float nz = std::sqrt(std::max(0.f, 1 - across * across));
        float light = 0.5f + 0.45f * nz - 0.18f * across - 0.12f * v;
        const float hx = u + 0.4f, hy = v + 0.45f;
        light += 0.35f * std::exp(-(hx * hx + hy * hy) * 9);
        c = c * light;
        c = Mix(c, skyLow, fade);
        Blend(bmp, x, y, c, cov);
      }
    }
  }
  return bmp;
}

}  // namespace tessellon::tool::art
