#pragma once
// Helpers of the skin tests: pictures whose every pixel tells where it came from, and theme
// streams built field by field.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Bitmap32.h"
#include "core/ImageCodecs.h"
#include "core/Streams.h"
#include "gui/uVnThemeBitmap.h"

namespace skintest {

using Bytes = std::vector<std::uint8_t>;

// Opaque; pixel (x, y) is 0xFF00xxyy plus Tag in the red channel, so a copy shows its source.
inline tessellon::Bitmap32 Coordinates(int W, int H, std::uint8_t Tag = 0) {
  tessellon::Bitmap32 b(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b.SetPixel(x, y, tessellon::Color32(Tag, std::uint8_t(x), std::uint8_t(y)));
  return b;
}
inline int SourceX(tessellon::TColor32 C) { return tessellon::GreenComponent(C); }
inline int SourceY(tessellon::TColor32 C) { return tessellon::BlueComponent(C); }
inline int SourceTag(tessellon::TColor32 C) { return tessellon::RedComponent(C); }

struct Writer {
  Bytes Out;
  Writer& U8(std::uint8_t V) { Out.push_back(V); return *this; }
  Writer& U16(std::uint16_t V) { U8(std::uint8_t(V)); return U8(std::uint8_t(V >> 8)); }
  Writer& I32(std::int32_t V) {
    const auto U = static_cast<std::uint32_t>(V);
    for (int i = 0; i < 4; ++i) U8(std::uint8_t(U >> (8 * i)));
    return *this;
  }
  Writer& Block(const Bytes& B) { I32(std::int32_t(B.size())); Out.insert(Out.end(), B.begin(), B.end()); return *this; }
  Writer& Str(const std::string& S) { return Block(Bytes(S.begin(), S.end())); }
};

struct Record {
  std::uint8_t SplitType = 2;
  Bytes Image;
  std::string Source;
  std::string SkinName;
  std::uint16_t Geometry[7] = {};  // Left, Top, Right, Bottom, Width, Height, Border
};

inline Bytes ThemeStream(const std::vector<Record>& Records) {
  Writer w;
  w.U16(std::uint16_t(Records.size()));
  for (const Record& r : Records) {
    w.U8(r.SplitType).Block(r.Image).Str(r.Source).Str(r.SkinName);
    for (std::uint16_t g : r.Geometry) w.U16(g);
  }
  return w.Out;
}

inline void Load(tessellon::TVnThemeBitmapCollection& Theme, const Bytes& B) {
  tessellon::TMemoryStream s(B);
  Theme.LoadFromStream(s);
}

}  // namespace skintest
