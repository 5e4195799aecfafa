#pragma once
// Helpers for the file-format tests: little-endian byte building.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Streams.h"
#include "support/Bytes.h"
#include "support/TempDir.h"

namespace filestest {

using testsupport::Bytes;

// Appends little-endian fields, so fixtures read like the format tables.
class ByteWriter {
public:
  ByteWriter& U8(std::uint8_t V) {
    FBytes.push_back(V);
    return *this;
  }
  ByteWriter& U16(std::uint16_t V) { return U8(std::uint8_t(V)).U8(std::uint8_t(V >> 8)); }
  ByteWriter& I32(std::int32_t V) {
    const auto u = static_cast<std::uint32_t>(V);
    return U16(std::uint16_t(u)).U16(std::uint16_t(u >> 16));
  }
  ByteWriter& Chars(std::string_view S) {
    FBytes.insert(FBytes.end(), S.begin(), S.end());
    return *this;
  }
  // i32 length, then the characters.
  ByteWriter& Counted(std::string_view S) { return I32(static_cast<std::int32_t>(S.size())).Chars(S); }
  ByteWriter& Raw(const Bytes& B) {
    FBytes.insert(FBytes.end(), B.begin(), B.end());
    return *this;
  }
  const Bytes& Get() const { return FBytes; }
  std::size_t Size() const { return FBytes.size(); }

private:
  Bytes FBytes;
};

inline tessellon::TMemoryStream StreamOf(const Bytes& B) { return tessellon::TMemoryStream(B); }

}  // namespace filestest
