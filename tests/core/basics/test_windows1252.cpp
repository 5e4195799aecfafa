/*
 * Checks the conversion between Windows-1252 bytes and UTF-8 in both directions. All 256 byte
 * values must survive the round trip. The 0x80 to 0x9F block maps to typographic characters or,
 * for the five unassigned bytes, to C1 controls, and the rest maps as Latin-1. In the other
 * direction, characters the code page lacks and malformed UTF-8 become '?', and Replaced counts
 * them.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Windows1252.h"

using namespace tessellon;

namespace {

// Both ends are included, so Bytes(0, 255) is 256 characters long.
std::string Bytes(int From, int To) {
  std::string out;
  for (int b = From; b <= To; ++b) out.push_back(static_cast<char>(b));
  return out;
}

}  // namespace

TEST(Windows1252, EveryByteSurvivesTheRoundTrip) {
  const std::string all = Bytes(0, 255);
  // The round trip only works because the five unassigned bytes decode to C1 characters that
  // encode back to the same bytes.
  const TCp1252Text back = Utf8ToCp1252(Cp1252ToUtf8(all));
  EXPECT_EQ(back.Bytes, all);
  EXPECT_EQ(back.Replaced, 0u);
}

TEST(Windows1252, CharactersOfTheBytes) {
  EXPECT_EQ(Cp1252ToUtf8(Bytes(0, 0x7F)), Bytes(0, 0x7F));
  // The typographic block, with the five unassigned bytes as their C1 control characters.
  EXPECT_EQ(Cp1252ToUtf8(Bytes(0x80, 0x9F)),
            "€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ");
  // The rest is Latin-1.
  EXPECT_EQ(Cp1252ToUtf8("\xA0\xA9\xE9\xFF"), "\u00A0©éÿ");
  // The length-3 constructor keeps the embedded NUL, which must pass through unchanged.
  EXPECT_EQ(Cp1252ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Windows1252, WhatTheCodePageCannotHoldBecomesAQuestionMark) {
  struct TCase {
    const char* Name;
    std::string Utf8;
    std::string Bytes;
    std::size_t Replaced;
  };
  // An unrepresentable but valid character costs one '?' (U+1F600 gives "?!"). Each byte of an
  // invalid sequence gets its own mark ("\xE0\x80\xAF" gives three). A sequence cut short gives
  // one mark and resumes at the next byte ("\xE2\x82" "A" gives "?A").
  const TCase cases[] = {
      {"empty", "", "", 0},
      {"typographic and Latin-1", "café “€5” – Ÿ", "caf\xE9 \x93\x80" "5\x94 \x96 \x9F", 0},
      {"unassigned bytes' C1 characters", "\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D", 0},
      {"other C1 characters have no byte", "\u0080\u0099", "??", 2},
      {"outside the code page", "ж ω", "? ?", 2},
      {"one mark for a character beyond 16 bits", "\U0001F600!", "?!", 1},
      {"the last character there is", "\U0010FFFF", "?", 1},
      {"question marks of the text are no replacements", "why?", "why?", 0},
      {"lone continuation byte", "a\x80" "b", "a?b", 1},
      {"bytes that never start UTF-8", "\xC0\xC1\xF5\xFF", "????", 4},
      {"over-long slash", "\xC0\xAF", "??", 2},
      {"over-long three-byte form", "\xE0\x80\xAF", "???", 3},
      {"encoded surrogate", "\xED\xA0\x80", "???", 3},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????", 4},
      {"cut short at the end", "a\xE2\x82", "a?", 1},
      {"cut short before the next character", "\xE2\x82" "A\xF0\x9F\x98" "\xC3\xA9", "?A?\xE9", 2},
  };
  for (const TCase& c : cases) {
    const TCp1252Text out = Utf8ToCp1252(c.Utf8);
    EXPECT_EQ(out.Bytes, c.Bytes) << c.Name;
    EXPECT_EQ(out.Replaced, c.Replaced) << c.Name;
  }
}
