#include "Json.h"

#include <cmath>
#include <cstdio>

namespace tessellon::tool {

namespace {
// Windows-1252 0x80..0x9F; 0 marks the five undefined bytes, which map to themselves.
const char16_t kHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
}  // namespace

std::string Cp1252ToUtf8(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (const char ch : Text) {
    const auto b = static_cast<unsigned char>(ch);
    char32_t c = b;
    if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0) c = kHigh[b - 0x80];
    AppendUtf8(out, c);
  }
  return out;
}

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
