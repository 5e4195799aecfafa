// Run-length packing of template masks and the checking decoder.
#include <gtest/gtest.h>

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
