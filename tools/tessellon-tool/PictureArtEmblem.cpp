// Pictures for the splash and about animations: brushed brass and walnut for shapes to be filled
// with, and lettering on a see-through ground to lay over them. A shape's bitmap fill repeats from
// the animation's top-left corner, so these are drawn at the animation's size and line up 1:1.
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "PictureArt.h"

namespace tessellon::tool::art {

namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;

float Fract(float V) { return V - std::floor(V); }

// One channel laid over another: Top with coverage A over Bottom with coverage B.
struct Layer {
  Rgb C;
  float A = 0;
};
Layer Over(Layer Top, Layer Bottom) {
  const float a = Top.A + Bottom.A * (1 - Top.A);
  if (a <= 0) return {};
  return {(Top.C * Top.A + Bottom.C * (Bottom.A * (1 - Top.A))) * (1 / a), a};
}

TColor32 ToPixelAlpha(Rgb C, float A) {
  const TColor32 p = ToPixel(C);
  return (p & 0x00FFFFFFu) | TColor32(std::uint8_t(Clamp01(A) * 255.f + 0.5f)) << 24;
}

}  // namespace

Bitmap32 DrawBrass(int W, int H, std::uint32_t Seed) {
  const NoiseTile noise(Seed * 5u + 1u);
  const Rgb dark = Hex(0x6E4E1C), base = Hex(0xC79A45), light = Hex(0xF6E2A4);
  Bitmap32 bmp(W, H);
  for (int y = 0; y < H; ++y) {
    TColor32* line = bmp.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      // Brushed along the rows, with broad bands of sheen running across at a slant, as a polished
      // plate catches a window.
      const float brush = noise.At(x * 0.03f, y * 2.7f) - 0.5f;
      const float u = float(x) / W * 0.8f + float(y) / H * 0.45f;
      const float sheen = 0.5f + 0.5f * std::cos(kTau * (u * 1.15f - 0.2f));
      Rgb c = Mix(dark, base, 0.45f + 0.55f * sheen);
      c = Mix(c, light, 0.55f * std::pow(sheen, 8.f));
      c = c * (0.94f + 0.16f * brush + 0.03f * (Hash01(Seed, std::uint32_t(x), std::uint32_t(y)) - 0.5f));
      line[x] = ToPixel(c);
    }
  }
  return bmp;
}

Bitmap32 DrawWalnut(int W, int H, std::uint32_t Seed) {
  const NoiseTile noise(Seed * 7u + 3u);
  const Rgb base = Hex(0x6B4426), dark = Hex(0x2E1A0D);
  Bitmap32 bmp(W, H);
  for (int y = 0; y < H; ++y) {
    TColor32* line = bmp.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      // Growth rings bent by the figure of the wood, thin dark latewood, streaks and pores.
      const float along = float(x), across = float(y);
      const float w = across * 0.06f + 14 * noise.Fbm(along * 0.005f + 30, across * 0.009f) +
                      2 * noise.At(along * 0.02f, across * 0.08f);
      const float ring = Fract(w);
      const float late = SmoothStep(0.55f, 0.85f, ring) * (1 - SmoothStep(0.9f, 1.f, ring));
      const float figure = noise.Fbm(along * 0.01f + 70, across * 0.01f);
      const float streak = noise.At(along * 0.06f + 5, across * 1.7f);
      Rgb c = Mix(dark, base, 0.45f + 0.55f * figure) * (1 - 0.35f * late) * (0.9f + 0.2f * streak);
      if (noise.At(along * 0.9f, across * 6.f) > 0.7f) c = c * 0.86f;
      // Lighter in the middle, as under a lamp.
      const float dx = (x + 0.5f) / W - 0.5f, dy = (y + 0.5f) / H - 0.45f;
      c = c * (1.12f - 0.7f * (dx * dx + dy * dy));
      line[x] = ToPixel(c);
    }
  }
  return bmp;
}

Bitmap32 DrawLettering(int W, int H, std::uint32_t Seed, const ArtOptions& O) {
  if (O.Text.empty()) throw std::invalid_argument("lettering needs its words (--text)");
  const ArtRect area = O.Area.Empty() ? ArtRect{0, 0, W, H} : O.Area;
  if (area.Left < 0 || area.Top < 0 || area.Left + area.Width > W || area.Top + area.Height > H)
    throw std::invalid_argument("the lettering's area lies outside the picture");
  const bool sub = !O.Action.empty();

  // The title as large as fits the area; the line beneath it (--action) a little under half that.
  const Lettering probe(O.Text, 100, 0.15f);
  float cap = std::min(area.Width * 0.9f / std::max(1.f, probe.Width()) * 100, area.Height * (sub ? 0.5f : 0.8f));
  if (sub) {
    const Lettering subProbe(O.Action, 100, 0.16f);
    cap = std::min(cap, area.Width * 0.9f / std::max(1.f, subProbe.Width()) * 100 / 0.45f);
  }
  const Lettering title(O.Text, cap, 0.15f);
  const Lettering small(sub ? O.Action : std::string(" "), cap * 0.45f, 0.16f);
  const float gap = sub ? cap * 0.42f : 0;
  const float total = cap + (sub ? gap + small.CapHeight() : 0);
  const float top = area.Top + (area.Height - total) * 0.5f;
  const float left = area.Left + (area.Width - title.Width()) * 0.5f;
  const float subTop = top + cap + gap;
  const float subLeft = area.Left + (area.Width - small.Width()) * 0.5f;

  // Engraved brass letters: bright at the top, deeper towards the foot, a thin light rim on the
  // upper left, and a soft dark shadow below and to the right.
  const Rgb high = Hex(0xFBE7AE), low = Hex(0xB07F2E), shadow = Hex(0x120803), cream = Hex(0xEAD7A4);
  const float drop = std::max(1.f, cap * 0.05f);
  const float grain = float(Seed % 7) * 0.01f;
  Bitmap32 bmp(W, H);
  bmp.Clear(0);
  const int y0 = std::max(0, int(top - drop - 4)), y1 = std::min(H, int(top + total + 2 * drop + 4));
  for (int y = y0; y < y1; ++y) {
    TColor32* line = bmp.ScanLine(y);
    for (int x = area.Left; x < area.Left + area.Width; ++x) {
      const float px = float(x), py = float(y);
      Layer out;
      float shade = 0;
      for (const float d : {drop * 0.6f, drop, drop * 1.5f})
        shade += title.Coverage(px - d, py - d, left, top) + (sub ? small.Coverage(px - d * 0.5f, py - d * 0.5f, subLeft, subTop) : 0);
      out = Over({shadow, Clamp01(shade / 3) * 0.75f}, out);
      const float t = title.Coverage(px, py, left, top);
      if (t > 0) {
        const float v = Clamp01((py - top) / std::max(1.f, cap));
        Rgb c = Mix(high, low, SmoothStep(0.1f, 1.f, v) + grain);
        const float rim = title.Coverage(px + 1, py + 1, left, top);
        c = Mix(Shade(c, 0.35f), c, rim);
        out = Over({c, t}, out);
      }
      if (sub) {
        const float s = small.Coverage(px, py, subLeft, subTop);
        if (s > 0) out = Over({cream, s}, out);
      }
      if (out.A > 0) line[x] = ToPixelAlpha(out.C, out.A);
    }
  }
  return bmp;
}

}  // namespace tessellon::tool::art
