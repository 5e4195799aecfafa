#pragma once
// Text inside every binary format is single-byte Windows-1252; everything around the game (file
// names, the tool's JSON, the Qt widgets) speaks UTF-8. These two are the only conversions.
//
// Bytes 0x80..0x9F carry the code page's typographic characters (0x80 the euro sign, ...); the
// five bytes the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
// control character of the same number, as Windows maps them, so any byte string survives the
// round trip to UTF-8 and back.
#include <cstddef>
#include <string>
#include <string_view>

namespace tessellon {

// The UTF-8 form of single-byte text. Every byte has a character, so nothing is lost.
std::string Cp1252ToUtf8(std::string_view Text);

// Text for the files and how much of it had no byte.
struct TCp1252Text {
  std::string Bytes;
  // Characters written as '?': those outside the code page (one '?' each, also for a character
  // beyond the 16-bit plane) and broken UTF-8 (one '?' for each longest run that could have begun
  // a character). 0 means the text came through whole.
  std::size_t Replaced = 0;
};

// The Windows-1252 form of UTF-8 text; a character the code page cannot hold becomes '?'.
TCp1252Text Utf8ToCp1252(std::string_view Utf8);

}  // namespace tessellon
