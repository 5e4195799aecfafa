/*
 * Tests for the piece grid: which size set and grid a picture gets per difficulty band, how large
 * pictures are shrunk first, when the fitted picture is a plain copy, how pieces get templates and
 * home positions, how a piece and one template side are drawn, how broken libraries fail to load,
 * and how a reduced library keeps only the sets in use. Each test starts from a fresh collection.
 * The tests set Picture and a difficulty band, call FitPicture, and only then call BuildPieces or
 * DetailedPicture.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "LibraryFixture.h"
#include "core/Blend.h"
#include "jigsaw/uVnJigsawCreator.h"
#include "services/uVnConfig.h"

using namespace tessellon;
using namespace tessellon::testlib;

namespace {
// Seeded with a fixed value, so the same seed and size give the same opaque pixels on every run;
// the exact-copy test relies on this.
Bitmap32 Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  Bitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, 0xFF000000u | (rng() & 0xFFFFFF));
  return b;
}

// The six reference sets, each with one horizontal and one vertical 20-pixel template, so twelve
// templates load.
TVnJigsawPieceCollection Reference() {
  TVnJigsawPieceCollection c;
  c.LoadFromBody(LibraryBody(kReferenceSets));
  return c;
}
}  // namespace

// Each row gives, for one picture size and each band 0 to 5, the size set, grid size and cell
// counts. For example, 640 x 480 in band 0 takes set 0 (204 x 192): 3 x 2 cells make 612 x 384.
// The grid may be much smaller than the picture, as with 1024 x 768 in band 1 at 644 x 480.
TEST(PieceGrid, FittingTableOfTheReferenceSets) {
  struct Cell { int set, w, h, cols, rows; };
  struct Row { int pw, ph; Cell bands[6]; };
  const Row table[] = {
      {640, 480, {{0, 612, 384, 3, 2}, {1, 644, 480, 7, 5}, {2, 630, 490, 9, 7}, {3, 648, 504, 12, 9},
                  {4, 660, 484, 15, 11}, {5, 646, 494, 17, 13}}},
      {800, 600, {{0, 816, 576, 4, 3}, {1, 736, 576, 8, 6}, {2, 770, 630, 11, 9}, {2, 840, 630, 12, 9},
                  {3, 810, 616, 15, 11}, {5, 798, 608, 21, 16}}},
      {1024, 768, {{0, 1020, 768, 5, 4}, {1, 644, 480, 7, 5}, {1, 1012, 768, 11, 8}, {3, 648, 504, 12, 9},
                   {2, 1050, 770, 15, 11}, {5, 1026, 760, 27, 20}}},
  };
  TVnJigsawPieceCollection c = Reference();
  for (const Row& row : table) {
    for (int band = 0; band < 6; ++band) {
      // One collection serves every case, so only the picture size and band change between fits;
      // an earlier fit must not steer a later one.
      c.Picture.SetSize(row.pw, row.ph);
      c.SetDifficulty(band);
      c.FitPicture();
      const Cell& want = row.bands[band];
      const std::string where = std::to_string(row.pw) + "x" + std::to_string(row.ph) + " band " + std::to_string(band);
      EXPECT_EQ(c.SizeSet, want.set) << where;
      EXPECT_EQ(c.GridWidth(), want.w) << where;
      EXPECT_EQ(c.GridHeight(), want.h) << where;
      EXPECT_EQ(c.Columns(), want.cols) << where;
      EXPECT_EQ(c.Rows(), want.rows) << where;
    }
  }
}

TEST(PieceGrid, LargePicturesShrinkFirstKeepingTheirShape) {
  TVnJigsawPieceCollection c = Reference();
  c.SetDifficulty(0);
  // 1500 x 1000 shrinks to about 1024 x 683 before fitting; the 3:2 shape decides the grid.
  const auto big = c.ComputeFit(1500, 1000);
  std::uint16_t w = 1500, h = 1000;
  int steps = 0;
  while (w > 1024 || h > 768) {
    w = static_cast<std::uint16_t>(std::nearbyint(w * 0.975));
    h = static_cast<std::uint16_t>(std::nearbyint(h * 0.975));
    ++steps;
  }
  EXPECT_EQ(steps, 16);
  EXPECT_LE(w, 1024);
  EXPECT_NEAR(double(w) / h, 1.5, 0.01);
  const auto small = c.ComputeFit(w, h);
  EXPECT_EQ(big.SizeSet, small.SizeSet);
  EXPECT_EQ(big.Width, small.Width);
  EXPECT_EQ(big.Height, small.Height);
  // The big picture cannot be cut to the grid without resampling, so the fit is not exact.
  EXPECT_FALSE(big.Exact);
}

TEST(PieceGrid, ExactPictureIsCopiedNotResampled) {
  TVnJigsawPieceCollection c = Reference();
  // 612 x 384 is exactly set 0's 3 x 2 grid in band 0, so the fitted picture must equal the
  // picture pixel for pixel.
  c.Picture = Noise(612, 384, 1);
  c.SetDifficulty(0);
  c.FitPicture();
  EXPECT_EQ(c.SizeSet, 0);
  EXPECT_TRUE(c.FittedPicture == c.Picture);
  // One pixel off and the picture is stretched.
  c.Picture = Noise(613, 384, 1);
  c.FitPicture();
  EXPECT_EQ(c.GridWidth(), 612);
}

// A scaled screen's sharper picture is the fitted one at twice its size, from the same part of
// the picture: a smooth picture shrunk to fit comes back at twice the size with the same colours.
// A picture with no more detail than the fitted one gives none.
TEST(PieceGrid, DetailedPictureIsTheFittedPictureLarger) {
  TVnJigsawPieceCollection c = Reference();
  c.SetDifficulty(0);
  Bitmap32 ramp(2400, 1600);
  for (int y = 0; y < 1600; ++y)
    for (int x = 0; x < 2400; ++x) ramp.SetPixel(x, y, 0xFF000000u | ((x / 10) << 16) | ((y / 7) << 8) | 0x40);
  c.Picture = ramp;
  c.FitPicture();
  ASSERT_GE(c.SizeSet, 0);
  const int w = c.GridWidth(), h = c.GridHeight();
  const Bitmap32 detail = c.DetailedPicture(ramp, 2);
  ASSERT_EQ(detail.Width(), 2 * w);
  ASSERT_EQ(detail.Height(), 2 * h);
  // The sample skips the border, where resampling mixes in edge pixels, and allows 3 levels of
  // difference per channel.
  for (int y = 1; y < h - 1; y += 13)
    for (int x = 1; x < w - 1; x += 17) {
      const TColor32 a = c.FittedPicture.Pixel(x, y), b = detail.Pixel(2 * x, 2 * y);
      EXPECT_NEAR(int(RedComponent(a)), int(RedComponent(b)), 3) << x << "," << y;
      EXPECT_NEAR(int(GreenComponent(a)), int(GreenComponent(b)), 3) << x << "," << y;
    }
  // The drawing settings of the picture are its own again.
  EXPECT_EQ(ramp.Resampler, TResampler::rsNearest);
  // A factor of 1 asks for nothing larger, and a picture unrelated to the fitted one has nothing
  // to offer, so both give an empty bitmap.
  EXPECT_TRUE(c.DetailedPicture(ramp, 1).Empty());
  Bitmap32 unrelated(100, 100);
  EXPECT_TRUE(c.DetailedPicture(unrelated, 2).Empty());
  // An exact-fit picture has no detail beyond its fitted copy, so no sharper picture is made.
  c.Picture = Noise(612, 384, 1);
  c.FitPicture();
  EXPECT_TRUE(c.DetailedPicture(c.Picture, 2).Empty());
}

TEST(PieceGrid, SidesAndHomesOfTheGrid) {
  // The seed fixes which templates BuildPieces picks, so the run repeats.
  StandardFunc().Seed(3);
  TVnJigsawPieceCollection c = Reference();
  c.Picture = Noise(640, 480, 2);
  c.SetDifficulty(1);
  c.FitPicture();
  c.BuildPieces();
  const int C = c.Columns(), R = c.Rows(), cw = c.CellWidth(), ch = c.CellHeight();
  ASSERT_EQ(c.PieceItems.size(), std::size_t(C * R));
  for (int r = 0; r < R; ++r) {
    for (int col = 0; col < C; ++col) {
      const TVnPuzzlePieceItem& it = c.PieceItems[std::size_t(r * C + col)];
      EXPECT_EQ(it.TopTemplate >= 0, r > 0);
      EXPECT_EQ(it.BottomTemplate >= 0, r < R - 1);
      EXPECT_EQ(it.LeftTemplate >= 0, col > 0);
      EXPECT_EQ(it.RightTemplate >= 0, col < C - 1);
      if (col < C - 1) {
        EXPECT_EQ(it.RightTemplate, c.PieceItems[std::size_t(r * C + col + 1)].LeftTemplate);
      }
      if (r < R - 1) {
        EXPECT_EQ(it.BottomTemplate, c.PieceItems[std::size_t((r + 1) * C + col)].TopTemplate);
      }
      // With band 1 at 640 x 480 the cells are 92 x 96. A vertical template is 20 wide and a
      // horizontal one 20 high, so the piece in column 1, row 1 has its home at 92 - 10 = 82, 96 -
      // 10 = 86.
      const int left = it.LeftTemplate >= 0 ? c.Templates[std::size_t(it.LeftTemplate)].Width / 2 : 0;
      const int top = it.TopTemplate >= 0 ? c.Templates[std::size_t(it.TopTemplate)].Height / 2 : 0;
      EXPECT_EQ(it.HomeX, col * cw - left);
      EXPECT_EQ(it.HomeY, r * ch - top);
      if (it.TopTemplate >= 0) {
        EXPECT_FALSE(c.Templates[std::size_t(it.TopTemplate)].Vertical);
      }
      if (it.RightTemplate >= 0) {
        EXPECT_TRUE(c.Templates[std::size_t(it.RightTemplate)].Vertical);
      }
    }
  }
}

TEST(PieceGrid, OneRowAndOneColumnGrids) {
  TVnJigsawPieceCollection c = Reference();
  c.SetDifficulty(0);
  // 1020 x 192 in band 0 is five 204-pixel cells in a single row, so no piece has a top or bottom
  // template.
  c.Picture = Noise(1020, 192, 4);
  c.FitPicture();
  ASSERT_EQ(c.Rows(), 1);
  ASSERT_EQ(c.Columns(), 5);
  c.BuildPieces();
  for (const auto& it : c.PieceItems) {
    EXPECT_EQ(it.TopTemplate, -1);
    EXPECT_EQ(it.BottomTemplate, -1);
  }
  c.Picture = Noise(92, 480, 5);
  c.FitPicture();
  ASSERT_EQ(c.Columns(), 1);
  c.BuildPieces();
  for (const auto& it : c.PieceItems) {
    EXPECT_EQ(it.LeftTemplate, -1);
    EXPECT_EQ(it.RightTemplate, -1);
  }
}

TEST(PieceGrid, SinglePieceHasBevelOnFourFlatSides) {
  TVnJigsawPieceCollection c;
  c.LoadFromBody(LibraryBody({{92, 96}}));
  c.Picture.SetSize(92, 96);
  c.Picture.Clear(Color32(100, 100, 100));
  // With no band that fits, FitPicture throws. SizeSet and FittedPicture are then set by hand, so
  // RenderPiece draws one piece with no template on any side.
  c.SetDifficulty(7);  // accepts nothing: the fit must still end
  EXPECT_THROW(c.FitPicture(), ETemplateLibraryError);
  // Fit a 1 x 1 grid through a library whose only set is the picture.
  c.SizeSet = 0;
  c.FittedPicture = c.Picture;
  Bitmap32 piece;
  c.RenderPiece(c.FittedPicture, piece, -1, -1, -1, -1, 0, 0);
  ASSERT_EQ(piece.Width(), 92);
  ASSERT_EQ(piece.Height(), 96);
  // The nearly black edge line, then the bevel: 3 lines for a 92-pixel piece, lit at the top left.
  EXPECT_EQ(piece.Pixel(40, 0), 0xFF010101u);
  EXPECT_EQ(piece.Pixel(0, 40), 0xFF010101u);
  EXPECT_EQ(piece.Pixel(91, 40), 0xFF010101u);
  EXPECT_EQ(piece.Pixel(40, 95), 0xFF010101u);
  const TColor32 grey = Color32(100, 100, 100);
  EXPECT_EQ(piece.Pixel(40, 1), BlendPixel(0x86FFFFFFu, grey));
  EXPECT_EQ(piece.Pixel(40, 2), BlendPixel(0x6AFFFFFFu, grey));
  EXPECT_EQ(piece.Pixel(90, 40), BlendPixel(0x86000000u, grey));
  EXPECT_EQ(piece.Pixel(40, 40), grey);
  // Outline mode: one line in the outline colour and no bevel.
  c.OutlineMode = true;
  c.OutlineColor = 0x0000FF;  // red as a Windows colour
  c.RenderPiece(c.FittedPicture, piece, -1, -1, -1, -1, 0, 0);
  EXPECT_EQ(piece.Pixel(40, 0), Color32(255, 0, 0));
  EXPECT_EQ(piece.Pixel(40, 1), grey);
}

TEST(PieceGrid, TemplateSideKindsAndEdgeShade) {
  TVnJigsawPieceCollection c;
  c.LoadFromBody(LibraryBody({{44, 44}}));
  // One row of 6 pixels: keep, outline, fringe(200), highlight(255), shade(255), cut.
  TVnPieceTemplate t;
  t.Width = 6;
  t.Height = 2;
  t.Masks[0] = {1, 0x00, 1, 0xD0, 1, 0xD1, 200, 65, 255, 129, 255, 193,
                // second row would be below a 1-pixel image and must not be read
                0xFF};
  const TColor32 p = Color32(100, 150, 200);
  // Each of the four combinations of edge shade and outline mode redraws the same row on a freshly
  // cleared image, so no result leaks into the next.
  for (int shade : {0, 10}) {
    for (bool outline : {false, true}) {
      c.EdgeShade = static_cast<std::uint8_t>(shade);
      c.OutlineMode = outline;
      c.OutlineColor = 0x00FF00;
      Bitmap32 img(6, 1);
      img.Clear(p);
      c.DrawTemplateSide(t, img, 0, 0, 0);
      const std::string where = "shade " + std::to_string(shade) + (outline ? " outline" : "");
      EXPECT_EQ(img.Pixel(0, 0), p) << where;
      // The cut pixel ends fully transparent in every mode.
      EXPECT_EQ(img.Pixel(5, 0), 0u) << where;
      if (outline) {
        EXPECT_EQ(img.Pixel(1, 0), Color32(0, 255, 0)) << where;
        EXPECT_EQ(img.Pixel(2, 0), 0u) << where;
        EXPECT_EQ(img.Pixel(3, 0), p) << where;
        EXPECT_EQ(img.Pixel(4, 0), p) << where;
      } else if (shade == 10) {
        // The alpha table is all zero: highlight and shade change nothing, fringe is black at 32.
        EXPECT_EQ(img.Pixel(1, 0), BlendPixel(0x06000000u, p) | 0xFF000000u) << where;
        EXPECT_EQ(img.Pixel(2, 0), 0x20000000u) << where;
        EXPECT_EQ(img.Pixel(3, 0), p) << where;
        EXPECT_EQ(img.Pixel(4, 0), p) << where;
      } else {
        EXPECT_EQ(img.Pixel(1, 0), BlendPixel(0xB0000000u, p) | 0xFF000000u) << where;
        EXPECT_EQ(img.Pixel(2, 0), 0xE8000000u) << where;  // 200 | 0x20
        EXPECT_EQ(img.Pixel(3, 0), 0xFFFFFFFFu) << where;
        EXPECT_EQ(img.Pixel(4, 0), 0xFF000000u) << where;
      }
    }
  }
}

TEST(PieceGrid, BrokenLibrariesFailTheLoad) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> block;
  };
  std::vector<std::uint8_t> wrongWidth = LibraryBody({{92, 96}});
  // The template is set wider than its 92-pixel cell, so the load must reject it.
  wrongWidth[4] = 91;  // first template's width (after S, one pair, and the count)
  std::vector<std::uint8_t> cut = LibraryBody({{92, 96}});
  // Dropping the last ten bytes leaves the final template's data incomplete.
  cut.resize(cut.size() - 10);
  // The last three blocks are written by hand in LibraryBlock's shape, a 32-bit length and then
  // the packed bytes. In the last one, all bytes set read as -1 for a signed 32-bit length.
  const Case cases[] = {
      {"no vertical templates", LibraryBlock(LibraryBody({{92, 96}}, 20, false))},
      {"template wider than its cell", LibraryBlock(wrongWidth)},
      {"odd extent", LibraryBlock(LibraryBody({{92, 96}}, 21))},
      {"cut short", LibraryBlock(cut)},
      {"not zlib", {5, 0, 0, 0, 1, 2, 3, 4, 5}},
      {"length beyond the stream", {50, 0, 0, 0, 1, 2}},
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& k : cases) {
    TVnJigsawPieceCollection c;
    TMemoryStream m(k.block);
    EXPECT_THROW(c.LoadFromStream(m), ETemplateLibraryError) << k.what;
  }
  // The full reference block loads with six sets and two templates for each set.
  TVnJigsawPieceCollection ok;
  TMemoryStream m(LibraryBlock(LibraryBody(kReferenceSets)));
  ok.LoadFromStream(m);
  EXPECT_EQ(ok.Sizes.size(), 6u);
  EXPECT_EQ(ok.Templates.size(), 12u);
}

TEST(PieceGrid, ReducedLibraryKeepsOnlyTheSetsInUse) {
  TVnJigsawPieceCollection full = Reference();
  // A 612 x 384 picture uses sets 0, 1, 2, 3, 4, 5 over the bands? Check what the fit says.
  std::vector<std::int32_t> used;
  for (int band = 0; band < 6; ++band) {
    full.SetDifficulty(band);
    // The sets that 1020 x 192 uses across the six bands; a negative result means that band fits
    // nothing and adds no set.
    used.push_back(full.ComputeFit(1020, 192).SizeSet);
  }
  // The expected sizes are the distinct sets in the order they are first used. Each kept set
  // brings its two templates, and their SetIndex must point into the reduced size list.
  const std::vector<std::uint8_t> block = ReduceTemplateLibrary(full, {{1020, 192}});
  TVnJigsawPieceCollection reduced;
  TMemoryStream m(block);
  reduced.LoadFromStream(m);
  std::vector<std::pair<std::uint8_t, std::uint8_t>> expected;
  for (const std::int32_t set : used)
    if (set >= 0 && std::find(expected.begin(), expected.end(), full.Sizes[std::size_t(set)]) == expected.end())
      expected.push_back(full.Sizes[std::size_t(set)]);
  EXPECT_EQ(reduced.Sizes, expected);
  EXPECT_LT(reduced.Sizes.size(), full.Sizes.size());
  EXPECT_EQ(reduced.Templates.size(), expected.size() * 2);
  for (const TVnPieceTemplate& t : reduced.Templates) EXPECT_LT(t.SetIndex, reduced.Sizes.size());
}
