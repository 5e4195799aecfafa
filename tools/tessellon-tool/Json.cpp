/*
 * Implements the streaming JSON writer. Every value call first runs BeforeValue, which writes the
 * comma and the newline indent inside a container, unless a key has just been written. FHasItems
 * holds one flag per open container, so Begin and End calls must nest and pair. Strings are
 * escaped as they are written, and Text converts Windows-1252 to UTF-8 first.
 */
#include "Json.h"

#include <cmath>
#include <cstdio>

#include "core/Windows1252.h"

namespace tessellon::tool {

// Two lower-case hex digits per byte, high nibble first: the bytes 0x0A and 0xFF give "0aff".
std::string HexOf(const std::uint8_t* Data, std::size_t Size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(Size * 2);
  for (std::size_t i = 0; i < Size; ++i) {
    out += kDigits[Data[i] >> 4];
    out += kDigits[Data[i] & 15];
  }
  return out;
}

void JsonWriter::Indent() {
  FOut << '\n';
  for (std::size_t i = 0; i < FHasItems.size(); ++i) FOut << "  ";
}

// After a key the value stays on the key's line. Otherwise, inside a container, a comma goes
// before every element but the first. At the top level nothing is added.
void JsonWriter::BeforeValue() {
  if (FAfterKey) {
    FAfterKey = false;
    return;
  }
  if (!FHasItems.empty()) {
    if (FHasItems.back()) FOut << ',';
    FHasItems.back() = true;
    Indent();
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  FOut << '{';
  FHasItems.push_back(false);
  return *this;
}

// A container that got no element closes on the line it opened on, as {} or [].
JsonWriter& JsonWriter::EndObject() {
  const bool had = FHasItems.back();
  FHasItems.pop_back();
  if (had) Indent();
  FOut << '}';
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  FOut << '[';
  FHasItems.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  const bool had = FHasItems.back();
  FHasItems.pop_back();
  if (had) Indent();
  FOut << ']';
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view Name) {
  BeforeValue();
  WriteString(Name);
  FOut << ": ";
  FAfterKey = true;
  return *this;
}

JsonWriter& JsonWriter::Value(std::int64_t V) {
  BeforeValue();
  FOut << V;
  return *this;
}

JsonWriter& JsonWriter::Value(double V) {
  BeforeValue();
  // NaN and the infinities have no JSON form, so they are written as null. %.9g keeps nine
  // significant digits, so 0.1 prints as 0.1.
  if (!std::isfinite(V)) {
    FOut << "null";
  } else {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", V);
    FOut << buf;
  }
  return *this;
}

JsonWriter& JsonWriter::Value(bool V) {
  BeforeValue();
  FOut << (V ? "true" : "false");
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  FOut << "null";
  return *this;
}

JsonWriter& JsonWriter::Text(std::string_view V) { return Utf8(Cp1252ToUtf8(V)); }

JsonWriter& JsonWriter::Utf8(std::string_view V) {
  BeforeValue();
  WriteString(V);
  return *this;
}

void JsonWriter::WriteString(std::string_view V) {
  FOut << '"';
  for (const char ch : V) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': FOut << "\\\""; break;
      case '\\': FOut << "\\\\"; break;
      case '\n': FOut << "\\n"; break;
      case '\r': FOut << "\\r"; break;
      case '\t': FOut << "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          FOut << buf;
        } else {
          FOut << ch;
        }
    }
  }
  FOut << '"';
}

}  // namespace tessellon::tool
