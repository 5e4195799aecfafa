// Run-length packing of template masks, the checking decoder and the shape measure.
#include <gtest/gtest.h>

#include <string>

#include "jigsaw/uTemplateGenerator.h"

using namespace tessellon;
using Bytes = std::vector<std::uint8_t>;

TEST(TemplateMask, LongRunsAreSplitAtTheCodeLimits) {
  // Keep, outline and rim runs hold at most 64 pixels, highlight and shade 64, cut 63.
  const int w = 130;
  std::vector<TMaskPixel> px;
  for (int i = 0; i < w; ++i) px.push_back({TMaskKind::Keep, 0});
  for (int i = 0; i < w; ++i) px.push_back({TMaskKind::Cut, 0});
  for (int i = 0; i < w; ++i) px.push_back({TMaskKind::Highlight, static_cast<std::uint8_t>(i)});
  Bytes want{64, 0x00, 64, 0x00, 2, 0x00, 255, 255, 196, 128};
  for (int i = 0; i < 64; ++i) want.push_back(static_cast<std::uint8_t>(i));
  want.push_back(128);
  for (int i = 64; i < 128; ++i) want.push_back(static_cast<std::uint8_t>(i));
  want.insert(want.end(), {66, 128, 129});
  EXPECT_EQ(EncodeTemplateMask(px, w, 3), want);
  EXPECT_EQ(template_check::DecodeMask(want, w, 3), px);
}

TEST(TemplateMask, EveryKindRoundTripsAndRowsNeverShareARun) {
  // Two rows of the same kind are two runs: each row's runs add up to the width by themselves.
  const std::vector<TMaskPixel> px{{TMaskKind::Outline, 0}, {TMaskKind::Fringe, 9},  {TMaskKind::Fringe, 200},
                                   {TMaskKind::Shade, 5},   {TMaskKind::Cut, 0},    {TMaskKind::Cut, 0},
                                   {TMaskKind::Cut, 0},     {TMaskKind::Keep, 0},   {TMaskKind::Highlight, 1},
                                   {TMaskKind::Shade, 77},  {TMaskKind::Shade, 78}, {TMaskKind::Outline, 0}};
  const Bytes m = EncodeTemplateMask(px, 6, 2);
  EXPECT_EQ(m, (Bytes{1, 0xD0, 2, 0xD1, 9, 200, 129, 5, 194, 193, 1, 0x00, 65, 1, 130, 77, 78, 1, 0xD0}));
  EXPECT_EQ(template_check::DecodeMask(m, 6, 2), px);
}

TEST(TemplateMask, DecoderRejectsMalformedMasks) {
  struct Case {
    const char* what;
    Bytes mask;
  };
  const Case cases[] = {
      {"run crosses the row end", {5, 0x00}},
      {"two rows in one run", {8, 0x00}},
      {"empty keep run", {0, 0x00, 4, 0x00, 4, 0x00}},
      {"unknown kind byte", {4, 0x01, 4, 0x00}},
      {"missing kind byte", {4, 0x00, 4}},
      {"rim alphas missing", {2, 0xD1, 1}},
      {"highlight alphas missing", {68, 1, 2, 3}},
      {"mask ends early", {4, 0x00}},
      {"bytes after the last row", {4, 0x00, 196, 0}},
      {"empty input", {}},
  };
  for (const Case& c : cases)
    EXPECT_THROW(template_check::DecodeMask(c.mask, 4, 2), template_check::ETemplateDataError) << c.what;
  // A null buffer with a zero size is an empty mask, valid only for an empty area.
  EXPECT_TRUE(template_check::DecodeMask(nullptr, 0, 0, 0).empty());
}

TEST(TemplateLibraryBlock, ReaderRejectsTruncatedAndBadBlocks) {
  const Bytes block = TemplateLibraryBlock(TTemplateLibrary{{{10, 10}}, {}});
  EXPECT_NO_THROW(template_check::ReadLibraryBlock(block));
  Bytes shortBlock(block.begin(), block.end() - 1);
  EXPECT_THROW(template_check::ReadLibraryBlock(shortBlock), EVnError);
  Bytes badLength = block;
  badLength[3] = 0x80;  // negative
  EXPECT_THROW(template_check::ReadLibraryBlock(badLength), EVnError);
  Bytes notZlib = block;
  for (std::size_t i = 4; i < notZlib.size(); ++i) notZlib[i] ^= 0x5A;
  EXPECT_THROW(template_check::ReadLibraryBlock(notZlib), EVnError);
  EXPECT_THROW(template_check::ReadLibraryBlock(Bytes{1, 0}), EVnError);
}

namespace {

// A horizontal template from pixel art of mask 0 (the lower piece: its own half is the lower
// rows): '.' keep, '#' outline, '+' highlight, ' ' cut, 'f' rim. Mask 1 is the complement, with a
// rim wherever the art says 'r' (mask 0 opaque there, the other piece partly covering it).
TGeneratedTemplate FromArt(const std::vector<std::string>& Art) {
  const int w = static_cast<int>(Art[0].size()), h = static_cast<int>(Art.size());
  std::vector<TMaskPixel> m0, m1;
  for (const std::string& row : Art)
    for (char c : row) {
      switch (c) {
        case '.': m0.push_back({TMaskKind::Keep, 0}); break;
        case '#':
        case 'r': m0.push_back({TMaskKind::Outline, 0}); break;
        case '+': m0.push_back({TMaskKind::Highlight, 50}); break;
        case 'f': m0.push_back({TMaskKind::Fringe, 40}); break;
        default: m0.push_back({TMaskKind::Cut, 0}); break;
      }
      if (c == 'r') m1.push_back({TMaskKind::Fringe, 40});
      else if (c == ' ' || c == 'f') m1.push_back({TMaskKind::Keep, 0});
      else m1.push_back({TMaskKind::Cut, 0});
    }
  TGeneratedTemplate t;
  t.Width = static_cast<std::uint8_t>(w);
  t.Height = static_cast<std::uint8_t>(h);
  t.Masks[0] = EncodeTemplateMask(m0, w, h);
  t.Masks[1] = EncodeTemplateMask(m1, w, h);
  return t;
}

}  // namespace

TEST(TemplateShape, NeckHeadAndDepthAreReadRowByRowFromTheEdgeLine) {
  struct Case {
    const char* what;
    std::vector<std::string> art;
    bool ownKnob;
    int neck, head, depth, neckRow, headRow;
  };
  const Case cases[] = {
      {"knob of the lower piece: a neck of 2 under a head of 6",
       {"        ####        ",
        "       #....#       ",
        "        #..#        ",
        "         ##         ",
        "#########..#########",
        "....................",
        "....................",
        "...................."},
       true, 2, 6, 4, 0, 2},
      {"socket: the upper piece's knob, read as the lower piece's missing pixels",
       {"                    ",
        "                    ",
        "                    ",
        "                    ",
        "#########  #########",
        "........#    #......",
        ".......#      #.....",
        "........#    #......"},
       false, 2, 6, 4, 0, 2},
      {"a bump without a neck: the head is its widest row",
       {"                    ",
        "                    ",
        "        ####        ",
        "      ##....##      ",
        "####################",
        "....................",
        "....................",
        "...................."},
       true, 8, 8, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const template_check::TTemplateShape s = template_check::MeasureTemplate(FromArt(c.art));
    EXPECT_EQ(s.Side, 20);
    EXPECT_EQ(s.KnobOwnedByMask0, c.ownKnob);
    EXPECT_DOUBLE_EQ(s.Neck, c.neck / 20.0);
    EXPECT_DOUBLE_EQ(s.Head, c.head / 20.0);
    EXPECT_EQ(s.Depth, c.depth);
    EXPECT_EQ(s.NeckRow, c.neckRow);
    EXPECT_EQ(s.HeadRow, c.headRow);
  }
}

TEST(TemplateShape, PartialShareCountsRimsOfBothMasksAlongTheCurvedStretch) {
  // Columns 0-5 and 14-19 are the straight edge line and count for nothing. The knob's outline
  // has 8 pixels; rims: 2 outside it in mask 0, 1 on its own outline pixel in mask 1.
  const TGeneratedTemplate t = FromArt({"                    ",
                                        "                    ",
                                        "       f####f       ",
                                        "      ##....r#      ",
                                        "######..........####",
                                        "....................",
                                        "....................",
                                        "...................."});
  const template_check::TTemplateShape s = template_check::MeasureTemplate(t);
  EXPECT_EQ(s.BoundaryPixels, 8);
  EXPECT_EQ(s.PartialPixels, 3);
  EXPECT_DOUBLE_EQ(s.PartialShare(), 0.375);
}
