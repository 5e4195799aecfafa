// Every piece of a real layout, put back at its home, must give the fitted picture again: no gap
// anywhere, and away from the cuts the exact pixels of the picture.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "SpriteFixture.h"
#include "services/uVnConfig.h"

using namespace tessellon;
using namespace tessellon::spritetest;

namespace {

constexpr int kMargin = 8;

// Pixels of the fitted picture that lie on a cut or on shading of any inner edge, read from the
// masks themselves (not from the rendered pieces), grown by kMargin in every direction.
std::vector<std::uint8_t> NearCuts(const TVnJigsawPieceCollection& c) {
  const int W = c.GridWidth(), H = c.GridHeight();
  const int C = c.Columns(), R = c.Rows();
  const int cw = c.CellWidth(), ch = c.CellHeight();
  std::vector<std::uint8_t> mark(static_cast<std::size_t>(W) * H, 0);
  std::map<int, std::array<std::vector<TMaskPixel>, 2>> decoded;

  auto place = [&](int t, int ox, int oy) {
    const TVnPieceTemplate& tpl = c.Templates[static_cast<std::size_t>(t)];
    auto& masks = decoded[t];
    const int tw = tpl.Width, th = tpl.Height;
    for (int m = 0; m < 2; ++m) {
      if (masks[m].empty()) masks[m] = template_check::DecodeMask(tpl.Masks[m], tw, th);
      const auto& px = masks[m];
      auto keep = [&](int x, int y) { return px[static_cast<std::size_t>(y) * tw + x].Kind == TMaskKind::Keep; };
      for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
          const TMaskKind kind = px[static_cast<std::size_t>(y) * tw + x].Kind;
          bool edge = kind != TMaskKind::Keep && kind != TMaskKind::Cut;
          const bool k = keep(x, y);
          if (x > 0 && keep(x - 1, y) != k) edge = true;
          if (x + 1 < tw && keep(x + 1, y) != k) edge = true;
          if (y > 0 && keep(x, y - 1) != k) edge = true;
          if (y + 1 < th && keep(x, y + 1) != k) edge = true;
          const int fx = ox + x, fy = oy + y;
          if (edge && fx >= 0 && fy >= 0 && fx < W && fy < H) mark[static_cast<std::size_t>(fy) * W + fx] = 1;
        }
      }
    }
  };
  for (int r = 0; r < R; ++r) {
    for (int col = 0; col < C; ++col) {
      const TVnPuzzlePieceItem& item = c.PieceItems[static_cast<std::size_t>(r) * C + col];
      // Each inner edge once: the top side of the lower piece, the left side of the right piece.
      if (item.TopTemplate >= 0) place(item.TopTemplate, col * cw, r * ch - c.Templates[item.TopTemplate].Height / 2);
      if (item.LeftTemplate >= 0) place(item.LeftTemplate, col * cw - c.Templates[item.LeftTemplate].Width / 2, r * ch);
    }
  }
  // Grow by kMargin: rows, then columns.
  std::vector<std::uint8_t> rows(mark.size(), 0), grown(mark.size(), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (mark[static_cast<std::size_t>(y) * W + x])
        for (int d = std::max(0, x - kMargin); d <= std::min(W - 1, x + kMargin); ++d) rows[static_cast<std::size_t>(y) * W + d] = 1;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (rows[static_cast<std::size_t>(y) * W + x])
        for (int d = std::max(0, y - kMargin); d <= std::min(H - 1, y + kMargin); ++d) grown[static_cast<std::size_t>(d) * W + x] = 1;
  return grown;
}

struct PictureCase {
  const char* name;
  int w, h;
  unsigned seed;
};

class PieceAssembly : public testing::TestWithParam<PictureCase> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Pictures, PieceAssembly,
                         testing::Values(PictureCase{"landscape", 640, 480, 1}, PictureCase{"largest", 1024, 768, 2},
                                         PictureCase{"shrinks_first", 1500, 1000, 3},
                                         PictureCase{"tall", 333, 517, 4}, PictureCase{"grows", 90, 60, 5}),
                         [](const testing::TestParamInfo<PictureCase>& Info) { return std::string(Info.param.name); });

TEST_P(PieceAssembly, PiecesGiveBackTheFittedPictureInEveryBand) {
  const PictureCase& pc = GetParam();
  const Bitmap32 picture = Noise(pc.w, pc.h, pc.seed);
  for (int band = 0; band <= 5; ++band) {
    SCOPED_TRACE(testing::Message() << pc.name << " band " << band);
    StandardFunc().Seed(pc.seed * 10 + static_cast<unsigned>(band));
    TJigsawSpriteCreator creator(picture);
    creator.LoadLibrary(LibraryBlock());
    creator.Difficulty = band;
    creator.NoRotation = true;  // the home view needs rotation 0 only
    creator.BlendOntoCleared = true;
    creator.Execute();
    const TVnJigsawPieceCollection& c = creator.Collection();
    const int W = c.GridWidth(), H = c.GridHeight();
    ASSERT_GT(W, 0);
    const Bitmap32 assembled = Assemble(creator.Pieces(), W, H);
    const Bitmap32& fitted = c.FittedPicture;
    const std::vector<std::uint8_t> nearCut = NearCuts(c);

    int holes = 0, wrong = 0, checked = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const TColor32 p = assembled.Pixel(x, y);
        if ((p >> 24) == 0 && holes++ < 3) ADD_FAILURE() << "transparent at " << x << "," << y;
        const bool inner = x > kMargin && y > kMargin && x < W - 1 - kMargin && y < H - 1 - kMargin;
        if (!inner || nearCut[static_cast<std::size_t>(y) * W + x]) continue;
        ++checked;
        if (p != fitted.Pixel(x, y) && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << p << " not " << fitted.Pixel(x, y);
      }
    }
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(wrong, 0);
    // The check must cover a fair share of the picture, or it proves little (with the smallest
    // cells only about 2.5% of the pixels lie farther than kMargin from every cut).
    EXPECT_GT(checked, W * H / 60);
  }
}

TEST(PieceSpritesOfALayout, TurnedSpritesOfRealPiecesAreExactQuarterTurns) {
  StandardFunc().Seed(77);
  TJigsawSpriteCreator creator(Noise(800, 600, 6));
  creator.LoadLibrary(LibraryBlock());
  creator.Difficulty = 3;
  creator.Execute();
  for (const auto& row : creator.Pieces()) {
    for (const auto& p : row) {
      const Bitmap32 upright = UnpackSprite(*p, 0);
      ASSERT_EQ(upright.Width(), p->Width);
      ASSERT_EQ(upright.Height(), p->Height);
      const Bitmap32 turned = UnpackSprite(*p, 1);
      EXPECT_EQ(turned.Width(), p->Height);
      EXPECT_EQ(turned.Height(), p->Width);
      EXPECT_TRUE(turned == upright.Rotated90());
      EXPECT_TRUE(UnpackSprite(*p, 2) == upright.Rotated180());
      EXPECT_TRUE(UnpackSprite(*p, 3) == upright.Rotated270());
    }
  }
}
