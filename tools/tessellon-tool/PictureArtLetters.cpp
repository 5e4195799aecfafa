// Lettering for skins, buttons and banners: a geometric capital alphabet drawn as strokes.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>

#include "PictureArt.h"

namespace tessellon::tool::art {
namespace {

// Each letter is polylines on a grid 6 units high (0 at the top), separated by '|'; a polyline
// of one point is a dot. Curves are cut at the corners, which keeps the strokes even.
const std::map<char, const char*>& Strokes() {
  static const std::map<char, const char*> kStrokes = {
      {'A', "0,6 2,0 4,6|0.7,4 3.3,4"},
      {'B', "0,3 2.7,3 3.6,2.1 3.6,0.9 2.7,0 0,0 0,6 3,6 4,5 4,4 3,3"},
      {'C', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
      {'D', "0,0 0,6 2.5,6 4,4.5 4,1.5 2.5,0 0,0"},
      {'E', "4,0 0,0 0,6 4,6|0,3 3,3"},
      {'F', "4,0 0,0 0,6|0,3 3,3"},
      {'G', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.4 2.2,3.4"},
      {'H', "0,0 0,6|4,0 4,6|0,3 4,3"},
      {'I', "0,0 0,6"},
      {'J', "3.5,0 3.5,5 2.5,6 1,6 0,5"},
      {'K', "0,0 0,6|4,0 0,3.6|1.4,2.6 4,6"},
      {'L', "0,0 0,6 3.6,6"},
      {'M', "0,6 0,0 2.5,4 5,0 5,6"},
      {'N', "0,6 0,0 4,6 4,0"},
      {'O', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
      {'P', "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
      {'Q', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|2.6,4.6 4.1,6.2"},
      {'R', "0,6 0,0 3,0 4,1 4,2 3,3 0,3|2.2,3 4,6"},
      {'S', "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
      {'T', "0,0 4,0|2,0 2,6"},
      {'U', "0,0 0,5 1,6 3,6 4,5 4,0"},
      {'V', "0,0 2,6 4,0"},
      {'W', "0,0 1.25,6 2.5,2 3.75,6 5,0"},
      {'X', "0,0 4,6|4,0 0,6"},
      {'Y', "0,0 2,3 4,0|2,3 2,6"},
      {'Z', "0,0 4,0 0,6 4,6"},
      {'0', "1,0 2.5,0 3.5,1 3.5,5 2.5,6 1,6 0,5 0,1 1,0"},
      {'1', "0,1.2 1.4,0 1.4,6"},
      {'2', "0,1 1,0 2.7,0 3.7,1 3.7,2.2 0,6 3.8,6"},
      {'3', "0,1 1,0 2.7,0 3.7,1 3.7,2 2.7,3 1.4,3|2.7,3 3.8,4 3.8,5 2.8,6 1,6 0,5"},
      {'4', "2.8,6 2.8,0 0,4.2 3.9,4.2"},
      {'5', "3.7,0 0.2,0 0,3 2.8,3 3.8,4 3.8,5 2.8,6 1,6 0,5"},
      {'6', "3.6,0.8 2.8,0 1,0 0,1 0,5 1,6 2.8,6 3.8,5 3.8,4 2.8,3 0,3"},
      {'7', "0,0 3.8,0 1.3,6"},
      {'8', "1,3 0,2 0,1 1,0 2.8,0 3.8,1 3.8,2 2.8,3 1,3 0,4 0,5 1,6 2.8,6 3.8,5 3.8,4 2.8,3"},
      {'9', "0.2,5.2 1,6 2.8,6 3.8,5 3.8,1 2.8,0 1,0 0,1 0,2 1,3 3.8,3"},
      {'.', "0,6"},
      {',', "0.4,5.7 -0.2,7"},
      {'!', "0,0 0,4|0,6"},
      {'?', "0,1 1,0 2.8,0 3.8,1 3.8,2 1.9,3.4 1.9,4.2|1.9,6"},
      {':', "0,1.8|0,5.4"},
      {'-', "0,3.3 2.6,3.3"},
      {'+', "0,3.3 3.6,3.3|1.8,1.5 1.8,5.1"},
      {'/', "0,6 3,0"},
      {'\'', "0,0 0,1.6"},
      {'&', "4,6 0.8,2 0.8,0.9 1.7,0 2.6,0 3.3,0.9 3.3,1.7 0,4 0,5.2 0.8,6 2.3,6 4,3.6"},
  };
  return kStrokes;
}

// Both are in grid units, which the constructor scales by CapHeight / 6.
constexpr float kSpaceUnits = 2.6f;    // the advance of a space
// Tracking is added before every letter but the first, even after a space, so "A B" advances 2.6 +
// 1.7 units between the letters.
constexpr float kTrackingUnits = 1.7f;  // the gap between two letters, stroke edges excluded

// Projects the point onto the segment and clamps t to 0..1, so points beyond an end are measured
// to that end; a zero-length segment (a dot) gives t = 0, the distance to its point.
float SegmentDistance(float Px, float Py, float X1, float Y1, float X2, float Y2) {
  const float dx = X2 - X1, dy = Y2 - Y1;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((Px - X1) * dx + (Py - Y1) * dy) / len2 : 0;
  t = Clamp01(t);
  const float ex = Px - (X1 + t * dx), ey = Py - (Y1 + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

Lettering::Lettering(const std::string& Text, float CapHeight, float Weight, float Slant)
    : FCap(CapHeight), FHalfStroke(std::max(0.5f, CapHeight * Weight * 0.5f)) {
  // Example: CapHeight 60 and Weight 0.15 give unit 10 and FHalfStroke 4.5, so the pen starts at
  // 0.45 units and the first stroke's left edge falls at x = 0.
  const float unit = CapHeight / 6;
  // The strokes' half-width lies outside the grid: letters start and end inside the text's box.
  float pen = FHalfStroke / unit;
  float right = 0;
  bool any = false;
  for (const char raw : Text) {
    if (raw == ' ') {
      pen += kSpaceUnits;
      continue;
    }
    // The cast to unsigned char keeps toupper defined for bytes above 0x7F.
    const char c = char(std::toupper(static_cast<unsigned char>(raw)));
    const auto found = Strokes().find(c);
    if (found == Strokes().end()) {
      char code[8];
      std::snprintf(code, sizeof code, "%02X", unsigned(static_cast<unsigned char>(raw)));
      throw std::invalid_argument(std::string("no letter for the character 0x") + code);
    }
    // Starts with one empty polyline; each '|' opens the next one.
    std::vector<std::vector<std::pair<float, float>>> lines(1);
    std::istringstream in(found->second);
    std::string token;
    float minX = 1e9f, maxX = -1e9f;
    while (in >> token) {
      // One token may hold several '|', so it is split until none is left; the part after the last
      // bar is parsed below.
      for (std::size_t bar; (bar = token.find('|')) != std::string::npos;) {
        // A '|' glued to a point ends that polyline.
        const std::string before = token.substr(0, bar);
        if (!before.empty()) {
          float x = 0, y = 0;
          std::sscanf(before.c_str(), "%f,%f", &x, &y);
          lines.back().emplace_back(x, y);
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
        }
        lines.emplace_back();
        token = token.substr(bar + 1);
      }
      if (token.empty()) continue;
      float x = 0, y = 0;
      // A point that fails to parse keeps x = y = 0.
      std::sscanf(token.c_str(), "%f,%f", &x, &y);
      lines.back().emplace_back(x, y);
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
    if (any) pen += kTrackingUnits;
    any = true;
    // Only a negative minX moves the letter: the comma (minX -0.2) is shifted right by 0.2 units,
    // so its tail does not reach back into the previous letter.
    const float shift = pen - std::min(0.f, minX);
    for (const auto& line : lines) {
      for (std::size_t i = 0; i < line.size(); ++i) {
        const auto& a = line[i];
        // A polyline of n > 1 points yields n - 1 segments; a polyline of one point yields one
        // zero-length segment, which is drawn as a round dot.
        const auto& b = i + 1 < line.size() ? line[i + 1] : line[i];
        if (i + 1 == line.size() && line.size() > 1) break;
        // Leaning: the top moves right by Slant x height.
        FSegments.push_back({(a.first + shift + Slant * (6 - a.second)) * unit, a.second * unit,
                             (b.first + shift + Slant * (6 - b.second)) * unit, b.second * unit});
      }
    }
    // The next letter is placed from this letter's rightmost grid point, not from the end of its
    // advance.
    pen = shift + maxX;
    right = pen;
  }
  // Adds the lean of the top row and the right half-stroke. A text of only spaces has width 0, and
  // trailing spaces add nothing to the width.
  FWidth = any ? (right + Slant * 6) * unit + FHalfStroke : 0;
}

float Lettering::Coverage(float X, float Y, float Left, float Top) const {
  // Measures from the pixel's centre.
  const float px = X + 0.5f - Left, py = Y + 0.5f - Top;
  float best = 1e9f;
  for (const Segment& s : FSegments) {
    // Cheap rejection by the segment's box first.
    if (px < std::min(s.X1, s.X2) - FHalfStroke - 1 || px > std::max(s.X1, s.X2) + FHalfStroke + 1 ||
        py < std::min(s.Y1, s.Y2) - FHalfStroke - 1 || py > std::max(s.Y1, s.Y2) + FHalfStroke + 1)
      continue;
    best = std::min(best, SegmentDistance(px, py, s.X1, s.Y1, s.X2, s.Y2));
  }
  // Coverage ramps over one pixel around the stroke's edge: with FHalfStroke 4.5, a distance of 4
  // gives 1, 4.5 gives 0.5 and 5 gives 0. With no segment nearby, best stays 1e9 and coverage is
  // 0.
  return Clamp01(FHalfStroke - best + 0.5f);
}

void Lettering::Draw(Bitmap32& B, float Left, float Top, Rgb C, float Alpha) const {
  const int x0 = int(std::floor(Left - FHalfStroke - 1)), x1 = int(std::ceil(Left + FWidth + FHalfStroke + 1));
  // The box goes down to 7/6 of the cap height so it takes in strokes that reach below the
  // baseline, down to y 7 like the comma's.
  const int y0 = int(std::floor(Top - FHalfStroke - 1)), y1 = int(std::ceil(Top + FCap * 7 / 6 + FHalfStroke + 1));
  // The bounds are inclusive and clamped to the bitmap, so text partly off the bitmap is clipped.
  for (int y = std::max(0, y0); y <= std::min(B.Height() - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(B.Width() - 1, x1); ++x) {
      const float c = Coverage(float(x), float(y), Left, Top);
      if (c > 0) Blend(B, x, y, C, c * Alpha);
    }
}

}  // namespace tessellon::tool::art
