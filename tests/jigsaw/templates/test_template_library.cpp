// The generated template library: layout, mask encoding, complementary masks, lighting, tiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "TemplateSim.h"
#include "data/uVnStreamFunc.h"
#include "jigsaw/uTemplateGenerator.h"

using namespace tessellon;
using namespace tessellon::templatesim;

namespace {

struct Generated {
  TTemplateLibrary Lib;
  std::vector<Decoded> Ts;
};

const Generated& LibraryFor(std::uint32_t Seed) {
  static std::map<std::uint32_t, Generated> cache;
  auto it = cache.find(Seed);
  if (it == cache.end()) {
    Generated g;
    TTemplateGeneratorOptions o;
    o.Seed = Seed;
    g.Lib = GenerateTemplateLibrary(o);
    g.Ts = DecodeAll(g.Lib);
    it = cache.emplace(Seed, std::move(g)).first;
  }
  return it->second;
}

struct Bevel {
  int Lines, First;
};
Bevel BevelOf(int PieceWidth) {
  if (PieceWidth > 100) return {4, 112};
  if (PieceWidth >= 50) return {3, 134};
  return {2, 86};
}

// Pixel of a template in frame terms: u along the edge, v across it (v grows towards the lower /
// right piece). Views: 0 = upper / left piece, 1 = lower / right piece.
const TMaskPixel& FramePixel(const Decoded& T, int View, int U, int V) {
  const int mask = T.Vertical ? (View == 0 ? 0 : 1) : (View == 0 ? 1 : 0);
  return T.Vertical ? T.At(mask, V, U) : T.At(mask, U, V);
}
int LengthOf(const Decoded& T) { return T.Vertical ? T.Height : T.Width; }
int ExtentOf(const Decoded& T) { return T.Vertical ? T.Width : T.Height; }

}  // namespace

class TemplateLibrary : public ::testing::TestWithParam<std::uint32_t> {
protected:
  const Generated& G() const { return LibraryFor(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Seeds, TemplateLibrary, ::testing::Values(kDefaultTemplateSeed, 2u, 4000000000u));

TEST_P(TemplateLibrary, SizeSetsAndTemplateShapesObeyTheLibraryRules) {
  const TTemplateLibrary& lib = G().Lib;
  const std::vector<TTemplateSizeSet> sets{{204, 192}, {92, 96}, {70, 70}, {54, 56}, {44, 44}, {38, 38}};
  ASSERT_EQ(lib.Sizes, sets);
  std::vector<int> horizontal(sets.size()), vertical(sets.size());
  for (std::size_t i = 0; i < lib.Templates.size(); ++i) {
    SCOPED_TRACE("template " + std::to_string(i));
    const TGeneratedTemplate& t = lib.Templates[i];
    ASSERT_LT(t.SetIndex, sets.size());
    const TTemplateSizeSet s = sets[t.SetIndex];
    (t.Vertical ? vertical : horizontal)[t.SetIndex]++;
    const int along = t.Vertical ? t.Height : t.Width, across = t.Vertical ? t.Width : t.Height;
    EXPECT_EQ(along, t.Vertical ? s.Height : s.Width);
    EXPECT_EQ(across % 2, 0);
    // Each piece gets half the extent; it must stay inside the neighbouring cell.
    EXPECT_GE(across, 16);
    EXPECT_LT(across / 2, t.Vertical ? s.Width / 2 : s.Height / 2);
    for (const auto& m : t.Masks) EXPECT_LE(m.size(), 65535u);
  }
  for (std::size_t s = 0; s < sets.size(); ++s) {
    EXPECT_EQ(horizontal[s], 12) << "set " << s;
    EXPECT_EQ(vertical[s], 12) << "set " << s;
  }
}

TEST_P(TemplateLibrary, TabsHaveClassicProportionsAndAntiAliasedOutlines) {
  // As the piece drawing mask 0 sees them: a neck of at least 0.17 of the side under a head of at
  // least 0.28 and 1.35 times the neck, deep enough not to pass for a flat side even with the
  // smallest cells, and the cut drawn with its coverage nearly everywhere it is curved.
  const Generated& g = G();
  std::map<int, std::pair<int, int>> perSet;  // boundary and partly covered pixels
  for (std::size_t i = 0; i < g.Lib.Templates.size(); ++i) {
    const TGeneratedTemplate& t = g.Lib.Templates[i];
    const template_check::TTemplateShape m = template_check::MeasureTemplate(t);
    SCOPED_TRACE(testing::Message() << "template " << i << " of set " << int(t.SetIndex)
                                    << ": neck " << m.Neck << " head " << m.Head << " depth " << m.Depth
                                    << " partial share " << m.PartialShare());
    EXPECT_GE(m.Neck, 0.17);
    EXPECT_GE(m.Head, 0.28);
    EXPECT_GE(m.Head, 1.35 * m.Neck);
    EXPECT_GT(m.HeadRow, m.NeckRow);
    EXPECT_GE(m.Depth * 4, m.Side);
    EXPECT_GE(m.PartialShare(), 0.75);
    auto& [boundary, partial] = perSet[t.SetIndex];
    boundary += m.BoundaryPixels;
    partial += m.PartialPixels;
  }
  for (const auto& [set, counts] : perSet) EXPECT_GE(counts.second, counts.first * 95 / 100) << "set " << set;
}

TEST_P(TemplateLibrary, TabsOfOneSetDifferInSizePositionLeanAndRoundness) {
  // Neighbouring pieces are told apart by shape: within each set and orientation the heads, the
  // necks' places along the side, the leans and the heads' depths spread over a visible range.
  const Generated& g = G();
  struct Range {
    double Lo = 1e9, Hi = -1e9;
    void Add(double V) { Lo = std::min(Lo, V), Hi = std::max(Hi, V); }
    double Span() const { return Hi - Lo; }
  };
  std::map<std::pair<int, bool>, std::array<Range, 4>> spread;
  for (const TGeneratedTemplate& t : g.Lib.Templates) {
    const template_check::TTemplateShape m = template_check::MeasureTemplate(t);
    auto& r = spread[{t.SetIndex, t.Vertical}];
    r[0].Add(m.Head * m.Side);
    r[1].Add(m.NeckAt * m.Side);
    r[2].Add((m.HeadAt - m.NeckAt) * m.Side);
    r[3].Add(m.Depth - m.HeadRow);  // rows of the head beyond its widest row
  }
  for (const auto& [key, r] : spread) {
    SCOPED_TRACE(testing::Message() << "set " << key.first << (key.second ? " vertical" : " horizontal"));
    const double side = key.second ? g.Lib.Sizes[key.first].Height : g.Lib.Sizes[key.first].Width;
    EXPECT_GE(r[0].Span(), std::max(2.0, 0.025 * side)) << "head widths";
    // The smallest cells leave little room: heads of the two orientations must keep apart at the
    // cell corners.
    EXPECT_GE(r[1].Span(), std::max(1.0, 0.03 * side)) << "neck positions";
    EXPECT_GE(r[2].Span(), std::max(1.0, 0.02 * side)) << "leans";
    EXPECT_GE(r[3].Span(), std::max(1.0, 0.02 * side)) << "head heights";
  }
}

TEST_P(TemplateLibrary, MasksDecodeRowByRowWithValidCodes) {
  // DecodeMask rejects runs crossing a row end, empty runs, unknown kinds and leftover bytes;
  // on top of that, encoding the decoded pixels again must give the same bytes (no odd splits).
  for (const TGeneratedTemplate& t : G().Lib.Templates)
    for (const auto& m : t.Masks) {
      std::vector<TMaskPixel> px;
      ASSERT_NO_THROW(px = template_check::DecodeMask(m, t.Width, t.Height));
      EXPECT_EQ(EncodeTemplateMask(px, t.Width, t.Height), m);
      for (const TMaskPixel& p : px)
        if (p.Kind == TMaskKind::Fringe) {
          // A rim covers less than half its pixel (else the piece would own it), and its byte
          // already has the bit 0x20 that the renderer sets, so it is drawn with its own coverage.
          EXPECT_LE(p.Alpha, 128);
          EXPECT_EQ(p.Alpha & 0x20, 0x20) << int(p.Alpha);
        } else if (p.Kind == TMaskKind::Highlight || p.Kind == TMaskKind::Shade) {
          EXPECT_GE(p.Alpha, 1);
          EXPECT_LE(p.Alpha, 134);
        }
    }
}

TEST_P(TemplateLibrary, TheTwoMasksSplitTheAreaExactly) {
  for (std::size_t i = 0; i < G().Ts.size(); ++i) {
    const Decoded& t = G().Ts[i];
    SCOPED_TRACE("template " + std::to_string(i));
    int rims = 0;
    for (int y = 0; y < t.Height; ++y)
      for (int x = 0; x < t.Width; ++x) {
        const TMaskKind a = t.At(0, x, y).Kind, b = t.At(1, x, y).Kind;
        ASSERT_NE(Opaque(a), Opaque(b)) << "pixel " << x << "," << y;
        // A rim lies only where the other piece is opaque; both cut would be a hole.
        if (a == TMaskKind::Fringe || b == TMaskKind::Fringe) ++rims;
      }
    EXPECT_GT(rims, 0) << "curved cuts are anti-aliased";
  }
}

TEST_P(TemplateLibrary, MaskZeroIsTheLowerOrLeftPieceAsTheRendererUsesThem) {
  // Top side (mask 0) of the lower piece owns the bottom rows; the right side (mask 0) of the left
  // piece owns the left columns. The far rows / columns carry no knob and no rim.
  for (const Decoded& t : G().Ts) {
    for (int i = 0; i < (t.Vertical ? t.Height : t.Width); ++i) {
      const int last = (t.Vertical ? t.Width : t.Height) - 1;
      if (!t.Vertical) {
        EXPECT_EQ(t.At(0, i, last).Kind, TMaskKind::Keep);
        EXPECT_EQ(t.At(0, i, 0).Kind, TMaskKind::Cut);
        EXPECT_EQ(t.At(1, i, 0).Kind, TMaskKind::Keep);
        EXPECT_EQ(t.At(1, i, last).Kind, TMaskKind::Cut);
      } else {
        EXPECT_EQ(t.At(0, 0, i).Kind, TMaskKind::Keep);
        EXPECT_EQ(t.At(0, last, i).Kind, TMaskKind::Cut);
        EXPECT_EQ(t.At(1, last, i).Kind, TMaskKind::Keep);
        EXPECT_EQ(t.At(1, 0, i).Kind, TMaskKind::Cut);
      }
    }
  }
}

TEST_P(TemplateLibrary, StraightEndsMatchTheFlatSideBevel) {
  // At both ends of the edge the cut is the straight line between the two cells: the piece's
  // first row / column is the outline, then the bevel lines with the flat bevel's alphas, lit on
  // the lower / right piece's top / left side and shaded on the upper / left piece's other side.
  for (const Decoded& t : G().Ts) {
    const Bevel bevel = BevelOf(G().Lib.Sizes[t.Set].Width);
    const int e = ExtentOf(t) / 2;
    for (int u : {0, LengthOf(t) - 1}) {
      for (int v = 0; v < ExtentOf(t); ++v) {
        // Distance from the edge line inside the piece of each view.
        for (int view = 0; view < 2; ++view) {
          const int inside = view == 1 ? v - e : e - 1 - v;
          const TMaskPixel& p = FramePixel(t, view, u, v);
          TMaskPixel want{TMaskKind::Keep, 0};
          if (inside < 0) want = {TMaskKind::Cut, 0};
          else if (inside == 0) want = {TMaskKind::Outline, 0};
          else if (inside <= bevel.Lines)
            want = {view == 1 ? TMaskKind::Highlight : TMaskKind::Shade,
                    static_cast<std::uint8_t>(bevel.First - 28 * (inside - 1))};
          ASSERT_EQ(p, want) << (t.Vertical ? "vertical" : "horizontal") << " u=" << u << " v=" << v
                             << " view=" << view;
        }
      }
    }
  }
}

TEST_P(TemplateLibrary, CurvedEdgesAreLitFromTheTopLeft) {
  // For every strongly lit or shaded pixel, the nearest pixel the piece does not own lies towards
  // the light (up / left) for a highlight and away from it for a shade. Pixel quantisation near
  // turning points allows a few exceptions.
  int agree = 0, total = 0;
  for (const Decoded& t : G().Ts) {
    const Bevel bevel = BevelOf(G().Lib.Sizes[t.Set].Width);
    for (int m = 0; m < 2; ++m)
      for (int y = 0; y < t.Height; ++y)
        for (int x = 0; x < t.Width; ++x) {
          const TMaskPixel& p = t.At(m, x, y);
          if ((p.Kind != TMaskKind::Highlight && p.Kind != TMaskKind::Shade) || p.Alpha * 10 < bevel.First * 6) continue;
          int best = 1 << 30, bx = 0, by = 0;
          const int r = bevel.Lines + 2;
          for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
              const int qx = x + dx, qy = y + dy;
              if (qx < 0 || qy < 0 || qx >= t.Width || qy >= t.Height) continue;
              if (Opaque(t.At(m, qx, qy).Kind)) continue;
              if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                bx = dx;
                by = dy;
              }
            }
          if (best == 1 << 30) continue;
          ++total;
          const bool towardsLight = bx + by < 0;
          if (towardsLight == (p.Kind == TMaskKind::Highlight)) ++agree;
        }
  }
  ASSERT_GT(total, 1000);
  EXPECT_GE(agree, total * 98 / 100) << agree << " of " << total;
}

TEST_P(TemplateLibrary, EachTemplateIsOneTabAndKnobsPointBothWays) {
  // A knob is where one piece's opaque pixels cross the edge line into the other's half.
  const Generated& g = G();
  std::map<std::pair<int, bool>, std::set<int>> directions;  // (set, vertical) -> knob owners
  std::map<std::pair<int, bool>, std::vector<const TGeneratedTemplate*>> distinct;
  for (std::size_t i = 0; i < g.Ts.size(); ++i) {
    const Decoded& t = g.Ts[i];
    SCOPED_TRACE("template " + std::to_string(i));
    const int e = ExtentOf(t) / 2;
    int depth[2] = {0, 0};  // how far each view's piece reaches past the edge line
    for (int u = 0; u < LengthOf(t); ++u)
      for (int v = 0; v < ExtentOf(t); ++v) {
        if (Opaque(FramePixel(t, 0, u, v).Kind) && v >= e) depth[0] = std::max(depth[0], v - e + 1);
        if (Opaque(FramePixel(t, 1, u, v).Kind) && v < e) depth[1] = std::max(depth[1], e - v);
      }
    // One real knob (at least a fifth of the cell), and at most a shallow shoulder on the other side.
    const TTemplateSizeSet s = g.Lib.Sizes[t.Set];
    const int cell = std::min(s.Width, s.Height);
    const int owner = depth[0] > depth[1] ? 0 : 1;
    EXPECT_GE(depth[owner] * 5, cell);
    EXPECT_LE(depth[1 - owner] * 20, cell);
    directions[{t.Set, t.Vertical}].insert(owner);
    auto& seen = distinct[std::make_pair(t.Set, t.Vertical)];
    for (const TGeneratedTemplate* other : seen) EXPECT_NE(other->Masks[0], g.Lib.Templates[i].Masks[0]) << "duplicate template";
    seen.push_back(&g.Lib.Templates[i]);
  }
  for (const auto& [key, owners] : directions)
    EXPECT_EQ(owners.size(), 2u) << "set " << key.first << (key.second ? " vertical" : " horizontal");
}

TEST_P(TemplateLibrary, EveryPairOfTemplatesTilesAtACellCorner) {
  // A 2 x 2 grid with one horizontal template h on both horizontal edges and one vertical template
  // v on both vertical edges: the four pieces meet h and v at each of their four corner kinds.
  const Generated& g = G();
  for (std::size_t s = 0; s < g.Lib.Sizes.size(); ++s) {
    std::vector<int> hs, vs;
    for (std::size_t i = 0; i < g.Ts.size(); ++i)
      if (g.Ts[i].Set == static_cast<int>(s)) (g.Ts[i].Vertical ? vs : hs).push_back(static_cast<int>(i));
    for (int h : hs)
      for (int v : vs) {
        const std::string fault =
            CheckTiling(g.Ts, g.Lib.Sizes[s].Width, g.Lib.Sizes[s].Height, 2, 2, {{h, h}}, {{v}, {v}});
        ASSERT_EQ(fault, "") << "set " << s << " templates " << h << ", " << v;
      }
  }
}

TEST_P(TemplateLibrary, LargerGridsTileWithMixedTemplates) {
  // Inner pieces draw all four sides; every template appears on some inner edge.
  const Generated& g = G();
  for (std::size_t s = 0; s < g.Lib.Sizes.size(); ++s) {
    std::vector<int> hs, vs;
    for (std::size_t i = 0; i < g.Ts.size(); ++i)
      if (g.Ts[i].Set == static_cast<int>(s)) (g.Ts[i].Vertical ? vs : hs).push_back(static_cast<int>(i));
    const int rows = 3, cols = 4;
    for (std::size_t k = 0; k < std::max(hs.size(), vs.size()); ++k) {
      std::vector<std::vector<int>> hgrid(rows - 1, std::vector<int>(cols)), vgrid(rows, std::vector<int>(cols - 1));
      int n = 0;
      for (auto& row : hgrid)
        for (int& t : row) t = hs[(k + n++) % hs.size()];
      n = 0;
      for (auto& row : vgrid)
        for (int& t : row) t = vs[(k + 3 * n++) % vs.size()];
      ASSERT_EQ(CheckTiling(g.Ts, g.Lib.Sizes[s].Width, g.Lib.Sizes[s].Height, rows, cols, hgrid, vgrid), "")
          << "set " << s << " round " << k;
    }
  }
}

TEST_P(TemplateLibrary, BlockIsALengthPrefixedZlibBodyThatReadsBack) {
  const std::vector<std::uint8_t> block = TemplateLibraryBlock(G().Lib);
  ASSERT_GT(block.size(), 6u);
  TMemoryStream in(block);
  EXPECT_EQ(StreamFunc().ReadInteger(in), static_cast<std::int32_t>(block.size() - 4));
  EXPECT_EQ(block[4], 0x78) << "zlib header";
  EXPECT_EQ(template_check::ReadLibraryBlock(block), G().Lib);
  if (GetParam() == kDefaultTemplateSeed) {
    EXPECT_EQ(TemplateLibraryBlock(), block);
  }
}

TEST(TemplateGenerator, SameSeedSameLibraryOtherSeedOtherLibrary) {
  TTemplateGeneratorOptions a, b;
  a.Seed = b.Seed = 77;
  const TTemplateLibrary first = GenerateTemplateLibrary(a);
  EXPECT_EQ(GenerateTemplateLibrary(b), first);
  EXPECT_EQ(TemplateLibraryBlock(77), TemplateLibraryBlock(first));
  b.Seed = 78;
  const TTemplateLibrary other = GenerateTemplateLibrary(b);
  ASSERT_EQ(other.Templates.size(), first.Templates.size());
  // Not one template left unchanged by the seed.
  for (std::size_t i = 0; i < first.Templates.size(); ++i) EXPECT_NE(other.Templates[i], first.Templates[i]) << i;
}

TEST(TemplateGenerator, TemplateCountFollowsTheOption) {
  TTemplateGeneratorOptions o;
  o.TemplatesPerOrientation = 8;
  const TTemplateLibrary lib = GenerateTemplateLibrary(o);
  EXPECT_EQ(lib.Templates.size(), 6u * 2 * 8);
  o.TemplatesPerOrientation = 0;
  EXPECT_THROW(GenerateTemplateLibrary(o), EVnError);
}
