// Big games: which big choices a picture allows, and the grid of about N pieces cut from the
// picture at its own size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "LibraryFixture.h"
#include "jigsaw/uVnDifficulty.h"
#include "jigsaw/uVnJigsawCreator.h"

using namespace tessellon;
using namespace tessellon::testlib;

namespace {

TVnJigsawPieceCollection Reference() {
  TVnJigsawPieceCollection c;
  c.LoadFromBody(LibraryBody(kReferenceSets));
  return c;
}

Bitmap32 Ramp(int W, int H) {
  Bitmap32 b(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      b.ScanLine(y)[x] = 0xFF000000u | (static_cast<TColor32>(x & 0xFF) << 16) | (static_cast<TColor32>(y & 0xFF) << 8) |
                         static_cast<TColor32>((x * 7 + y * 3) & 0xFF);
  return b;
}

std::vector<std::int32_t> PiecesOf(const std::vector<int>& Choices) {
  std::vector<std::int32_t> out;
  for (const int i : Choices) out.push_back(kBigChoices[static_cast<std::size_t>(i)].Pieces);
  return out;
}

}  // namespace

TEST(BigChoices, WhatAPictureAllows) {
  const TVnJigsawPieceCollection lib = Reference();
  struct Case {
    int W, H;
    std::vector<std::int32_t> Allowed;
  };
  // The smallest cells are 38 x 38: 30 x 30 of them (1140 x 1140) are the fewest pieces "about
  // 1,000" takes, at the picture's own size.
  const Case cases[] = {
      {800, 600, {}},
      {1139, 1140, {}},          // just too small: 29 x 30 cells
      {1140, 1140, {1000}},      // exactly enough
      {1920, 1080, {1000}},
      {3840, 2400, {1000, 2000, 5000}},
      {6000, 4000, {1000, 2000, 5000, 10000}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    EXPECT_EQ(PiecesOf(BigChoicesFor(lib, c.W, c.H)), c.Allowed);
  }
  // A library without cells allows nothing.
  EXPECT_TRUE(BigChoicesFor(TVnJigsawPieceCollection(), 6000, 4000).empty());
}

TEST(BigFit, AboutTheTargetNeverLargerThanThePicture) {
  const TVnJigsawPieceCollection lib = Reference();
  struct Case {
    int W, H, Target;
  };
  const Case cases[] = {{1140, 1140, 1000}, {1920, 1080, 1000}, {3840, 2400, 1000}, {3840, 2400, 2000},
                        {3840, 2400, 5000}, {6000, 4000, 10000}, {6000, 4000, 1000}, {4000, 6000, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " " + std::to_string(c.Target));
    const auto fit = lib.ComputeBigFit(c.W, c.H, c.Target);
    ASSERT_GE(fit.SizeSet, 0);
    const auto [pw, ph] = lib.Sizes[static_cast<std::size_t>(fit.SizeSet)];
    ASSERT_EQ(fit.Width % pw, 0);
    ASSERT_EQ(fit.Height % ph, 0);
    const int n = (fit.Width / pw) * (fit.Height / ph);
    EXPECT_LE(std::abs(n - c.Target), c.Target * kBigFitTolerance);
    EXPECT_LE(fit.Width, c.W);
    EXPECT_LE(fit.Height, c.H);
    // The picture's shape is kept: what is cut away is a small part of it.
    const TRect src = BigFitSource(c.W, c.H, fit.Width, fit.Height);
    EXPECT_GE(src.Left, 0);
    EXPECT_GE(src.Top, 0);
    EXPECT_LE(src.Right, c.W);
    EXPECT_LE(src.Bottom, c.H);
    EXPECT_GE(double(src.Right - src.Left) * (src.Bottom - src.Top), (1.0 - kBigFitMaxCrop) * c.W * c.H * 0.999);
    EXPECT_GE(src.Right - src.Left, fit.Width);
    EXPECT_GE(src.Bottom - src.Top, fit.Height);
    // Deterministic.
    const auto again = lib.ComputeBigFit(c.W, c.H, c.Target);
    EXPECT_EQ(again.SizeSet, fit.SizeSet);
    EXPECT_EQ(again.Width, fit.Width);
    EXPECT_EQ(again.Height, fit.Height);
  }
  // Nothing fits: too small, no target, an empty picture.
  EXPECT_LT(lib.ComputeBigFit(1000, 1000, 1000).SizeSet, 0);
  EXPECT_LT(lib.ComputeBigFit(6000, 4000, 0).SizeSet, 0);
  EXPECT_LT(lib.ComputeBigFit(0, 4000, 1000).SizeSet, 0);
  // A grid that would need a larger picture is refused.
  EXPECT_LT(lib.GridFit(1140, 1140, 5, 31, 30).SizeSet, 0);
  EXPECT_EQ(lib.GridFit(1140, 1140, 5, 30, 30).Exact, true);
}

TEST(BigFit, PiecesTileTheFittedPictureExactly) {
  struct Case {
    int W, H, Target;
  };
  // At the picture's own size (a crop of whole pixels) and scaled down.
  for (const Case& c : {Case{1160, 1150, 1000}, Case{2200, 1500, 1000}}) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    TVnJigsawPieceCollection pc = Reference();
    pc.Picture = Ramp(c.W, c.H);
    pc.TargetPieces = c.Target;
    pc.FitPicture();
    const int gw = pc.GridWidth(), gh = pc.GridHeight();
    ASSERT_GT(gw, 0);
    const int n = pc.Columns() * pc.Rows();
    EXPECT_LE(std::abs(n - c.Target), c.Target * kBigFitTolerance);
    EXPECT_LE(gw, c.W);
    EXPECT_LE(gh, c.H);
    const TRect src = BigFitSource(c.W, c.H, gw, gh);
    if (src.Right - src.Left == gw && src.Bottom - src.Top == gh) {
      // Cut, not resampled: the fitted picture is the picture's own pixels.
      for (int y = 0; y < gh; y += 37)
        for (int x = 0; x < gw; x += 41) ASSERT_EQ(pc.FittedPicture.Pixel(x, y), pc.Picture.Pixel(src.Left + x, src.Top + y));
    }
    pc.BuildPieces(true);
    ASSERT_EQ(pc.PieceItems.size(), static_cast<std::size_t>(n));
    // The cells (a piece's image less the halves of its knobs) cover the fitted picture once each,
    // every pixel of it is shown by a piece, and no piece reaches outside it.
    const int cw = pc.CellWidth(), ch = pc.CellHeight();
    ASSERT_EQ(cw * pc.Columns(), gw);
    ASSERT_EQ(ch * pc.Rows(), gh);
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(gw) * gh, 0), shown(cells.size(), 0);
    auto half = [&](int T, bool Height) {
      return T < 0 ? 0 : (Height ? pc.Templates[static_cast<std::size_t>(T)].Height : pc.Templates[static_cast<std::size_t>(T)].Width) / 2;
    };
    for (const TVnPuzzlePieceItem& item : pc.PieceItems) {
      const int l = half(item.LeftTemplate, false), t = half(item.TopTemplate, true);
      ASSERT_EQ(item.Image.Width(), cw + l + half(item.RightTemplate, false));
      ASSERT_EQ(item.Image.Height(), ch + t + half(item.BottomTemplate, true));
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
          const int px = item.HomeX + l + x, py = item.HomeY + t + y;
          ASSERT_TRUE(px >= 0 && px < gw && py >= 0 && py < gh) << px << "," << py;
          ++cells[static_cast<std::size_t>(py) * gw + px];
        }
      for (int y = 0; y < item.Image.Height(); ++y)
        for (int x = 0; x < item.Image.Width(); ++x) {
          if ((item.Image.Pixel(x, y) >> 24) == 0) continue;
          const int px = item.HomeX + x, py = item.HomeY + y;
          ASSERT_TRUE(px >= 0 && px < gw && py >= 0 && py < gh) << px << "," << py;
          shown[static_cast<std::size_t>(py) * gw + px] = 1;
        }
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
      ASSERT_EQ(cells[i], 1) << i % gw << "," << i / gw;
      ASSERT_EQ(shown[i], 1) << i % gw << "," << i / gw;
    }
  }
}

TEST(BigFit, TooSmallAPictureIsAClearError) {
  TVnJigsawPieceCollection pc = Reference();
  pc.Picture = Ramp(900, 700);
  pc.TargetPieces = 5000;
  try {
    pc.FitPicture();
    FAIL() << "no error";
  } catch (const ETemplateLibraryError& e) {
    EXPECT_NE(std::string(e.what()).find("too small for about 5000 pieces"), std::string::npos) << e.what();
  }
  EXPECT_EQ(pc.SizeSet, -1);
  // The same picture in a band is fitted as always.
  pc.TargetPieces = 0;
  pc.SetDifficulty(5);
  pc.FitPicture();
  EXPECT_GE(pc.SizeSet, 0);
}
