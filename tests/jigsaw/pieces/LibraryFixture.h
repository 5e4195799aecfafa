#pragma once
// A small template library made in the test: the six reference size sets, each with one
// horizontal and one vertical template whose masks split the template area at its middle.
#include <cstdint>
#include <vector>

#include "data/uVnStreamFunc.h"
#include "jigsaw/uVnJigsawCreator.h"

namespace tessellon::testlib {

inline const std::vector<std::pair<int, int>> kReferenceSets = {{204, 192}, {92, 96}, {70, 70},
                                                                  {54, 56},   {44, 44}, {38, 38}};

// Runs of one kind over n pixels (code bytes hold at most 64, or 63 for cut).
inline void Runs(std::vector<std::uint8_t>& m, int n, bool cut) {
  while (n > 0) {
    const int k = std::min(n, cut ? 63 : 64);
    if (cut) {
      m.push_back(static_cast<std::uint8_t>(192 + k));
    } else {
      m.push_back(static_cast<std::uint8_t>(k));
      m.push_back(0x00);
    }
    n -= k;
  }
}

// Horizontal: mask 0 (the lower piece) keeps the lower half, mask 1 the upper half.
// Vertical: mask 0 (the left piece) keeps the left half, mask 1 the right half.
inline TVnPieceTemplate SplitTemplate(int w, int h, bool vertical, int set) {
  TVnPieceTemplate t;
  t.Width = static_cast<std::uint16_t>(w);
  t.Height = static_cast<std::uint16_t>(h);
  t.Vertical = vertical;
  t.SetIndex = static_cast<std::uint16_t>(set);
  for (int k = 0; k < 2; ++k) {
    auto& m = t.Masks[k];
    for (int r = 0; r < h; ++r) {
      if (!vertical) {
        const bool keep = k == 0 ? r >= h / 2 : r < h / 2;
        Runs(m, w, !keep);
      } else {
        Runs(m, w / 2, k != 0);
        Runs(m, w - w / 2, k == 0);
      }
    }
  }
  return t;
}

inline std::vector<std::uint8_t> LibraryBody(const std::vector<std::pair<int, int>>& sets, int extent = 20,
                                             bool withVertical = true) {
  TMemoryStream s;
  const auto& f = StreamFunc();
  f.WriteByte(static_cast<std::uint8_t>(sets.size()), s);
  for (const auto& [w, h] : sets) {
    f.WriteByte(static_cast<std::uint8_t>(w), s);
    f.WriteByte(static_cast<std::uint8_t>(h), s);
  }
  std::vector<TVnPieceTemplate> templates;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    templates.push_back(SplitTemplate(sets[i].first, extent, false, static_cast<int>(i)));
    if (withVertical) templates.push_back(SplitTemplate(extent, sets[i].second, true, static_cast<int>(i)));
  }
  f.WriteWord(static_cast<std::uint16_t>(templates.size()), s);
  for (const TVnPieceTemplate& t : templates) {
    f.WriteByte(static_cast<std::uint8_t>(t.Width), s);
    f.WriteByte(static_cast<std::uint8_t>(t.Height), s);
    for (const auto& m : t.Masks) {
      f.WriteWord(static_cast<std::uint16_t>(m.size()), s);
      s.WriteBuffer(m.data(), static_cast<std::int64_t>(m.size()));
    }
    f.WriteByte(static_cast<std::uint8_t>((t.Vertical ? 0x80 : 0) | t.SetIndex), s);
  }
  return s.Bytes();
}

inline std::vector<std::uint8_t> LibraryBlock(const std::vector<std::uint8_t>& body) {
  TMemoryStream plain(body), packed, block;
  StreamFunc().CompressStream(plain, packed);
  StreamFunc().WriteInteger(static_cast<std::int32_t>(packed.Size()), block);
  packed.SaveToStream(block);
  return block.Bytes();
}

}  // namespace tessellon::testlib
