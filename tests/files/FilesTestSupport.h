/*
 * Gives the file-format tests a chainable little-endian ByteWriter for building fixtures, a
 * self-deleting temporary folder, and file and stream helpers that go through
 * tessellon::TMemoryStream. A test chains writer calls, takes Get(), and then either wraps the
 * bytes with StreamOf or saves them with WriteFileBytes under a TempDir path, reading output back
 * with ReadFileBytes.
 */
#pragma once
// Helpers for the file-format tests: little-endian byte building and a private folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/Streams.h"

namespace filestest {

using Bytes = std::vector<std::uint8_t>;

// Appends little-endian fields, so fixtures read like the format tables.
class ByteWriter {
public:
  ByteWriter& U8(std::uint8_t V) {
    FBytes.push_back(V);
    return *this;
  }
  ByteWriter& U16(std::uint16_t V) { return U8(std::uint8_t(V)).U8(std::uint8_t(V >> 8)); }
  ByteWriter& I32(std::int32_t V) {
    // The cast keeps the two's-complement bits, so -1 writes FF FF FF FF, low half first.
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

class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vn-files-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; on failure FPath stays empty.
    if (::mkdtemp(pattern.data())) FPath = pattern;
  }
  ~TempDir() {
    // Errors are swallowed so that destruction cannot throw.
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  // Copying is deleted so that only one object removes the folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

private:
  std::string FPath;
};

inline Bytes ReadFileBytes(const std::string& Name) {
  tessellon::TMemoryStream m;
  m.LoadFromFile(Name);
  return m.Bytes();
}

inline void WriteFileBytes(const std::string& Name, const Bytes& B) { tessellon::TMemoryStream(B).SaveToFile(Name); }

}  // namespace filestest
