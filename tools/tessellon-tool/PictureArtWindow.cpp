// The dressing of a game window: a skin with a shaped outline and a framed play area, glossy image
// buttons, and advertising banners.
#include <algorithm>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "PictureArt.h"

namespace tessellon::tool::art {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Uses floor rather than truncation, so negative inputs still give a phase in [0, 1): Fract(-0.25)
// is 0.75. The wood rings and the banner rays rely on this for an unbroken repeat.
float Fract(float V) { return V - std::floor(V); }
float Sq(float V) { return V * V; }

// Signed distance to the rectangle R grown by Grow on every side, corners rounded by Radius.
float RectDistance(float X, float Y, const ArtRect& R, float Grow, float Radius) {
  // Converts the rectangle to centre and half sizes. The corner radius is capped at half the
  // shorter side plus Grow, so a large Radius yields a pill rather than a shape wider than the
  // box: a 40x20 box with Grow 3 and Radius 50 gets radius 13.
  return RoundBoxDistance(X, Y, R.Left + R.Width * 0.5f, R.Top + R.Height * 0.5f, R.Width * 0.5f + Grow,
                          R.Height * 0.5f + Grow, std::min(Radius, std::min(R.Width, R.Height) * 0.5f + Grow));
}

// Coverage of a convex polygon whose corners run clockwise on screen (y down).
float PolygonCoverage(float X, float Y, const std::vector<std::pair<float, float>>& P) {
  // Starting very low lets the max over the edges pick the farthest edge line; for a convex
  // polygon that value is negative inside and grows outward.
  float d = -1e9f;
  for (std::size_t i = 0; i < P.size(); ++i) {
    const auto [x1, y1] = P[i];
    const auto [x2, y2] = P[(i + 1) % P.size()];
    const float ex = x2 - x1, ey = y2 - y1;
    const float len = std::sqrt(ex * ex + ey * ey);
    // Zero-length edges have no direction and are skipped to avoid a division by zero.
    if (len <= 0) continue;
    // Outward normal of a clockwise edge (y down) is (ey, -ex).
    d = std::max(d, ((X - x1) * ey - (Y - y1) * ex) / len);
  }
  // Gives a one-pixel antialiasing ramp: a pixel centre on an edge gets 0.5, one half a pixel
  // inside gets 1, one half a pixel outside gets 0.
  return Clamp01(0.5f - d);
}

TColor32 WithAlpha(Rgb C, float Alpha) {
  // Keeps the colour bits of ToPixel and replaces the top byte with the rounded alpha, so alpha
  // 0.5 becomes 128. The mask assumes alpha lives in bits 24 to 31.
  return (ToPixel(C) & 0x00FFFFFFu) | TColor32(std::uint8_t(Clamp01(Alpha) * 255 + 0.5f)) << 24;
}

// Distance to the segment from (X1, Y1) to (X2, Y2). Subtracting half a stroke width from it gives
// a capsule shape.
float CapsuleDistance(float X, float Y, float X1, float Y1, float X2, float Y2) {
  const float dx = X2 - X1, dy = Y2 - Y1;
  const float len2 = dx * dx + dy * dy;
  // t is the projection onto the segment, clamped so the nearest point stays between the ends. A
  // zero-length segment falls back to the first end.
  const float t = len2 > 0 ? Clamp01(((X - X1) * dx + (Y - Y1) * dy) / len2) : 0;
  return std::sqrt(Sq(X - X1 - t * dx) + Sq(Y - Y1 - t * dy));
}

// Never exactly black inside a skin: pure black is where the window is cut away.
TColor32 SkinPixel(Rgb C) {
  const TColor32 p = ToPixel(C);
  // Only the colour bits are tested, so any colour that rounds to zero in all three channels is
  // raised to (1, 1, 1).
  return (p & 0x00FFFFFFu) == 0 ? Color32(1, 1, 1) : p;
}

// ---------------------------------------------------------------------------------------------
// skin

enum class Surface : std::uint8_t { Outside, Body, Trim, Felt, Glass, Well, Plate };

struct SkinTheme {
  int Finish;      // 0 wood, 1 lacquer, 2 brushed metal
  Rgb Base, Dark;  // the body and the dark of its grain
  Rgb Trim;        // mouldings, bezels, inlay and the title plate
  Rgb Felt;        // under the play area
  Rgb Glass;       // the clock panel
  Rgb Enamel;      // filled into the engraved title
  Rgb Well;        // the floor of the button and banner recesses
};

// Seed % 4 picks the theme, so seeds 3, 7, 11 and so on all fall to the default case. Two of the
// four themes share Finish 1, and Finish selects the body shading in DrawSkin.
SkinTheme ThemeFor(std::uint32_t Seed) {
  switch (Seed % 4) {
    case 0:  // walnut and brass
      return {0, Hex(0x6B4426), Hex(0x2E1A0D), Hex(0xD2A64E), Hex(0x1E4B3A), Hex(0x0B1517), Hex(0x2A1608), Hex(0x1A0F08)};
    case 1:  // oxblood lacquer and gold
      return {1, Hex(0x7E1C22), Hex(0x3A070C), Hex(0xE3BC5A), Hex(0x17324A), Hex(0x0C1118), Hex(0x3B0A0E), Hex(0x24070A)};
    case 2:  // graphite and copper
      return {2, Hex(0x5E656E), Hex(0x33383F), Hex(0xC8794A), Hex(0x2B313A), Hex(0x0A1114), Hex(0x1B1E22), Hex(0x1A1D21)};
    default:  // midnight lacquer and silver
      return {1, Hex(0x1D2B52), Hex(0x0A1024), Hex(0xC9CED8), Hex(0x3A2617), Hex(0x0A0F16), Hex(0x0C1226), Hex(0x0B1022)};
  }
}

// One cell per pixel, written by the first pass of DrawSkin and read by the lighting pass. Height
// is a relief value that is only used for normals and cast shadows, and Inside drives the dark
// edge along the cut.
struct SkinCell {
  float Height = 0;
  Surface Kind = Surface::Outside;
  float Inside = 0;  // distance into the outline
  float Letter = 0;  // coverage of the engraved title
  bool Vertical = false;  // the grain runs up and down
  bool Seam = false;      // a mitre joint of the frame
};

void CheckRect(const ArtRect& R, int W, int H, const std::string& What) {
  // Left + Width is an exclusive edge, so a rectangle that ends exactly at W or H passes. Empty
  // rectangles are rejected too, and the message quotes the rejected rectangle and the skin size.
  if (R.Empty() || R.Left < 0 || R.Top < 0 || R.Left + R.Width > W || R.Top + R.Height > H)
    throw std::invalid_argument(What + " " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
                                std::to_string(R.Width) + "," + std::to_string(R.Height) + " lies outside the " +
                                std::to_string(W) + "x" + std::to_string(H) + " skin");
}

}  // namespace

// Builds the skin in two passes over every pixel: the first fills a grid of SkinCell with a
// surface kind and a relief height, the second lights that relief and paints each surface with its
// material. Every rectangle in O is checked first, so a bad layout throws std::invalid_argument
// before anything is drawn.
Bitmap32 DrawSkin(int W, int H, std::uint32_t Seed, const ArtOptions& O) {
  ArtRect area = O.Area;
  // The default play area leaves a tenth of the width and a seventh of the height on each side,
  // using integer division: 800x600 gives {80, 85, 640, 430}.
  if (area.Empty()) area = {W / 10, H / 7, W - 2 * (W / 10), H - 2 * (H / 7)};
  CheckRect(area, W, H, "the play area");
  if (!O.Clock.Empty()) CheckRect(O.Clock, W, H, "the clock");
  for (const ArtRect& r : O.Buttons) CheckRect(r, W, H, "a button");
  for (const ArtRect& r : O.Boxes) CheckRect(r, W, H, "a banner box");

  const SkinTheme theme = ThemeFor(Seed);
  Rng rng(Seed ^ 0x5C1Bu);
  const NoiseTile noise(Seed * 7u + 3u);
  // The shorter side scales the lift, the corner radius and the rivet size, so these stay in
  // proportion on wide and tall skins alike.
  const float m = float(std::min(W, H));

  // The outline: a body with rounded corners, a crest at the top for the title, an apron at the
  // bottom for banner boxes below the play area.
  const bool crest = !O.Text.empty();
  // The sentinels leave apronLeft above apronRight when no box starts at or below the bottom of
  // the play area, which makes apron false below. Boxes beside or above the area do not count.
  float apronLeft = 1e9f, apronRight = -1e9f;
  for (const ArtRect& r : O.Boxes)
    if (r.Top >= area.Top + area.Height) {
      apronLeft = std::min(apronLeft, float(r.Left));
      apronRight = std::max(apronRight, float(r.Left + r.Width));
    }
  const bool apron = apronLeft < apronRight;
  // The lift is never below 10 px. On a 600 px side it is 20.4 px.
  const float lift = std::max(10.f, m * 0.034f);
  // With a title, the body top drops by lift so the crest rises above it. With a banner apron, the
  // body bottom rises by lift so the apron hangs below it. The 0.5 values otherwise keep the edge
  // on pixel centres.
  const float bodyTop = crest ? lift : 0.5f, bodyBottom = apron ? H - lift : H - 0.5f;
  const float corner = m * 0.06f;

  // The title plate and the crest around it.
  const float plateTop = std::max(5.f, lift * 0.3f);
  // The plate is kept at least 26 px above the play area, which leaves room for the crest and the
  // moulding. Its height never falls below 12 px.
  const float plateBottom = std::min(float(area.Top) - 26, bodyTop + lift * 1.6f);
  const float plateH = std::max(12.f, plateBottom - plateTop);
  const Lettering title(O.Text, plateH * 0.46f, 0.15f);
  // The plate adds 0.8 plateH of margin on each side of the title; the letters start at that same
  // offset when their coverage is computed below.
  const float plateW = title.Width() + plateH * 1.6f;
  const float crestW = plateW + lift * 5;
  const float crestBottom = plateBottom + lift;

  // Returns a signed distance, negative inside the window. The body spans the full width, inset by
  // half a pixel. The crest and the apron are merged into it with SmoothUnion and a blend of lift
  // * 1.2.
  auto outline = [&](float X, float Y) {
    float d = RoundBoxDistance(X, Y, W * 0.5f, (bodyTop + bodyBottom) * 0.5f, W * 0.5f - 0.5f,
                               (bodyBottom - bodyTop) * 0.5f, corner);
    if (crest)
      d = SmoothUnion(d, RoundBoxDistance(X, Y, W * 0.5f, (0.5f + crestBottom) * 0.5f, crestW * 0.5f,
                                          (crestBottom - 0.5f) * 0.5f, lift * 1.6f),
                      lift * 1.2f);
    if (apron) {
      // The apron starts one lift below the play area and runs to the bottom edge. It reaches four
      // lifts beyond the outermost apron boxes on each side.
      const float top = float(area.Top + area.Height) + lift;
      const float half = (apronRight - apronLeft) * 0.5f + lift * 4;
      d = SmoothUnion(d, RoundBoxDistance(X, Y, (apronLeft + apronRight) * 0.5f, (top + H - 0.5f) * 0.5f, half,
                                          (H - 0.5f - top) * 0.5f, lift * 1.6f),
                      lift * 1.2f);
    }
    return d;
  };

  // A recess around the clock, a banner box or a button. Grow widens it beyond the rectangle,
  // Radius rounds its corners, and Floor is the surface at its bottom.
  struct Well {
    ArtRect R;
    float Grow, Radius;
    Surface Floor;
  };
  std::vector<Well> wells;
  // Order matters. The loop at 228 lets each well within reach overwrite the height and the kind,
  // so where recesses overlap the later one wins: buttons over boxes, and boxes over the clock.
  if (!O.Clock.Empty()) wells.push_back({O.Clock, 3, 8, Surface::Glass});
  for (const ArtRect& r : O.Boxes) wells.push_back({r, 3, 5, Surface::Well});
  // Buttons are pills: their recess follows them.
  for (const ArtRect& r : O.Buttons) wells.push_back({r, 3, r.Height * 0.5f + 3, Surface::Well});

  // Rivets at the corners of the frame, where they clear everything else.
  std::vector<std::pair<float, float>> rivets;
  const float rivetR = std::max(3.f, m * 0.007f);
  {
    // Each candidate sits 21.6 px out from a play-area corner on both axes. It is kept only when
    // it lies more than 14 px inside the outline and more than 12 px from every well.
    const float off = 30;
    const float cx[2] = {area.Left - off * 0.72f, area.Left + area.Width + off * 0.72f};
    const float cy[2] = {area.Top - off * 0.72f, area.Top + area.Height + off * 0.72f};
    for (const float y : cy)
      for (const float x : cx) {
        bool clear = -outline(x, y) > 14;
        for (const Well& w : wells) clear = clear && RectDistance(x, y, w.R, w.Grow, w.Radius) > 12;
        if (clear) rivets.emplace_back(x, y);
      }
  }

  // Two screws hold the title plate.
  if (crest)
    for (const float side : {-1.f, 1.f})
      rivets.emplace_back(W * 0.5f + side * (plateW * 0.5f - plateH * 0.38f), (plateTop + plateBottom) * 0.5f);

  // The body's plateau height, reached once the rounded edge has finished rising.
  const float bodyH = 12;
  const float plateLeft = W * 0.5f - plateW * 0.5f;
  // Row-major storage: cell (x, y) is at y * W + x. This layout is shared with heightAt and the
  // lighting pass.
  std::vector<SkinCell> cells(std::size_t(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      SkinCell& c = cells[std::size_t(y) * W + x];
      const float px = x + 0.5f, py = y + 0.5f;
      const float inside = -outline(px, py);
      // Pixels outside the outline keep the default Outside kind and height 0. The lighting pass
      // paints them black.
      if (inside <= 0) continue;
      c.Inside = inside;
      c.Kind = Surface::Body;
      // A rounded edge, a groove and an inlaid line following the outline.
      const float t = Clamp01(inside / 10);
      // A quarter-circle profile that rises over the first 10 px. At 5 px in, t is 0.5 and h = 12
      // * sqrt(0.75), about 10.4.
      float h = bodyH * std::sqrt(1 - Sq(1 - t));
      // A narrow Gaussian groove, 1.6 deep, centred 16 px inside the cut.
      h -= 1.6f * std::exp(-Sq((inside - 16) / 1.1f));
      // The inlay is a 2 px band 20.5 to 22.5 px in. It changes the material only, not the height.
      if (inside > 20.5f && inside < 22.5f) c.Kind = Surface::Trim;
      // The body level at this pixel is kept so the moulding, the wells and the rivets can blend
      // back to it.
      const float bodyHere = h;

      // The grain follows the frame's sides; the corners are mitred.
      const float dx = std::max(float(area.Left) - px, px - float(area.Left + area.Width));
      const float dy = std::max(float(area.Top) - py, py - float(area.Top + area.Height));
      c.Vertical = dx > dy;
      // Where both distances are positive and nearly equal, the pixel lies on the 45 degree line
      // out of a play-area corner. That line is where the vertical and horizontal grain meet.
      c.Seam = dx > 0 && dy > 0 && std::abs(dx - dy) < 0.7f;

      // The moulding around the play area: a steep bevel, a bead, a cove back to the body.
      const float e = RectDistance(px, py, area, 0, 0);
      if (e < 0) {
        h = 0;
        c.Kind = Surface::Felt;
      } else if (e < 4) {
        // The exponent 0.7 makes the bevel steepest at the felt. At e = 2, h = 2 + 11 * 0.5^0.7,
        // about 8.8.
        h = 2 + 11 * std::pow(e / 4, 0.7f);
        c.Kind = Surface::Trim;
      } else if (e < 11) {
        h = 13 + 3 * std::sin(kPi * (e - 4) / 7);
        c.Kind = Surface::Trim;
      } else if (e < 24) {
        const float u = (e - 11) / 13;
        // A linear blend from 13 down to body level, with a 2.5 dip in the middle, capped at body
        // plus 2 so the cove never becomes a ridge.
        h = std::min(bodyHere + 2.f, Lerp(13, bodyHere, u) - 2.5f * std::sin(kPi * u));
        c.Kind = Surface::Body;
      }

      for (const Well& w : wells) {
        const float d = RectDistance(px, py, w.R, w.Grow, w.Radius);
        // A well reaches 9 px beyond its edge. The floor is at height 4, a wall rises to 14 over 3
        // px, a lip falls to 12 by 6 px, and the last 3 px blend back to the body.
        if (d >= 9) continue;
        if (d < 0) {
          h = 4;
          c.Kind = w.Floor;
        } else if (d < 3) {
          h = Lerp(4, 14, d / 3);
          c.Kind = Surface::Trim;
        } else if (d < 6) {
          h = 14 - 2 * Sq((d - 3) / 3);
          c.Kind = Surface::Trim;
        } else {
          // Taking the minimum means a well's fade-out can lower the moulding or the body but
          // never raise them.
          h = std::min(h, Lerp(12, bodyHere, (d - 6) / 3));
          c.Kind = Surface::Body;
        }
      }

      if (crest) {
        const float d = RoundBoxDistance(px, py, W * 0.5f, (plateTop + plateBottom) * 0.5f, plateW * 0.5f,
                                         plateH * 0.5f, plateH * 0.28f);
        if (d < 0) {
          c.Kind = Surface::Plate;
          // The plate rises from bodyH + 1 at its edge to 5 higher, 4 px inward.
          h = bodyH + 1 + 5 * SmoothStep(0, 4, -d);
          h -= 0.9f * std::exp(-Sq((-d - plateH * 0.14f) / 0.8f));  // an engraved border line
          // Title coverage is sampled at the integer pixel coordinates, with the text block
          // centred vertically on the plate by its cap height. The same value sinks the letters by
          // 1.8 and later mixes in the enamel.
          c.Letter = title.Coverage(float(x), float(y), plateLeft + plateH * 0.8f,
                                    (plateTop + plateBottom) * 0.5f - title.CapHeight() * 0.5f);
          h -= 1.8f * c.Letter;
        }
      }
      for (const auto& [rx, ry] : rivets) {
        const float r2 = Sq(px - rx) + Sq(py - ry);
        if (r2 < rivetR * rivetR) {
          // Each rivet is a hemisphere of height 4 placed on the higher of the current height and
          // the body level, so one set into the moulding still stands proud.
          h = std::max(h, bodyHere) + 4 * std::sqrt(1 - r2 / (rivetR * rivetR));
          c.Kind = Surface::Trim;
        }
      }
      c.Height = h;
    }

  // Clamping repeats the border cells, so the gradients and shadow probes near the edge never
  // index out of range.
  auto heightAt = [&](int X, int Y) {
    X = std::clamp(X, 0, W - 1);
    Y = std::clamp(Y, 0, H - 1);
    return cells[std::size_t(Y) * W + X].Height;
  };

  // Light from the top left.
  const float lx = -0.45f, ly = -0.6f, lz = 0.66f;
  const float hx0 = lx, hy0 = ly, hz0 = lz + 1;
  const float hn = std::sqrt(hx0 * hx0 + hy0 * hy0 + hz0 * hz0);
  const float hx = hx0 / hn, hy = hy0 / hn, hz = hz0 / hn;
  // The only Rng draw in this function. It varies ring spacing between seeds.
  const float grainScale = rng.Range(0.9f, 1.2f);

  Bitmap32 bmp(W, H);
  for (int y = 0; y < H; ++y) {
    TColor32* line = bmp.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      const SkinCell& c = cells[std::size_t(y) * W + x];
      if (c.Kind == Surface::Outside) {
        line[x] = Color32(0, 0, 0);
        continue;
      }
      // Central differences of the height grid. The normal (-gx, -gy, 1) is normalised, so flat
      // areas face straight up.
      const float gx = (heightAt(x + 1, y) - heightAt(x - 1, y)) * 0.5f;
      const float gy = (heightAt(x, y + 1) - heightAt(x, y - 1)) * 0.5f;
      const float nl = std::sqrt(gx * gx + gy * gy + 1);
      const float nx = -gx / nl, ny = -gy / nl, nz = 1 / nl;
      const float diffuse = std::max(0.f, nx * lx + ny * ly + nz * lz);
      const float facing = std::max(0.f, nx * hx + ny * hy + nz * hz);

      // Shadows cast by what stands higher towards the light.
      float shadow = 0;
      // Steps up to 17 px toward the top left, along (0.6, 0.8) per unit, against a ray that rises
      // 0.8 per unit. Every 4 units a sample stands above the ray adds darkening, capped at 0.6:
      // at s = 5, a neighbour 10 higher gives above = 6, which clamps to the full 0.6.
      for (const float s : {1.5f, 3.f, 5.f, 8.f, 12.f, 17.f}) {
        const float above = heightAt(int(x - 0.6f * s), int(y - 0.8f * s)) - c.Height - s * 0.8f;
        shadow = std::max(shadow, Clamp01(above / 4) * 0.6f);
      }

      Rgb col;
      // Ambient 0.42 plus diffuse, so fully lit surfaces reach about 1.3, brighter than the theme
      // colour.
      const float lit = 0.42f + 0.88f * diffuse;
      switch (c.Kind) {
        case Surface::Body: {
          Rgb base;
          // Swapping the axes with Vertical turns the same grain pattern to run along each side of
          // the frame.
          const float along = c.Vertical ? float(y) : float(x), across = c.Vertical ? float(x) : float(y);
          float shine = 0.15f, power = 18;
          if (theme.Finish == 0) {
            // Growth rings bent by the figure of the wood, thin dark latewood, streaks and pores.
            const float w = across * 0.085f * grainScale + 9 * noise.Fbm(along * 0.004f + 30, across * 0.012f) +
                            2 * noise.At(along * 0.02f, across * 0.08f);
            const float ring = Fract(w);
            // Latewood is the part of each ring with phase 0.55 to 1, darkened by up to 45%.
            const float late = SmoothStep(0.55f, 0.85f, ring) * (1 - SmoothStep(0.9f, 1.f, ring));
            const float figure = noise.Fbm(along * 0.01f + 70, across * 0.01f);
            const float streak = noise.At(along * 0.06f + 5, across * 1.7f);
            base = Mix(theme.Dark, theme.Base, 0.5f + 0.5f * figure) * (1 - 0.45f * late) * (0.9f + 0.2f * streak);
            // Fine noise stretched across the grain picks out pores, which are darkened by 14%.
            if (noise.At(along * 0.9f, across * 6.f) > 0.7f) base = base * 0.86f;
            shine = 0.22f;
            power = 24;
          } else if (theme.Finish == 1) {
            base = Mix(theme.Dark, theme.Base, 0.75f + 0.25f * noise.Fbm(x * 0.01f, y * 0.01f));
            shine = 0.55f;
            power = 70;
          } else {
            const float brush = noise.At(along * 0.015f, across * 3.1f) - 0.5f;
            // Directional brush noise plus a per-pixel hash speckle of about plus or minus 2%.
            base = theme.Base * (0.93f + 0.22f * brush + 0.04f * (Hash01(Seed, std::uint32_t(x), std::uint32_t(y)) - 0.5f));
            shine = 0.35f;
            power = 30;
          }
          if (c.Seam) base = base * 0.55f;
          // The highlight strength and tightness come from the finish: lacquer is brightest and
          // sharpest, wood the softest.
          col = base * lit + Rgb{1, 0.95f, 0.85f} * (shine * std::pow(facing, power));
          break;
        }
        case Surface::Trim:
        case Surface::Plate: {
          // Metal: dark where it faces away, bright where it faces up to the light.
          const float brush = noise.At(x * 0.02f, y * 2.3f) - 0.5f;
          const Rgb metal = theme.Trim * (0.95f + 0.12f * brush);
          col = metal * (0.22f + 0.95f * diffuse) + Rgb{1, 0.97f, 0.88f} * (0.55f * std::pow(facing, 40.f));
          // Enamel fills the engraved letters in proportion to their coverage, with its own
          // diffuse term so it still follows the relief.
          if (c.Kind == Surface::Plate && c.Letter > 0) col = Mix(col, theme.Enamel * (0.7f + 0.5f * diffuse), c.Letter);
          if (c.Seam) col = col * 0.75f;
          break;
        }
        case Surface::Felt: {
          const float fibre = noise.At(x * 0.9f, y * 0.9f) - 0.5f;
          col = theme.Felt * (0.95f + 0.16f * fibre);
          break;
        }
        case Surface::Glass: {
          // Dark glass with a soft reflection across its upper part.
          const ArtRect& r = O.Clock;
          // u and v give the position within the clock rectangle, from 0 to 1. Using max(1, ...)
          // guards against a zero width or height.
          const float u = (x - r.Left) / float(std::max(1, r.Width)), v = (y - r.Top) / float(std::max(1, r.Height));
          // The glare depends on v + 0.35u, so its band slopes across the panel rather than lying
          // level.
          const float glare = SmoothStep(0.5f, 0.2f, v + 0.35f * u) * 0.12f;
          col = theme.Glass + Rgb{0.6f, 0.75f, 0.8f} * glare + Rgb{0.02f, 0.04f, 0.04f} * (1 - v);
          break;
        }
        case Surface::Well:
          col = theme.Well * (0.85f + 0.3f * lit);
          break;
        case Surface::Outside: break;
      }
      col = col * (1 - shadow);
      // Within 1.5 px of the cut, brightness falls to 45%. This darkens the edge of the shape.
      if (c.Inside < 1.5f) col = col * (0.45f + 0.55f * c.Inside / 1.5f);  // a dark edge along the cut
      line[x] = SkinPixel(col);
    }
  }
  return bmp;
}

// ---------------------------------------------------------------------------------------------
// button

namespace {

struct ButtonColours {
  Rgb Base, Glow;
};

// Seed % 6 chooses the pair, so a base colour always comes with the glow at the same index.
ButtonColours ButtonColoursFor(std::uint32_t Seed) {
  static const std::uint32_t kBases[] = {0x2E9E5B, 0xC0392B, 0x2D6CC0, 0xE08E1B, 0x4A5560, 0x7D4CB3};
  static const std::uint32_t kGlows[] = {0xB8FFB0, 0xFFC09A, 0xA8D8FF, 0xFFE29A, 0xE0E8F0, 0xE2C4FF};
  const std::size_t i = Seed % 6;
  return {Hex(kBases[i]), Hex(kGlows[i])};
}

// Coverage of a glyph of size S (its height) centred at (Cx, Cy).
float GlyphCoverage(const std::string& Glyph, float X, float Y, float Cx, float Cy, float S) {
  const float px = X + 0.5f, py = Y + 0.5f;
  const float stroke = S * 0.2f;
  if (Glyph == "play") {
    const float h = S * 0.5f;
    // The corners run top left, right tip, bottom left. That is clockwise on screen, as
    // PolygonCoverage needs.
    return PolygonCoverage(px, py, {{Cx - h * 0.75f, Cy - h}, {Cx + h * 0.95f, Cy}, {Cx - h * 0.75f, Cy + h}});
  }
  if (Glyph == "cross") {
    const float h = S * 0.38f;
    const float d = std::min(CapsuleDistance(px, py, Cx - h, Cy - h, Cx + h, Cy + h),
                             CapsuleDistance(px, py, Cx - h, Cy + h, Cx + h, Cy - h));
    // The stroke is 0.2 S wide, and the two diagonals are combined by taking the nearer one.
    return Clamp01(stroke * 0.5f - d + 0.5f);
  }
  if (Glyph == "arrow") {
    const float h = S * 0.5f;
    const float shaft = Clamp01(stroke * 0.5f - CapsuleDistance(px, py, Cx - h, Cy, Cx + h * 0.2f, Cy) + 0.5f);
    const float head = PolygonCoverage(px, py, {{Cx, Cy - h * 0.8f}, {Cx + h, Cy}, {Cx, Cy + h * 0.8f}});
    return std::max(shaft, head);
  }
  if (Glyph == "pause") {
    const float h = S * 0.42f;
    const float d = std::min(CapsuleDistance(px, py, Cx - h * 0.45f, Cy - h, Cx - h * 0.45f, Cy + h),
                             CapsuleDistance(px, py, Cx + h * 0.45f, Cy - h, Cx + h * 0.45f, Cy + h));
    // The pause bars use a half width of 0.13 S rather than the shared stroke.
    return Clamp01(S * 0.13f - d + 0.5f);
  }
  return 0;
}

}  // namespace

// Validates the variant and the glyph name, throwing std::invalid_argument for anything else. It
// then paints a glossy pill on a transparent bitmap, and finally draws the glyph and label twice:
// first as a shadow, then as ink.
Bitmap32 DrawButton(int W, int H, std::uint32_t Seed, const ArtOptions& O) {
  const std::string& variant = O.Variant;
  if (variant != "normal" && variant != "hover" && variant != "pressed")
    throw std::invalid_argument("unknown button variant " + variant + " (normal, hover or pressed)");
  const std::string& glyph = O.Glyph;
  if (!glyph.empty() && glyph != "none" && glyph != "play" && glyph != "cross" && glyph != "arrow" &&
      glyph != "pause" && glyph != "question")
    throw std::invalid_argument("unknown glyph " + glyph + " (play, cross, arrow, pause, question or none)");
  const bool hover = variant == "hover", pressed = variant == "pressed";
  const ButtonColours colours = ButtonColoursFor(Seed);
  const Rgb base = hover ? Shade(colours.Base, 0.2f) : colours.Base;

  const float margin = 2;  // room for the glow under the mouse
  // The pill is inset 2 px on every side. A radius of half the shorter side makes its ends fully
  // round.
  const float bw = W - 2 * margin, bh = H - 2 * margin;
  const float radius = std::min(bw, bh) * 0.5f;
  const float cx = W * 0.5f, cy = H * 0.5f;

  Bitmap32 bmp(W, H);
  bmp.Clear(0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      const float d = RoundBoxDistance(px, py, cx, cy, bw * 0.5f, bh * 0.5f, radius);
      const float v = Clamp01((py - margin) / bh);  // 0 at the top .. 1 at the bottom
      Rgb c;
      float alpha;
      // Outside the pill, hover draws a glow that fades within a few pixels. Other variants draw a
      // faint shadow only on the lower half.
      if (d > 0) {
        // Outside the button: a glow under the mouse, else a faint shadow below.
        if (hover) {
          c = colours.Glow;
          alpha = 0.9f * std::exp(-d / 1.3f);
        } else {
          c = Rgb{0, 0, 0};
          alpha = py > cy ? 0.35f * std::exp(-d / 1.2f) : 0;
        }
        // Within half a pixel outside the edge, the rim is composited over the glow or shadow.
        // Alpha becomes cov + alpha * (1 - cov), and the rim's colour weight is cov divided by
        // that sum. For example, d = 0.25 with no glow gives cov = 0.25 and pure rim colour at
        // alpha 0.25.
        if (d < 0.5f) {
          // The antialiased edge belongs to the rim.
          const float cov = Clamp01(0.5f - d);
          const Rgb rim = Shade(base, -0.65f);
          c = Mix(c, rim, cov / std::max(1e-3f, cov + alpha * (1 - cov)));
          alpha = cov + alpha * (1 - cov);
        }
        bmp.SetPixel(x, y, WithAlpha(c, alpha));
        continue;
      }
      const float in = -d;
      // A dark rim 1.3 px wide runs just inside the edge.
      if (in < 1.3f) {
        c = Shade(base, -0.65f);  // the rim
      } else if (pressed) {
        c = Mix(Shade(base, -0.45f), Shade(base, -0.05f), v);
        // The pressed face runs from dark at the top to light at the bottom, the reverse of the
        // raised face, plus a shadow that fades over a few pixels below the top edge.
        c = c * (1 - 0.35f * std::exp(-(py - margin) / 3.f));  // pushed in: shadow under the top edge
      } else {
        c = Mix(Shade(base, 0.22f), Shade(base, -0.32f), v);
        c = c + base * (0.28f * SmoothStep(0.62f, 1.f, v));  // light thrown back from below
        // A thin white highlight along the upper inner edge, strongest at the top.
        if (in < 2.6f && v < 0.5f) c = Mix(c, Rgb{1, 1, 1}, 0.35f * (1 - v * 2));
      }
      // The gloss: a bright lens over the upper half.
      const float gloss = pressed ? 0.12f : hover ? 0.6f : 0.48f;
      // The lens is a pill 3 px narrower than the button, centred at 27% of its height. Its gloss
      // ramps in over 1.5 px and fades out by 55% of the height.
      const float lensD = RoundBoxDistance(px, py, cx, margin + bh * 0.27f, bw * 0.5f - 3, bh * 0.23f, bh * 0.23f);
      if (lensD < 0) c = Mix(c, Rgb{1, 1, 1}, gloss * Clamp01(-lensD / 1.5f) * (1 - (py - margin) / (bh * 0.55f)));
      bmp.SetPixel(x, y, ToPixel(c));
    }

  // The glyph and the label, with a soft shadow under them.
  const float shift = pressed ? 1 : 0;
  const float cap = bh * 0.33f;
  const bool hasGlyph = !glyph.empty() && glyph != "none";
  std::unique_ptr<Lettering> label;
  if (!O.Text.empty()) label = std::make_unique<Lettering>(O.Text, cap, 0.17f);
  std::unique_ptr<Lettering> question;
  if (glyph == "question") question = std::make_unique<Lettering>("?", cap * 1.25f, 0.2f);
  // The glyph slot uses the width of the "?" text when there is one, and 1.3 caps otherwise. The
  // gap is added only when both a glyph and a label exist, so the whole group centres on cx.
  const float glyphW = !hasGlyph ? 0 : question ? question->Width() : cap * 1.3f;
  const float gap = hasGlyph && label ? cap * 0.7f : 0;
  const float total = glyphW + gap + (label ? label->Width() : 0);
  const float left = cx - total * 0.5f;
  const Rgb ink = pressed ? Rgb{0.88f, 0.88f, 0.88f} : Rgb{1, 1, 1};
  // Pass 1 draws the shadow 1 px lower in a dark shade of the base. Pass 0 draws the ink on top.
  // Pressed buttons move both down 1 px more.
  for (const float pass : {1.f, 0.f}) {  // the shadow, then the ink
    const float ox = 0, oy = pass + shift;
    const Rgb c = pass > 0 ? Shade(base, -0.7f) : ink;
    const float a = pass > 0 ? 0.6f : 1.f;
    if (hasGlyph) {
      if (question) {
        question->Draw(bmp, left + ox, cy - question->CapHeight() * 0.5f + oy, c, a);
      } else {
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            const float g = GlyphCoverage(glyph, x - ox, y - oy, left + glyphW * 0.5f, cy, cap * 1.3f);
            // Glyph pixels are blended only over fully opaque pixels, so the shadow never spills
            // into the transparent glow margin.
            if (g > 0 && AlphaComponent(bmp.Pixel(x, y)) == 255) Blend(bmp, x, y, c, g * a);
          }
      }
    }
    if (label) label->Draw(bmp, left + glyphW + gap + ox, cy - cap * 0.5f + oy, c, a);
  }
  return bmp;
}

// ---------------------------------------------------------------------------------------------
// banner

namespace {

struct BannerPalette {
  std::uint32_t From, To, Accent, Badge, BadgeInk;
};

// Signed distance to a jigsaw piece of half-side S at (Cx, Cy) turned by Angle: knobs out on two
// sides, sockets in on the others.
float PieceDistance(float X, float Y, float Cx, float Cy, float S, float Angle, int Shape) {
  const float c = std::cos(Angle), s = std::sin(Angle);
  const float u = (X - Cx) * c + (Y - Cy) * s, v = -(X - Cx) * s + (Y - Cy) * c;
  float d = RoundBoxDistance(u, v, 0, 0, S, S, S * 0.12f);
  const float knob = S * 0.34f;
  const float sides[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  for (int i = 0; i < 4; ++i) {
    const bool out = ((Shape >> i) & 1) != 0;
    const float kx = sides[i][0] * S * (out ? 1.25f : 0.78f), ky = sides[i][1] * S * (out ? 1.25f : 0.78f);
    const float k = std::sqrt(Sq(u - kx) + Sq(v - ky)) - knob;
    d = out ? std::min(d, k) : std::max(d, -k);
  }
  return d;
}

}  // namespace

// Paints an opaque banner in layers: a background, faint scattered jigsaw pieces, an emblem piece
// with its shadow, an optional badge, an optional headline, and a border. Every random choice
// comes from an Rng seeded by Seed.
Bitmap32 DrawBanner(int W, int H, std::uint32_t Seed, const ArtOptions& O) {
  static const BannerPalette kPalettes[] = {
      {0xFF7A18, 0xAF002D, 0xFFD23F, 0xFFE66D, 0x5A1200},  // sunset
      {0x00B4DB, 0x0047AB, 0x7CF3FF, 0xFFD23F, 0x062A5A},  // ocean
      {0x8E2DE2, 0x2B1055, 0xFF8CE6, 0x3CF0C0, 0x1C0A3A},  // violet
      {0x11998E, 0x0B4F3C, 0xC6FF74, 0xFFFFFF, 0x0B4F3C},  // forest
      {0xF7971E, 0xD7263D, 0xFFF275, 0x1B1B3A, 0xFFF275},  // citrus
  };
  // Seed modulo the five palettes picks the colours for the whole banner.
  const BannerPalette& p = kPalettes[Seed % std::size(kPalettes)];
  Rng rng(Seed ^ 0xBA77u);
  const NoiseTile noise(Seed + 11);
  const Rgb from = Hex(p.From), to = Hex(p.To), accent = Hex(p.Accent);
  const float fh = float(H);

  Bitmap32 bmp(W, H);
  // A rising diagonal gradient, rays from behind the emblem, soft lights, and a band of stripes.
  const float rayX = fh * 0.75f, rayY = fh * 0.5f;
  struct Light {
    float X, Y, R, A;
  };
  std::vector<Light> lights;
  // Seven soft light disks, each with a random centre, a radius of 0.3 to 0.9 heights and a
  // strength of 0.06 to 0.16.
  for (int i = 0; i < 7; ++i) lights.push_back({rng.Range(0, float(W)), rng.Range(0, fh), rng.Range(0.3f, 0.9f) * fh, rng.Range(0.06f, 0.16f)});
  const float stripeAngle = rng.Range(0.5f, 0.8f);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      Rgb c = Mix(from, to, Clamp01(px / W * 0.85f + py / fh * 0.3f));
      const float angle = std::atan2(py - rayY, px - rayX);
      // The full turn is split into 18 sectors, and the first half of each is lightened. The rays
      // fade with distance over a scale of three banner heights.
      const float ray = Fract(angle / (2 * kPi) * 18);
      const float fade = std::exp(-std::sqrt(Sq(px - rayX) + Sq(py - rayY)) / (fh * 3));
      if (ray < 0.5f) c = Mix(c, Rgb{1, 1, 1}, 0.09f * fade);
      for (const Light& l : lights) {
        const float d = std::sqrt(Sq(px - l.X) + Sq(py - l.Y));
        // Each disk has an antialiased rim and is brighter toward its edge (0.6 of its strength at
        // the centre, 1.0 at the rim).
        c = Mix(c, Rgb{1, 1, 1}, l.A * Clamp01(l.R - d + 0.5f) * (0.6f + 0.4f * d / l.R));
      }
      // A slanted band starts at 62% of the width and is 16% of the width across. Inside it,
      // stripes repeat every 7 px and are 45% filled with the accent colour.
      const float band = px - W * 0.62f + (py - fh * 0.5f) * stripeAngle;
      if (band > 0 && band < W * 0.16f && Fract(band / 7) < 0.45f) c = Mix(c, accent, 0.13f);
      c = c * (0.97f + 0.06f * noise.At(px * 0.7f, py * 0.7f));
      bmp.SetPixel(x, y, ToPixel(c));
    }

  // Scattered pieces behind the words, and one bold piece as the emblem.
  for (int i = 0; i < 5; ++i) {
    const float s = fh * rng.Range(0.12f, 0.22f);
    // The pieces land right of the emblem area, from 1.6 heights to 0.3 heights short of the right
    // edge. Each is drawn only within 2 S of its centre and clipped to the bitmap.
    const float x0 = rng.Range(fh * 1.6f, W - fh * 0.3f), y0 = rng.Range(0.f, fh);
    const float turn = rng.Range(0, kPi);
    const int shape = rng.Int(0, 15);
    for (int y = std::max(0, int(y0 - 2 * s)); y < std::min(H, int(y0 + 2 * s)); ++y)
      for (int x = std::max(0, int(x0 - 2 * s)); x < std::min(W, int(x0 + 2 * s)); ++x) {
        const float d = PieceDistance(x + 0.5f, y + 0.5f, x0, y0, s, turn, shape);
        Blend(bmp, x, y, Rgb{1, 1, 1}, 0.12f * Clamp01(0.5f - d));
      }
  }
  const float es = fh * 0.24f;
  const float ex = fh * 0.75f, ey = fh * 0.52f, eTurn = rng.Range(-0.3f, 0.3f);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < int(fh * 1.6f) && x < W; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      // The shadow is the same piece shifted 2 px right and 3 px down, with a softer ramp of about
      // 3 px.
      const float shadowD = PieceDistance(px - 2, py - 3, ex, ey, es, eTurn, 0b0101);
      Blend(bmp, x, y, Rgb{0, 0, 0}, 0.3f * Clamp01(1.5f - shadowD * 0.5f));
      const float d = PieceDistance(px, py, ex, ey, es, eTurn, 0b0101);
      if (d < 0.5f) {
        // Lit from the top left, with a bright rim.
        const float shade = 0.8f + 0.35f * (1 - (py - (ey - es * 1.3f)) / (es * 2.6f));
        Rgb c = accent * shade;
        // A bright rim 2 px wide runs inside the emblem's edge.
        if (d > -2.f) c = Mix(c, Rgb{1, 1, 1}, 0.35f);
        Blend(bmp, x, y, c, Clamp01(0.5f - d));
      }
    }

  // The call-to-action badge on the right.
  float textRight = W - fh * 0.35f;
  if (!O.Action.empty()) {
    const Lettering words(O.Action, fh * 0.2f, 0.2f);
    // The badge is a pill half the banner's height. Its width is the words plus 0.55 bh of padding
    // on each side, and it sits 0.3 heights from the right edge.
    const float bh = fh * 0.5f, bw = words.Width() + bh * 1.1f;
    const float bx = W - fh * 0.3f - bw, by = (fh - bh) * 0.5f;
    // The loop runs a few pixels beyond the pill so the shadow, moved 2 px down, is not clipped.
    for (int y = int(by) - 3; y < int(by + bh) + 4; ++y)
      for (int x = int(bx) - 3; x < int(bx + bw) + 4; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        const float shadowD = RoundBoxDistance(px, py - 2, bx + bw * 0.5f, by + bh * 0.5f, bw * 0.5f, bh * 0.5f, bh * 0.5f);
        Blend(bmp, x, y, Rgb{0, 0, 0}, 0.35f * Clamp01(0.5f - shadowD * 0.6f));
        const float d = RoundBoxDistance(px, py, bx + bw * 0.5f, by + bh * 0.5f, bw * 0.5f, bh * 0.5f, bh * 0.5f);
        const float v = Clamp01((py - by) / bh);
        Rgb c = Mix(Shade(Hex(p.Badge), 0.3f), Shade(Hex(p.Badge), -0.12f), v);
        if (v < 0.45f) c = Mix(c, Rgb{1, 1, 1}, 0.25f * (1 - v / 0.45f));
        Blend(bmp, x, y, c, Clamp01(0.5f - d));
      }
    words.Draw(bmp, bx + (bw - words.Width()) * 0.5f, by + (bh - words.CapHeight()) * 0.5f, Hex(p.BadgeInk));
    // The headline must end 0.3 heights left of the badge.
    textRight = bx - fh * 0.3f;
  }

  // The headline, as large as fits between the emblem and the badge.
  if (!O.Text.empty()) {
    // The headline starts at 1.45 heights, clear of the emblem. Its room is never less than 10 px,
    // even when the badge is wide.
    const float left = fh * 1.45f;
    float cap = fh * 0.36f;
    const float room = std::max(10.f, textRight - left);
    {
      const Lettering probe(O.Text, cap, 0.17f, 0.12f);
      // If the text at the default size is too wide, the size is scaled by room / width. A probe
      // 400 px wide in 300 px of room gets 0.75 of the cap.
      if (probe.Width() > room) cap *= room / probe.Width();
    }
    const Lettering words(O.Text, cap, 0.17f, 0.12f);
    const float top = (fh - cap) * 0.5f;
    // The text is centred in its room. Its shadow is drawn 1.5 px right and 2 px down at 40%
    // before the white text.
    const float x = left + (room - words.Width()) * 0.5f;
    words.Draw(bmp, x + 1.5f, top + 2, Rgb{0, 0, 0}, 0.4f);
    words.Draw(bmp, x, top, Rgb{1, 1, 1});
  }

  // A thin light line inside a dark border.
  for (int x = 0; x < W; ++x) {
    Blend(bmp, x, 0, Rgb{0, 0, 0}, 0.6f);
    Blend(bmp, x, H - 1, Rgb{0, 0, 0}, 0.6f);
    Blend(bmp, x, 1, Rgb{1, 1, 1}, 0.3f);
    Blend(bmp, x, H - 2, Rgb{1, 1, 1}, 0.12f);
  }
  for (int y = 0; y < H; ++y) {
    Blend(bmp, 0, y, Rgb{0, 0, 0}, 0.6f);
    Blend(bmp, W - 1, y, Rgb{0, 0, 0}, 0.6f);
    Blend(bmp, 1, y, Rgb{1, 1, 1}, 0.2f);
    Blend(bmp, W - 2, y, Rgb{1, 1, 1}, 0.12f);
  }
  return bmp;
}

}  // namespace tessellon::tool::art
