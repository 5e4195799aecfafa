#pragma once
// Our own pictures, drawn procedurally from a kind and a seed: the puzzles (which keep colour and
// detail everywhere, except the calm "linen"), and the dressing of a game window: window skins,
// image buttons and advertising banners. The same kind, size, seed and options always give the
// same pixels.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Bitmap32.h"

namespace tessellon::tool {

constexpr int kMinPictureSide = 16;
constexpr int kMaxPictureSide = 4096;

// A rectangle of a skin, in its pixels.
struct ArtRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

// What the window kinds draw besides their seed; the puzzle kinds ignore it.
struct ArtOptions {
  std::string Text;                // skin: the title; button: the label; banner: the headline;
                                   // lettering: the words
  std::string Action;              // banner: the words on its call-to-action badge; lettering:
                                   // the smaller line beneath the words
  std::string Variant = "normal";  // button: "normal", "hover" or "pressed"
  std::string Glyph;               // button: "", "play", "cross", "arrow", "pause" or "question"
  ArtRect Area;                    // skin: the play area (empty: a centred default); lettering:
                                   // the box the words are centred in (empty: the picture)
  ArtRect Clock;                   // skin: the clock panel (empty: none)
  std::vector<ArtRect> Buttons;    // skin: the places of the image buttons
  std::vector<ArtRect> Boxes;      // skin: the banner boxes
};

// The puzzle kinds, then the window kinds; in the order --list prints them.
std::vector<std::string> PictureKinds();
std::vector<std::string> PuzzleKinds();  // sunset-lake ... linen
std::vector<std::string> WindowKinds();  // skin, button, banner, brass, walnut, lettering

// Throws std::invalid_argument for an unknown kind, a side outside kMinPictureSide..kMaxPictureSide,
// or options the kind cannot draw (a skin rectangle off the picture, an unknown button variant or
// glyph, a letter the lettering does not have). Every kind but the button and the lettering is
// opaque; the lettering is see-through outside its letters and their shadow. A skin is pure
// black (0, 0, 0) exactly outside its outline and never inside it.
Bitmap32 DrawPicture(const std::string& Kind, int Width, int Height, std::uint32_t Seed,
                     const ArtOptions& Options = {});

// Drawing helpers shared by the PictureArt*.cpp files.
namespace art {

struct Rgb {
  float R = 0, G = 0, B = 0;  // 0..1
};
inline Rgb operator+(Rgb A, Rgb B) { return {A.R + B.R, A.G + B.G, A.B + B.B}; }
inline Rgb operator-(Rgb A, Rgb B) { return {A.R - B.R, A.G - B.G, A.B - B.B}; }
inline Rgb operator*(Rgb A, float S) { return {A.R * S, A.G * S, A.B * S}; }
inline Rgb operator*(Rgb A, Rgb B) { return {A.R * B.R, A.G * B.G, A.B * B.B}; }
inline Rgb Mix(Rgb A, Rgb B, float T) { return {A.R + (B.R - A.R) * T, A.G + (B.G - A.G) * T, A.B + (B.B - A.B) * T}; }
inline float Clamp01(float V) { return V < 0 ? 0 : V > 1 ? 1 : V; }
inline float Lerp(float A, float B, float T) { return A + (B - A) * T; }
inline float SmoothStep(float E0, float E1, float X) {
  const float t = Clamp01((X - E0) / (E1 - E0));
  return t * t * (3 - 2 * t);
}
inline Rgb Hex(std::uint32_t C) {
  return {float((C >> 16) & 255) / 255.f, float((C >> 8) & 255) / 255.f, float(C & 255) / 255.f};
}
// Hue in turns (any real number), saturation and value 0..1.
Rgb Hsv(float H, float S, float V);
// A colour with its lightness moved by Amount (-1..1) towards black or white.
Rgb Shade(Rgb C, float Amount);

inline TColor32 ToPixel(Rgb C) {
  return Color32(std::uint8_t(Clamp01(C.R) * 255.f + 0.5f), std::uint8_t(Clamp01(C.G) * 255.f + 0.5f),
                 std::uint8_t(Clamp01(C.B) * 255.f + 0.5f));
}
inline Rgb FromPixel(TColor32 P) {
  return {RedComponent(P) / 255.f, GreenComponent(P) / 255.f, BlueComponent(P) / 255.f};
}
// Lays C over the pixel with coverage Alpha (0..1); outside the bitmap nothing happens.
inline void Blend(Bitmap32& B, int X, int Y, Rgb C, float Alpha) {
  if (Alpha <= 0 || !B.InBounds(X, Y)) return;
  if (Alpha >= 1) {
    B.SetPixel(X, Y, ToPixel(C));
    return;
  }
  B.SetPixel(X, Y, ToPixel(Mix(FromPixel(B.Pixel(X, Y)), C, Alpha)));
}

// splitmix64: small and the same everywhere, unlike the standard distributions.
class Rng {
public:
  // Salt: a second user (the sounds) keeps its own sequences for the same seed.
  explicit Rng(std::uint64_t Seed, std::uint64_t Salt = 0x2545F4914F6CDD1Dull)
      : FState(Seed * 0x9E3779B97F4A7C15ull + Salt) {}
  std::uint32_t Next() {
    std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return std::uint32_t((z ^ (z >> 31)) >> 32);
  }
  float Uniform() { return float(Next() >> 8) * (1.f / 16777216.f); }  // 0 <= u < 1
  float Range(float Lo, float Hi) { return Lo + (Hi - Lo) * Uniform(); }
  int Int(int Lo, int Hi) { return Lo + int(Next() % std::uint32_t(Hi - Lo + 1)); }  // Lo..Hi inclusive
  bool Chance(float P) { return Uniform() < P; }

private:
  std::uint64_t FState;
};

// A cheap integer hash, for per-pixel grain and per-cell choices.
inline std::uint32_t Hash(std::uint32_t A, std::uint32_t B = 0, std::uint32_t C = 0) {
  std::uint32_t h = A * 0x9E3779B1u ^ (B + 0x7F4A7C15u) * 0x85EBCA77u ^ (C + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}
inline float Hash01(std::uint32_t A, std::uint32_t B = 0, std::uint32_t C = 0) {
  return float(Hash(A, B, C) >> 8) * (1.f / 16777216.f);
}

// Fractal value noise baked into a 256 x 256 tile that wraps, so sampling it costs one bilinear
// look-up. Values are about 0..1 (mean 0.5).
class NoiseTile {
public:
  explicit NoiseTile(std::uint32_t Seed);
  float At(float X, float Y) const;  // X, Y in tile pixels; wraps
  // Two samples at different scales, for detail that does not repeat visibly.
  float Fbm(float X, float Y) const { return 0.65f * At(X, Y) + 0.35f * At(X * 2.7f + 91.f, Y * 2.7f + 37.f); }

private:
  std::vector<float> FValues;
};

// Smooth one-dimensional value noise, about 0..1, for ridges and outlines.
float Noise1(std::uint32_t Seed, float X);
float Fbm1(std::uint32_t Seed, float X, int Octaves);

// Per-picture drawing functions (W, H within the allowed sides).
Bitmap32 DrawSunsetLake(int W, int H, std::uint32_t Seed);
Bitmap32 DrawBalloons(int W, int H, std::uint32_t Seed);
Bitmap32 DrawStainedGlass(int W, int H, std::uint32_t Seed);
Bitmap32 DrawMandala(int W, int H, std::uint32_t Seed);
Bitmap32 DrawFractal(int W, int H, std::uint32_t Seed);
Bitmap32 DrawQuilt(int W, int H, std::uint32_t Seed);
Bitmap32 DrawLinen(int W, int H, std::uint32_t Seed);
Bitmap32 DrawSkin(int W, int H, std::uint32_t Seed, const ArtOptions& Options);
Bitmap32 DrawButton(int W, int H, std::uint32_t Seed, const ArtOptions& Options);
Bitmap32 DrawBanner(int W, int H, std::uint32_t Seed, const ArtOptions& Options);
Bitmap32 DrawBrass(int W, int H, std::uint32_t Seed);
Bitmap32 DrawWalnut(int W, int H, std::uint32_t Seed);
Bitmap32 DrawLettering(int W, int H, std::uint32_t Seed, const ArtOptions& Options);

// Signed distance to a rectangle with rounded corners (negative inside); Cx, Cy its centre, Hx, Hy
// half its sides.
inline float RoundBoxDistance(float X, float Y, float Cx, float Cy, float Hx, float Hy, float Radius) {
  const float qx = std::abs(X - Cx) - (Hx - Radius), qy = std::abs(Y - Cy) - (Hy - Radius);
  const float ox = qx > 0 ? qx : 0, oy = qy > 0 ? qy : 0;
  const float inside = qx > qy ? qx : qy;
  return std::sqrt(ox * ox + oy * oy) + (inside < 0 ? inside : 0) - Radius;
}
// The union of two distance fields with a rounded fillet of about K pixels where they meet.
inline float SmoothUnion(float A, float B, float K) {
  const float h = Clamp01(0.5f + 0.5f * (B - A) / K);
  return Lerp(B, A, h) - K * h * (1 - h);
}

// Capital letters, digits and a little punctuation drawn as strokes with round ends, so words can
// be written without a font. Lower-case letters are written as capitals.
class Lettering {
public:
  // CapHeight in pixels; Weight the stroke width as a share of it; Slant leans the letters right
  // (0.2: a fifth of the height). Throws std::invalid_argument for a character it has no strokes for.
  Lettering(const std::string& Text, float CapHeight, float Weight, float Slant = 0);
  float Width() const { return FWidth; }  // from the first stroke's left edge to the last one's right
  float CapHeight() const { return FCap; }
  // Coverage 0..1 of the pixel at (X, Y), with the text's top-left corner at (Left, Top). Only
  // pixels near the text need to be asked about: the cost is one distance per stroke.
  float Coverage(float X, float Y, float Left, float Top) const;
  // Lays the text at (Left, Top) over B in C, with opacity Alpha.
  void Draw(Bitmap32& B, float Left, float Top, Rgb C, float Alpha = 1) const;

private:
  struct Segment {
    float X1, Y1, X2, Y2;
  };
  std::vector<Segment> FSegments;  // pixels, relative to the top-left corner
  float FWidth = 0, FCap = 0, FHalfStroke = 0;
};

}  // namespace art
}  // namespace tessellon::tool
