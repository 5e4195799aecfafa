#pragma once
// Byte building for file-format fixtures (little-endian, as every format here stores integers)
// and whole-file reading and writing.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

inline void Put8(Bytes& B, std::uint32_t V) { B.push_back(std::uint8_t(V)); }
inline void Put16(Bytes& B, std::uint32_t V) {
  B.push_back(std::uint8_t(V));
  B.push_back(std::uint8_t(V >> 8));
}
inline void Put32(Bytes& B, std::uint32_t V) {
  for (int I = 0; I < 4; ++I) B.push_back(std::uint8_t(V >> (8 * I)));
}
inline void PutInt(Bytes& B, std::int32_t V) { Put32(B, std::uint32_t(V)); }

// The same bytes for the same seed on every run.
inline Bytes RandomBytes(std::size_t N, unsigned Seed) {
  std::mt19937 rng(Seed);
  Bytes b(N);
  for (auto& x : b) x = std::uint8_t(rng());
  return b;
}

inline Bytes ReadBytes(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline std::string ReadText(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both writers make the folders the file needs and replace what was there.
inline void WriteBytes(const std::string& Name, const Bytes& Data) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(Name).parent_path(), ec);
  std::ofstream out(Name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
}
inline void WriteText(const std::string& Name, const std::string& Text) {
  WriteBytes(Name, Bytes(Text.begin(), Text.end()));
}

}  // namespace testsupport
