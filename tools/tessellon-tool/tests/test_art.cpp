// Our own pictures, sounds and tune: in-process through the API, and through the built tool for
// the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "PictureArt.h"
#include "SoundSynth.h"
#include "core/ImageCodecs.h"
#include "support/Bytes.h"
#include "support/TempDir.h"

using namespace tessellon;
using namespace tessellon::tool;
using tessellon::tool::art::Lettering;
namespace fs = std::filesystem;

namespace {

using testsupport::TTempDir;
using testsupport::ReadBytes;
using testsupport::ReadText;

// Exit status and captured standard output and error of one run of the built tool.
struct RunResult {
  int Status;
  std::string Out, Err;
};

// Runs the tool through the shell, with its path and the two capture files in single quotes and
// both streams redirected into files in Dir, then reads them back. Args are pasted in as they are,
// so callers quote their own paths. The status is -1 when the process did not exit normally, for
// example when it was killed by a signal.
RunResult RunTool(const TTempDir& Dir, const std::string& Args) {
  const std::string out = Dir / "stdout.txt", err = Dir / "stderr.txt";
  const std::string cmd = std::string("'") + TESSELLON_TOOL + "' " + Args + " >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(out), ReadText(err)};
}

// Weighted brightness with the 0.299, 0.587 and 0.114 weights; white gives 255 and pure green (0,
// 255, 0) gives about 149.7.
double Luma(TColor32 C) { return 0.299 * RedComponent(C) + 0.587 * GreenComponent(C) + 0.114 * BlueComponent(C); }

// The three measures the picture tests hold their thresholds against, each taken over the 64
// blocks that Blocks cuts out.
struct BlockStats {
  double MinSpread;      // the smallest standard deviation of luma within one block
  double MeanSpread;     // how far block mean colours lie from the picture's (root mean square)
  double MinColourSpan;  // smallest range of any colour channel over a block, summed over channels
};

// Splits the picture into an 8 x 8 grid of blocks.
BlockStats Blocks(const Bitmap32& B) {
  // Both minimums start far above any real value, so the first block sets them; MeanSpread is
  // filled in after all blocks are seen.
  BlockStats s{1e9, 0, 1e9};
  std::vector<std::array<double, 3>> means;
  for (int by = 0; by < 8; ++by)
    for (int bx = 0; bx < 8; ++bx) {
      // Block edges come from integer division, so the blocks cover the picture exactly and differ
      // in size by at most one pixel; a width of 161 gives edges 0, 20, 40, 60, 80, 100, 120, 140
      // and 161, so the last block is 21 wide.
      const int x0 = B.Width() * bx / 8, x1 = B.Width() * (bx + 1) / 8;
      const int y0 = B.Height() * by / 8, y1 = B.Height() * (by + 1) / 8;
      double sum = 0, sum2 = 0, rgb[3] = {0, 0, 0};
      int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const TColor32 c = B.Pixel(x, y);
          const double l = Luma(c);
          sum += l;
          sum2 += l * l;
          const int ch[3] = {RedComponent(c), GreenComponent(c), BlueComponent(c)};
          for (int k = 0; k < 3; ++k) {
            rgb[k] += ch[k];
            lo[k] = std::min(lo[k], ch[k]);
            hi[k] = std::max(hi[k], ch[k]);
          }
        }
      const double n = double(x1 - x0) * (y1 - y0);
      const double mean = sum / n;
      // Population standard deviation as the square root of E[l²] minus mean²; clamping at zero
      // keeps a tiny negative from rounding out of sqrt, which would give NaN.
      s.MinSpread = std::min(s.MinSpread, std::sqrt(std::max(0.0, sum2 / n - mean * mean)));
      // Per-channel ranges are added: a block with red 100..110, green 50..52 and blue fixed
      // scores 10 + 2 + 0 = 12.
      s.MinColourSpan = std::min(s.MinColourSpan, double(hi[0] - lo[0] + hi[1] - lo[1] + hi[2] - lo[2]));
      means.push_back({rgb[0] / n, rgb[1] / n, rgb[2] / n});
    }
  // The centre is the average of the 64 block means; MeanSpread is the root mean square distance
  // of each block mean from it in RGB space.
  double centre[3] = {0, 0, 0};
  for (const auto& v : means)
    for (int k = 0; k < 3; ++k) centre[k] += v[k] / means.size();
  double d2 = 0;
  for (const auto& v : means)
    for (int k = 0; k < 3; ++k) d2 += (v[k] - centre[k]) * (v[k] - centre[k]);
  s.MeanSpread = std::sqrt(d2 / means.size());
  return s;
}

}  // namespace

// PictureKinds must be the puzzle kinds followed by the window kinds, in that order; the --list
// test below compares the tool's output against this same order.
TEST(PictureArt, KindsAreTheAdvertisedOnes) {
  EXPECT_EQ(PuzzleKinds(), (std::vector<std::string>{"sunset-lake", "balloons", "stained-glass", "mandala", "fractal",
                                                      "quilt", "linen"}));
  EXPECT_EQ(WindowKinds(), (std::vector<std::string>{"skin", "button", "banner", "brass", "walnut", "lettering"}));
  std::vector<std::string> all = PuzzleKinds();
  for (const auto& k : WindowKinds()) all.push_back(k);
  EXPECT_EQ(PictureKinds(), all);
}

// Each puzzle kind must repeat exactly for the same seed, change for another seed, and be fully
// opaque; the odd 161x97 size gives blocks of unequal size.
TEST(PictureArt, EveryKindIsDeterministicVariedAndDetailedEverywhere) {
  const std::pair<int, int> sizes[] = {{96, 64}, {161, 97}};
  for (const std::string& kind : PuzzleKinds()) {
    for (const auto& [w, h] : sizes) {
      SCOPED_TRACE(kind + " " + std::to_string(w) + "x" + std::to_string(h));
      const Bitmap32 a = DrawPicture(kind, w, h, 7);
      ASSERT_EQ(a.Width(), w);
      ASSERT_EQ(a.Height(), h);
      EXPECT_TRUE(a == DrawPicture(kind, w, h, 7));
      EXPECT_FALSE(a == DrawPicture(kind, w, h, 8));
      for (int i = 0; i < w * h; ++i) ASSERT_EQ(AlphaComponent(a.Bits()[i]), 255);
      const BlockStats s = Blocks(a);
      // Only linen is held to the weaker rule: some texture in every block, with no demand on
      // colour span or on block means differing.
      if (kind == "linen") {
        // The one calm kind: fine texture everywhere, but no need for blocks to differ.
        EXPECT_GT(s.MinSpread, 1.0);
      } else {
        EXPECT_GT(s.MinSpread, 2.0) << "a block is nearly flat";
        EXPECT_GT(s.MinColourSpan, 12.0) << "a block has almost one colour";
        EXPECT_GT(s.MeanSpread, 10.0) << "the blocks all look alike";
      }
    }
  }
}

// Seeds 0 to 5 at 200x150; linen is left out, as above.
TEST(PictureArt, DetailHoldsForManySeedsAtAPuzzleSize) {
  // The seed picks views, layouts and palettes; none of them may leave a flat region.
  for (const std::string& kind : PuzzleKinds()) {
    if (kind == "linen") continue;
    for (std::uint32_t seed = 0; seed < 6; ++seed) {
      SCOPED_TRACE(kind + " seed " + std::to_string(seed));
      const BlockStats s = Blocks(DrawPicture(kind, 200, 150, seed));
      EXPECT_GT(s.MinSpread, 2.0);
      EXPECT_GT(s.MeanSpread, 10.0);
    }
  }
}

// The size edges pinned here are 15 wide rejected, 16 by 16 accepted and 4097 high rejected; an
// unknown kind also throws std::invalid_argument.
TEST(PictureArt, RejectsUnknownKindsAndBadSizes) {
  EXPECT_THROW(DrawPicture("sunset", 64, 64, 1), std::invalid_argument);
  EXPECT_THROW(DrawPicture("mandala", 15, 64, 1), std::invalid_argument);
  EXPECT_THROW(DrawPicture("mandala", 64, 4097, 1), std::invalid_argument);
  EXPECT_NO_THROW(DrawPicture("linen", 16, 16, 1));
}

// ---------------------------------------------------------------------------------------------
// The window kinds

namespace {

// Compares only the low 24 bits of the colour, so the top byte has no effect on whether a pixel
// counts as black.
bool IsBlack(TColor32 C) { return (C & 0x00FFFFFFu) == 0; }

// Pixels of the kind Black (or not) reached from Seeds through 4-neighbours of the same kind.
std::size_t Reach(const Bitmap32& B, bool Black, std::vector<std::pair<int, int>> Seeds) {
  // Iterative flood fill that uses Seeds as a stack: a pixel is counted once, when first reached,
  // and each counted pixel pushes its four neighbours. Seeds that are off the picture or of the
  // other kind are dropped.
  std::vector<char> seen(std::size_t(B.Width()) * B.Height(), 0);
  std::size_t count = 0;
  while (!Seeds.empty()) {
    const auto [x, y] = Seeds.back();
    Seeds.pop_back();
    // The kind is checked before the seen flag, so pixels of the other kind are never marked and
    // stay reachable in a later call.
    if (!B.InBounds(x, y) || IsBlack(B.Pixel(x, y)) != Black) continue;
    char& s = seen[std::size_t(y) * B.Width() + x];
    if (s) continue;
    s = 1;
    ++count;
    Seeds.insert(Seeds.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  return count;
}

// Counts black pixels in R, from Left and Top up to but not including Left + Width and Top +
// Height.
std::size_t CountBlack(const Bitmap32& B, const ArtRect& R) {
  std::size_t n = 0;
  for (int y = R.Top; y < R.Top + R.Height; ++y)
    for (int x = R.Left; x < R.Left + R.Width; ++x) n += IsBlack(B.Pixel(x, y));
  return n;
}

// Averages luma over fully opaque pixels only, so a button's see-through corners do not pull its
// brightness down; it returns 0 when no pixel is opaque.
double MeanOpaqueLuma(const Bitmap32& B) {
  double sum = 0;
  int n = 0;
  for (int i = 0; i < B.Width() * B.Height(); ++i)
    if (AlphaComponent(B.Bits()[i]) == 255) {
      sum += Luma(B.Bits()[i]);
      ++n;
    }
  return n ? sum / n : 0;
}

// The layout used with a 1000x870 skin: rectangles are Left, Top, Width, Height, so the play area
// spans x 100..899 and y 130..729, and the bottom buttons end at y 813.
ArtOptions ShowcaseLayout() {
  ArtOptions o;
  o.Text = "Tessellon";
  o.Area = {100, 130, 800, 600};
  o.Clock = {60, 48, 160, 44};
  o.Buttons = {{780, 48, 160, 44}, {72, 770, 160, 44}, {768, 770, 160, 44}};
  o.Boxes = {{266, 766, 468, 60}};
  return o;
}

// The layout used with a 500x400 skin: the play area spans x 50..449 and y 70..349, and the box
// sits below it at y 360..389.
ArtOptions SmallLayout(const std::string& Title) {
  ArtOptions o;
  o.Text = Title;
  o.Area = {50, 70, 400, 280};
  o.Clock = {40, 20, 100, 30};
  o.Buttons = {{360, 22, 100, 28}};
  o.Boxes = {{150, 360, 200, 30}};
  return o;
}

}  // namespace

// For each case: every pixel is opaque, the four corners are black, the black pixels are all
// joined to the edge, the rest forms one piece covering more than three quarters of the picture,
// and every given place is free of black.
TEST(WindowArt, SkinIsBlackExactlyWhereTheWindowIsCut) {
  ArtOptions titleOnly;
  titleOnly.Text = "Jigsaw 2";
  const struct {
    int W, H;
    std::uint32_t Seed;
    ArtOptions Options;
  } cases[] = {
      {1000, 870, 24, ShowcaseLayout()},  // walnut
      {500, 400, 1, SmallLayout("Puzzle")},  // lacquer
      {500, 400, 2, SmallLayout("")},  // metal, no crest
      {420, 300, 3, titleOnly},  // a default play area
      {300, 200, 5, {}},
      {40, 32, 6, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " seed " + std::to_string(c.Seed));
    const Bitmap32 skin = DrawPicture("skin", c.W, c.H, c.Seed, c.Options);
    ASSERT_EQ(skin.Width(), c.W);
    ASSERT_EQ(skin.Height(), c.H);
    for (int i = 0; i < c.W * c.H; ++i) ASSERT_EQ(AlphaComponent(skin.Bits()[i]), 255);
    // The corners are cut: the outline is shaped, not the picture's rectangle.
    for (const auto& [x, y] : {std::pair{0, 0}, {c.W - 1, 0}, {0, c.H - 1}, {c.W - 1, c.H - 1}})
      EXPECT_TRUE(IsBlack(skin.Pixel(x, y))) << x << "," << y;
    // Every black pixel is joined to the border: none makes a hole inside the window...
    std::vector<std::pair<int, int>> border;
    // Index 0 is the top-left corner, which the check above requires to be black, so 0 can stand
    // for "no inside pixel found yet".
    std::size_t black = 0, firstInside = 0;
    for (int i = 0; i < c.W * c.H; ++i) {
      const int x = i % c.W, y = i / c.W;
      if (IsBlack(skin.Bits()[i])) ++black;
      else if (!firstInside) firstInside = std::size_t(i);
      // Every edge pixel is a seed, black or not; Reach drops the ones that are not black.
      if (x == 0 || y == 0 || x == c.W - 1 || y == c.H - 1) border.emplace_back(x, y);
    }
    // If the fill from the edge reaches as many black pixels as there are, no black region is
    // enclosed by the window.
    EXPECT_EQ(Reach(skin, true, border), black) << "a hole inside the outline";
    // ...and the window is one piece.
    const std::size_t inside = std::size_t(c.W) * c.H - black;
    // A fill from one inside pixel has to reach every non-black pixel, so the window is a single
    // connected piece.
    EXPECT_EQ(Reach(skin, false, {{int(firstInside % c.W), int(firstInside / c.W)}}), inside);
    // For the 40x32 case that is 1280 pixels, so more than 960 must be inside.
    EXPECT_GT(inside, std::size_t(c.W) * c.H * 3 / 4);
    // The places of the play area, the clock, the buttons and the boxes are all on the window.
    std::vector<ArtRect> places = c.Options.Buttons;
    places.insert(places.end(), c.Options.Boxes.begin(), c.Options.Boxes.end());
    // An empty Area or Clock means none was given, so there is nothing to check for it.
    if (!c.Options.Area.Empty()) places.push_back(c.Options.Area);
    if (!c.Options.Clock.Empty()) places.push_back(c.Options.Clock);
    for (const ArtRect& r : places) EXPECT_EQ(CountBlack(skin, r), 0u) << r.Left << "," << r.Top;
  }
  // The same skin repeats; a change of seed or of title alone changes the picture.
  const Bitmap32 a = DrawPicture("skin", 500, 400, 1, SmallLayout("Puzzle"));
  EXPECT_TRUE(a == DrawPicture("skin", 500, 400, 1, SmallLayout("Puzzle")));
  EXPECT_FALSE(a == DrawPicture("skin", 500, 400, 2, SmallLayout("Puzzle")));
  EXPECT_FALSE(a == DrawPicture("skin", 500, 400, 1, SmallLayout("Other")));
}

// On a 300x200 skin each rectangle leaves the picture: Left -1, Top -2, right edge 310, bottom
// edge 210. Each is tried in turn as the area, the clock, a button and a box.
TEST(WindowArt, SkinRefusesPlacesOffThePicture) {
  const ArtRect off[] = {{-1, 10, 50, 50}, {10, -2, 50, 50}, {10, 10, 300, 50}, {10, 180, 50, 30}};
  for (const ArtRect& r : off) {
    SCOPED_TRACE(std::to_string(r.Left) + "," + std::to_string(r.Top));
    ArtOptions area, clock, button, box;
    area.Area = r;
    clock.Clock = r;
    button.Buttons = {r};
    box.Boxes = {r};
    for (const ArtOptions* o : {&area, &clock, &button, &box})
      EXPECT_THROW(DrawPicture("skin", 300, 200, 1, *o), std::invalid_argument);
  }
}

// For 6 seeds and 6 glyphs, the empty one included, each of the three variants keeps nearly
// transparent corners (alpha below 8) and an opaque centre. Hover must be more than 3 luma
// brighter than normal, and pressed more than 3 darker.
TEST(WindowArt, ButtonVariantsKeepTheirShapeAndReactInLight) {
  for (std::uint32_t seed = 0; seed < 6; ++seed)
    for (const std::string glyph : {"", "play", "cross", "arrow", "pause", "question"}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " glyph " + glyph);
      ArtOptions o;
      o.Glyph = glyph;
      o.Text = "New game";
      std::vector<Bitmap32> v;
      for (const char* variant : {"normal", "hover", "pressed"}) {
        o.Variant = variant;
        v.push_back(DrawPicture("button", 150, 44, seed, o));
        const Bitmap32& b = v.back();
        ASSERT_EQ(b.Width(), 150);
        ASSERT_EQ(b.Height(), 44);
        // Rounded: the corners let the skin show through, the middle does not.
        EXPECT_LT(AlphaComponent(b.Pixel(0, 0)), 8) << variant;
        EXPECT_LT(AlphaComponent(b.Pixel(149, 43)), 8) << variant;
        EXPECT_EQ(AlphaComponent(b.Pixel(75, 22)), 255) << variant;
      }
      EXPECT_GT(MeanOpaqueLuma(v[1]), MeanOpaqueLuma(v[0]) + 3) << "hover is not brighter";
      EXPECT_LT(MeanOpaqueLuma(v[2]), MeanOpaqueLuma(v[0]) - 3) << "pressed is not darker";
      // The copy made with Variant set back to "normal" must reproduce v[0], even though o itself
      // now holds "pressed", so the drawing depends only on the options passed in.
      EXPECT_TRUE(v[0] == DrawPicture("button", 150, 44, seed, [&] { ArtOptions n = o; n.Variant = "normal"; return n; }()));
    }
  // The glyphs and the label all show.
  std::vector<Bitmap32> drawn;
  // Here the no-glyph case is spelled "none". Adding text must change every button, and the six
  // glyph drawings must all differ from one another.
  for (const std::string glyph : {"none", "play", "cross", "arrow", "pause", "question"}) {
    ArtOptions o;
    o.Glyph = glyph;
    drawn.push_back(DrawPicture("button", 80, 40, 2, o));
    o.Text = "Go";
    EXPECT_FALSE(drawn.back() == DrawPicture("button", 80, 40, 2, o)) << glyph;
  }
  for (std::size_t i = 0; i < drawn.size(); ++i)
    for (std::size_t j = i + 1; j < drawn.size(); ++j) EXPECT_FALSE(drawn[i] == drawn[j]) << i << " " << j;

  // Resetting with bad = {} leaves one wrong option per case. "{x}" fails on the brace, for which
  // the tool reports "no letter for the character 0x7B".
  ArtOptions bad;
  bad.Variant = "shiny";
  EXPECT_THROW(DrawPicture("button", 80, 40, 1, bad), std::invalid_argument);
  bad = {};
  bad.Glyph = "star";
  EXPECT_THROW(DrawPicture("button", 80, 40, 1, bad), std::invalid_argument);
  bad = {};
  bad.Text = "{x}";
  EXPECT_THROW(DrawPicture("button", 80, 40, 1, bad), std::invalid_argument);
}

// A 468x60 banner must be seeded, fully opaque and varied across its blocks.
TEST(WindowArt, BannersAreOpaqueLivelyAndKeepTheHeadlineOffTheBadge) {
  for (std::uint32_t seed = 0; seed < 5; ++seed) {
    SCOPED_TRACE(seed);
    ArtOptions o;
    o.Text = "Make your own puzzles";
    o.Action = "Learn how";
    const Bitmap32 b = DrawPicture("banner", 468, 60, seed, o);
    EXPECT_TRUE(b == DrawPicture("banner", 468, 60, seed, o));
    EXPECT_FALSE(b == DrawPicture("banner", 468, 60, seed + 1, o));
    for (int i = 0; i < 468 * 60; ++i) ASSERT_EQ(AlphaComponent(b.Bits()[i]), 255);
    EXPECT_GT(Blocks(b).MeanSpread, 10.0);

    // However long the headline, it shrinks to stay clear of the badge on the right.
    ArtOptions shortText = o, longText = o;
    shortText.Text = "Hi";
    shortText.Action = longText.Action = "Go";
    longText.Text = "A headline far too long for any banner of this size, really";
    const Bitmap32 s = DrawPicture("banner", 468, 60, seed, shortText), l = DrawPicture("banner", 468, 60, seed, longText);
    EXPECT_FALSE(s == l);
    for (int y = 0; y < 60; ++y)
      for (int x = 468 - 72; x < 468; ++x) ASSERT_EQ(s.Pixel(x, y), l.Pixel(x, y)) << x << "," << y;
  }
}

// The fills of animation shapes are opaque and textured; the lettering is see-through except for
// its letters and their shadow, all inside the area it was given.
TEST(WindowArt, AnimationFillsAreOpaqueAndLetteringStaysInItsArea) {
  // The animation fills must repeat for a seed, be fully opaque, and carry some texture in every
  // block.
  for (const char* kind : {"brass", "walnut"}) {
    SCOPED_TRACE(kind);
    const Bitmap32 a = DrawPicture(kind, 161, 97, 4);
    EXPECT_TRUE(a == DrawPicture(kind, 161, 97, 4));
    for (int i = 0; i < a.Width() * a.Height(); ++i) ASSERT_EQ(AlphaComponent(a.Bits()[i]), 255);
    EXPECT_GT(Blocks(a).MinSpread, 1.0) << "a flat fill";
  }
  ArtOptions words;
  words.Text = "Tessellon";
  words.Action = "Showcase";
  words.Area = {40, 30, 200, 90};
  // Any pixel with alpha above zero must lie in the area x 40..239, y 30..119. More than 1000
  // pixels must be fully opaque, and fewer than half of the area's 18000 pixels, that is 9000, may
  // show at all.
  const Bitmap32 l = DrawPicture("lettering", 280, 160, 0, words);
  int opaque = 0, seen = 0;
  for (int y = 0; y < l.Height(); ++y)
    for (int x = 0; x < l.Width(); ++x) {
      const std::uint8_t a = AlphaComponent(l.Pixel(x, y));
      if (a == 0) continue;
      ++seen;
      opaque += a == 255;
      ASSERT_TRUE(x >= 40 && x < 240 && y >= 30 && y < 120) << x << "," << y;
    }
  EXPECT_GT(opaque, 1000);
  EXPECT_LT(seen, 200 * 90 / 2) << "the ground is not see-through";
  // Lettering with no text throws, and so does an area reaching to x 400 on a picture 280 wide.
  EXPECT_THROW(DrawPicture("lettering", 100, 50, 0, {}), std::invalid_argument);
  words.Area = {200, 30, 200, 90};
  EXPECT_THROW(DrawPicture("lettering", 280, 160, 0, words), std::invalid_argument);
}

// Coverage is sampled with an 8-pixel margin around each character at cap height 24: ink must stay
// within x -1..Width+1 and y -2..30 (24 × 1.25), and no character may be blank.
TEST(Lettering, EveryCharacterIsDistinctAndStaysInItsBox) {
  const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?:-+/'&";
  const float cap = 24;
  std::vector<std::vector<float>> masks;
  for (const char ch : chars) {
    SCOPED_TRACE(std::string(1, ch));
    const Lettering l(std::string(1, ch), cap, 0.15f);
    EXPECT_GT(l.Width(), 0);
    std::vector<float> mask;
    float ink = 0;
    for (int y = -8; y < 40; ++y)
      for (int x = -8; x < int(l.Width()) + 8; ++x) {
        const float c = l.Coverage(float(x), float(y), 0, 0);
        if (c > 0) {
          EXPECT_GE(x, -1);
          EXPECT_LE(x, l.Width() + 1);
          EXPECT_GE(y, -2);
          EXPECT_LE(y, cap * 1.25f);
        }
        // The compared window is the same 27 by 34 samples for each character, whatever its width,
        // so masks of the same length are compared and any two characters must differ in it.
        if (y >= -2 && y < 32 && x >= -1 && x < 26) mask.push_back(c);
        ink += c;
      }
    EXPECT_GT(ink, 5.f) << "no ink";
    masks.push_back(std::move(mask));
  }
  for (std::size_t i = 0; i < masks.size(); ++i)
    for (std::size_t j = i + 1; j < masks.size(); ++j) EXPECT_NE(masks[i], masks[j]) << chars[i] << " " << chars[j];
}

TEST(Lettering, WordsAreLaidOutLeftToRight) {
  // Lower case is set like upper case, with equal width and equal coverage. A space widens a pair
  // by more than 6, a third letter by more than 8, and a lean of 0.2 by more than 3; the empty
  // string has width 0.
  const Lettering upper("PLAY AGAIN", 20, 0.15f), lower("play again", 20, 0.15f);
  EXPECT_EQ(upper.Width(), lower.Width());
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < int(upper.Width()); ++x) ASSERT_EQ(upper.Coverage(x, y, 0, 0), lower.Coverage(x, y, 0, 0));
  EXPECT_GT(Lettering("A B", 20, 0.15f).Width(), Lettering("AB", 20, 0.15f).Width() + 6);
  EXPECT_GT(Lettering("ABC", 20, 0.15f).Width(), Lettering("AB", 20, 0.15f).Width() + 8);
  EXPECT_GT(Lettering("AB", 20, 0.15f, 0.2f).Width(), Lettering("AB", 20, 0.15f).Width() + 3);  // leaning
  EXPECT_EQ(Lettering("", 20, 0.15f).Width(), 0);
  // A tall I: its stroke is solid in the middle and nothing lies beside it.
  const Lettering i("I", 60, 0.1f);
  EXPECT_EQ(i.Coverage(2, 30, 0, 0), 1.f);
  EXPECT_EQ(i.Coverage(16, 30, 0, 0), 0.f);
  EXPECT_EQ(i.Coverage(2, 30, 20, 0), 0.f);  // moved right by 20
  // A brace, a single Latin-1 byte and a tab all have no letter, so each throws
  // std::invalid_argument.
  for (const std::string bad : {"{", "caf\xE9", "tab\t"}) EXPECT_THROW(Lettering(bad, 20, 0.15f), std::invalid_argument) << bad;
}

// --list prints each kind on its own line, in PictureKinds order. A JPEG must begin with the FF D8
// start-of-image marker and decode at the asked size; its pixels are not compared, as the format
// is lossy.
TEST(PictureArt, ToolWritesEachFormatAtTheAskedSize) {
  TTempDir dir;
  const RunResult list = RunTool(dir, "picture --list");
  EXPECT_EQ(list.Status, 0);
  std::string expected;
  for (const auto& k : PictureKinds()) expected += k + "\n";
  EXPECT_EQ(list.Out, expected);

  const RunResult jpg = RunTool(dir, "picture --kind balloons --size 123x77 --seed 5 -o '" + (dir / "b.jpg") + "'");
  ASSERT_EQ(jpg.Status, 0) << jpg.Err;
  const auto jpeg = ReadBytes(dir / "b.jpg");
  ASSERT_GT(jpeg.size(), 3u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  const Bitmap32 decoded = LoadJpeg(jpeg.data(), jpeg.size());
  EXPECT_EQ(decoded.Width(), 123);
  EXPECT_EQ(decoded.Height(), 77);

  // The lossless formats hold exactly what the API draws.
  const Bitmap32 drawn = DrawPicture("quilt", 90, 61, 3);
  // PNG, and BMP given with an upper-case extension, must decode to exactly the pixels DrawPicture
  // gives.
  for (const std::string name : {"q.png", "q.BMP"}) {
    const RunResult r = RunTool(dir, "picture --kind quilt --size 90x61 --seed 3 -o '" + (dir / name) + "'");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto bytes = ReadBytes(dir / name);
    EXPECT_TRUE(LoadImageAuto(bytes.data(), bytes.size()) == drawn) << name;
  }
}

// Each option on the command line matches an ArtOptions field, rectangles being
// Left,Top,Width,Height, and the written file must equal the API's drawing for those options.
TEST(ArtTool, WindowKindsTakeTheirOptions) {
  TTempDir dir;
  ArtOptions skin;
  skin.Text = "Hi";
  skin.Area = {40, 60, 220, 140};
  skin.Clock = {20, 22, 80, 24};
  skin.Buttons = {{200, 22, 80, 24}};
  skin.Boxes = {{100, 212, 100, 20}};
  const RunResult s = RunTool(dir, "picture --kind skin --size 300x240 --seed 2 --text Hi --area 40,60,220,140 "
                                   "--clock 20,22,80,24 --button 200,22,80,24 --box 100,212,100,20 -o '" + (dir / "s.png") + "'");
  ASSERT_EQ(s.Status, 0) << s.Err;
  auto bytes = ReadBytes(dir / "s.png");
  EXPECT_TRUE(LoadImageAuto(bytes.data(), bytes.size()) == DrawPicture("skin", 300, 240, 2, skin));

  // A button's PNG keeps its see-through corners.
  ArtOptions button;
  button.Text = "Exit";
  button.Glyph = "cross";
  button.Variant = "pressed";
  const RunResult b = RunTool(dir, "picture --kind button --size 120x36 --seed 1 --text Exit --glyph cross "
                                   "--variant pressed -o '" + (dir / "b.png") + "'");
  ASSERT_EQ(b.Status, 0) << b.Err;
  bytes = ReadBytes(dir / "b.png");
  const Bitmap32 read = LoadImageAuto(bytes.data(), bytes.size());
  EXPECT_TRUE(read == DrawPicture("button", 120, 36, 1, button));
  // Alpha 0 at the corner survives the PNG round trip.
  EXPECT_EQ(AlphaComponent(read.Pixel(0, 0)), 0);

  ArtOptions banner;
  banner.Text = "Play";
  banner.Action = "Now";
  const RunResult n = RunTool(dir, "picture --kind banner --size 234x60 --seed 4 --text Play --action Now -o '" +
                                       (dir / "n.bmp") + "'");
  ASSERT_EQ(n.Status, 0) << n.Err;
  bytes = ReadBytes(dir / "n.bmp");
  EXPECT_TRUE(LoadImageAuto(bytes.data(), bytes.size()) == DrawPicture("banner", 234, 60, 4, banner));
}

// Each bad call must exit with 1 and print both the expected message and the usage line that main
// adds for a UsageError. Since every case fails, x.png must not exist at the end.
TEST(ArtTool, BadArgumentsFailWithAClearMessage) {
  TTempDir dir;
  const std::string out = " -o '" + (dir / "x.png") + "'";
  const struct {
    std::string Args, Message;
  } cases[] = {
      {"picture --kind sunset --size 64x64" + out, "unknown picture kind sunset"},
      {"picture --kind mandala --size 15x64" + out, "bad size 15x64"},
      {"picture --kind mandala --size 64x4097" + out, "bad size 64x4097"},
      {"picture --kind mandala --size 64" + out, "bad size 64"},
      {"picture --kind mandala --size 64x64 --seed -3" + out, "bad seed -3"},
      {"picture --kind mandala --size 64x64 -o '" + (dir / "x.gif") + "'", "unknown output type"},
      {"picture --kind mandala" + out, "--kind, --size and -o are needed"},
      {"picture --colour red", "unknown argument --colour"},
      {"picture --kind skin --size 100x100 --area 1,2,3" + out, "bad rectangle 1,2,3"},
      {"picture --kind skin --size 100x100 --area 1,2,3,4,5" + out, "bad rectangle 1,2,3,4,5"},
      {"picture --kind skin --size 100x100 --clock 1,2,0,4" + out, "bad rectangle 1,2,0,4"},
      {"picture --kind skin --size 100x100 --button 60,60,50,20" + out, "a button 60,60,50,20 lies outside"},
      {"picture --kind button --size 100x30 --variant shiny" + out, "unknown button variant shiny"},
      {"picture --kind button --size 100x30 --glyph star" + out, "unknown glyph star"},
      {"picture --kind banner --size 100x30 --text '{}'" + out, "no letter for the character 0x7B"},
      {"sound --kind boing -o '" + (dir / "x.wav") + "'", "unknown sound kind boing"},
      {"sound --kind win", "--kind and -o are needed"},
      {"tune --seed 1", "no output file given"},
      {"tune --seed x1 -o '" + (dir / "x.mid") + "'", "bad seed x1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    const RunResult r = RunTool(dir, c.Args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("usage: tessellon-tool"), std::string::npos) << r.Err;
  }
  EXPECT_FALSE(fs::exists(dir / "x.png"));
}

// ---------------------------------------------------------------------------------------------

namespace {

// Little-endian read; the top byte is widened to 32 bits before the shift by 24 so it never lands
// in an int's sign bit. Bytes 2C 00 00 00 give 44.
std::uint32_t U32(const std::vector<std::uint8_t>& B, std::size_t At) {
  return B[At] | B[At + 1] << 8 | B[At + 2] << 16 | std::uint32_t(B[At + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& B, std::size_t At) { return std::uint16_t(B[At] | B[At + 1] << 8); }
// The four-byte chunk identifier at At, such as "RIFF" or "data".
std::string Tag(const std::vector<std::uint8_t>& B, std::size_t At) { return std::string(B.begin() + At, B.begin() + At + 4); }

}  // namespace

// Checks the 44-byte header layout: RIFF size equals the file size minus 8, a 16-byte fmt chunk,
// PCM mono 16-bit at 22050 Hz, so 44100 bytes a second and 2 bytes a frame. The duration is
// samples / 22050, so pickup must hold 1103 to 3307 samples.
TEST(SoundSynth, EveryKindIsAConsistentUnclippedWav) {
  const struct {
    std::string Kind;
    double MinSeconds, MaxSeconds;
  } kinds[] = {{"pickup", 0.05, 0.15}, {"turn", 0.1, 0.2},  {"join", 0.15, 0.25},
               {"preview", 0.3, 0.5},  {"win", 2.0, 3.0}, {"timeout", 1.2, 1.8}};
  ASSERT_EQ(SoundKinds().size(), std::size(kinds));
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.Kind);
    const auto wav = SynthesiseWav(k.Kind, 11);
    EXPECT_EQ(wav, SynthesiseWav(k.Kind, 11));
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(Tag(wav, 0), "RIFF");
    EXPECT_EQ(U32(wav, 4), wav.size() - 8);
    EXPECT_EQ(Tag(wav, 8), "WAVE");
    EXPECT_EQ(Tag(wav, 12), "fmt ");
    EXPECT_EQ(U32(wav, 16), 16u);
    EXPECT_EQ(U16(wav, 20), 1);       // PCM
    EXPECT_EQ(U16(wav, 22), 1);       // mono
    EXPECT_EQ(U32(wav, 24), 22050u);  // sample rate
    EXPECT_EQ(U32(wav, 28), 44100u);  // bytes per second
    EXPECT_EQ(U16(wav, 32), 2);       // block align
    EXPECT_EQ(U16(wav, 34), 16);      // bits
    EXPECT_EQ(Tag(wav, 36), "data");
    const std::uint32_t data = U32(wav, 40);
    ASSERT_EQ(data, wav.size() - 44);
    ASSERT_EQ(data % 2, 0u);
    const std::size_t n = data / 2;
    EXPECT_GE(n / 22050.0, k.MinSeconds);
    EXPECT_LE(n / 22050.0, k.MaxSeconds);
    int peak = 0;
    // Samples are read unsigned and then cast to int16_t to restore the sign; the peak must stay
    // under 30000 of the 32767 range and above 6000.
    for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(int(std::int16_t(U16(wav, 44 + 2 * i)))));
    EXPECT_LT(peak, 30000) << "too close to clipping";
    EXPECT_GT(peak, 6000) << "barely audible";
    // Fades at both ends: no click.
    EXPECT_LT(std::abs(int(std::int16_t(U16(wav, 44)))), 200);
    EXPECT_LT(std::abs(int(std::int16_t(U16(wav, 44 + 2 * (n - 1))))), 200);
  }
  EXPECT_THROW(SynthesiseWav("boing", 1), std::invalid_argument);
}

namespace {

// Big-endian read of 1 to 4 bytes, as MIDI headers use; bytes 01 E0 give 480.
std::uint32_t BE(const std::vector<std::uint8_t>& B, std::size_t At, int Bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < Bytes; ++i) v = v << 8 | B[At + i];
  return v;
}

// Tallies from one track; EndTick is the sum of all delta times, so it is the tick of the last
// event.
struct MidiTrack {
  std::uint32_t EndTick = 0;
  bool EndsWithEndOfTrack = false;
  int NoteOns = 0, NoteOffs = 0, Programs = 0;
  std::uint32_t Tempo = 0;  // microseconds per quarter, if set here
};

// A small reader for what the tune writes: channel messages (with running status), meta and sysex.
MidiTrack ReadTrack(const std::vector<std::uint8_t>& B, std::size_t At, std::size_t End) {
  MidiTrack t;
  std::uint8_t status = 0;
  // Note-ons per channel and key still waiting for their note-off.
  int open[16][128] = {};
  // MIDI variable-length number: 7 bits a byte, the high bit set while more bytes follow, at most
  // 4 bytes. 81 00 gives 128.
  auto varLen = [&](std::size_t& P) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (P >= End) throw std::runtime_error("variable-length number runs past the chunk");
      const std::uint8_t c = B[P++];
      v = v << 7 | (c & 0x7F);
      if (!(c & 0x80)) return v;
    }
    throw std::runtime_error("variable-length number longer than 4 bytes");
  };
  std::size_t p = At;
  while (p < End) {
    t.EndTick += varLen(p);
    if (p >= End) throw std::runtime_error("event missing");
    // An end-of-track meta event has to be the last event of the track.
    if (t.EndsWithEndOfTrack) throw std::runtime_error("event after end of track");
    std::uint8_t first = B[p];
    // A meta event is FF, type, length, data. Type 2F with length 0 ends the track; type 51 with 3
    // bytes is the tempo in microseconds per quarter note.
    if (first == 0xFF) {
      const std::uint8_t type = B[p + 1];
      p += 2;
      const std::uint32_t len = varLen(p);
      if (p + len > End) throw std::runtime_error("meta event runs past the chunk");
      if (type == 0x2F) t.EndsWithEndOfTrack = len == 0;
      if (type == 0x51 && len == 3) t.Tempo = BE(B, p, 3);
      p += len;
      continue;
    }
    // System exclusive events carry a length and are skipped whole.
    if (first == 0xF0 || first == 0xF7) {
      ++p;
      p += varLen(p);
      continue;
    }
    // Running status: a data byte (top bit clear) reuses the last status, which must already
    // exist.
    if (first & 0x80) {
      status = first;
      ++p;
    } else if (status == 0) {
      throw std::runtime_error("running status without a status");
    }
    const int kind = status >> 4, chan = status & 15;
    // Program change (C) and channel pressure (D) take one data byte; the other channel messages
    // take two.
    const int dataBytes = (kind == 0xC || kind == 0xD) ? 1 : 2;
    if (p + dataBytes > End) throw std::runtime_error("channel message runs past the chunk");
    // A note-on with velocity 0 counts as a note-off.
    if (kind == 0x9 && B[p + 1] > 0) {
      ++t.NoteOns;
      ++open[chan][B[p]];
    } else if (kind == 0x8 || kind == 0x9) {
      ++t.NoteOffs;
      if (open[chan][B[p]]-- <= 0) throw std::runtime_error("note off without a note on");
    } else if (kind == 0xC) {
      ++t.Programs;
    }
    p += dataBytes;
  }
  // Every note has to be closed by the end of its track.
  for (auto& chan : open)
    for (const int n : chan)
      if (n != 0) throw std::runtime_error("note left sounding");
  return t;
}

}  // namespace

// For four seeds: MThd with length 6, format 1, 3 or 4 tracks, and a division in ticks per quarter
// with the top bit clear. Track 0 sets the tempo and plays no notes; the others each play more
// than 8 notes with one program change.
TEST(SoundSynth, TuneIsAWellFormedLoopableMidiFile) {
  for (const std::uint32_t seed : {0u, 1u, 2u, 99u}) {
    SCOPED_TRACE(seed);
    const auto mid = ComposeMidiTune(seed);
    EXPECT_EQ(mid, ComposeMidiTune(seed));
    ASSERT_GE(mid.size(), 14u);
    EXPECT_EQ(std::string(mid.begin(), mid.begin() + 4), "MThd");
    EXPECT_EQ(BE(mid, 4, 4), 6u);
    EXPECT_EQ(BE(mid, 8, 2), 1u);  // format 1
    const std::uint32_t tracks = BE(mid, 10, 2);
    const std::uint32_t division = BE(mid, 12, 2);
    EXPECT_GE(tracks, 3u);
    EXPECT_LE(tracks, 4u);
    ASSERT_GT(division, 0u);
    ASSERT_LT(division, 0x8000u);
    std::size_t at = 14;
    std::vector<MidiTrack> read;
    for (std::uint32_t i = 0; i < tracks; ++i) {
      ASSERT_LE(at + 8, mid.size());
      EXPECT_EQ(std::string(mid.begin() + at, mid.begin() + at + 4), "MTrk");
      const std::uint32_t len = BE(mid, at + 4, 4);
      ASSERT_LE(at + 8 + len, mid.size());
      ASSERT_NO_THROW(read.push_back(ReadTrack(mid, at + 8, at + 8 + len)));
      EXPECT_TRUE(read.back().EndsWithEndOfTrack);
      at += 8 + len;
    }
    // The track chunks must use up the whole file, with nothing left over.
    EXPECT_EQ(at, mid.size()) << "chunk lengths do not add up to the file";
    ASSERT_GT(read[0].Tempo, 0u);
    EXPECT_EQ(read[0].NoteOns, 0);
    for (std::size_t i = 1; i < read.size(); ++i) {
      EXPECT_EQ(read[i].EndTick, read[0].EndTick) << "tracks of a loop end together";
      EXPECT_GT(read[i].NoteOns, 8);
      EXPECT_EQ(read[i].Programs, 1);
    }
    // Ticks ÷ division × tempo: 28800 ticks at 480 per quarter and 500000 µs per quarter are 60
    // quarters, or 30 seconds.
    const double seconds = double(read[0].EndTick) / division * read[0].Tempo / 1e6;
    EXPECT_GE(seconds, 20.0);
    EXPECT_LE(seconds, 40.0);
  }
  EXPECT_NE(ComposeMidiTune(1), ComposeMidiTune(2));
}

// sound --list follows SoundKinds order, and the files the tool writes must be byte for byte what
// the API returns for the same seed.
TEST(ArtTool, SoundAndTuneWriteTheirFiles) {
  TTempDir dir;
  const RunResult list = RunTool(dir, "sound --list");
  EXPECT_EQ(list.Status, 0);
  std::string expected;
  for (const auto& k : SoundKinds()) expected += k + "\n";
  EXPECT_EQ(list.Out, expected);
  ASSERT_EQ(RunTool(dir, "sound --kind join --seed 4 -o '" + (dir / "j.wav") + "'").Status, 0);
  EXPECT_EQ(ReadBytes(dir / "j.wav"), SynthesiseWav("join", 4));
  ASSERT_EQ(RunTool(dir, "tune --seed 4 -o '" + (dir / "t.mid") + "'").Status, 0);
  EXPECT_EQ(ReadBytes(dir / "t.mid"), ComposeMidiTune(4));
}
