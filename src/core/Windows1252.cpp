#include "core/Windows1252.h"

#include <array>
#include <cstdint>

namespace tessellon {

namespace {

// 0x80..0x9F. The unassigned bytes keep their C1 control character.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    // The code page reaches no further than the 16-bit plane.
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

// The byte of a character, or -1 when the code page has none.
int ByteOf(char32_t C) {
  if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return static_cast<int>(C);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == C) return static_cast<int>(0x80 + i);
  return -1;
}

constexpr char32_t kBroken = 0xFFFFFFFF;

// Decodes one character at Text[I] and moves I past it. Broken input gives kBroken and moves past
// the longest run of bytes that could have begun a character (at least one byte), so a broken
// sequence never swallows the start of the next character.
char32_t NextChar(std::string_view Text, std::size_t& I) {
  const auto b = static_cast<unsigned char>(Text[I++]);
  if (b < 0x80) return b;
  std::size_t more;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  char32_t c;
  if (b >= 0xC2 && b <= 0xDF) {
    more = 1;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more = 2;
    c = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;  // no over-long forms
    if (b == 0xED) hi = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    more = 3;
    c = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return kBroken;  // a continuation byte, an over-long lead or no lead at all
  }
  for (std::size_t k = 0; k < more; ++k) {
    if (I >= Text.size()) return kBroken;
    const auto t = static_cast<unsigned char>(Text[I]);
    if (t < (k == 0 ? lo : 0x80) || t > (k == 0 ? hi : 0xBF)) return kBroken;
    c = c << 6 | (t & 0x3F);
    ++I;
  }
  return c;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (const char ch : Text) {
    const auto b = static_cast<unsigned char>(ch);
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t(b));
  }
  return out;
}

TCp1252Text Utf8ToCp1252(std::string_view Utf8) {
  TCp1252Text out;
  out.Bytes.reserve(Utf8.size());
  for (std::size_t i = 0; i < Utf8.size();) {
    const char32_t c = NextChar(Utf8, i);
    const int byte = c == kBroken ? -1 : ByteOf(c);
    if (byte < 0) {
      out.Bytes += '?';
      ++out.Replaced;
    } else {
      out.Bytes += static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace tessellon
