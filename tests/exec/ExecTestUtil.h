/*
 * Supplies the executable tests with a self-deleting temporary folder, little-endian byte builders
 * and in-place patchers, seeded random payloads, whole-file read and write, and a builder for a
 * project tail. A test builds an image with Put*, Append or ElfImage, patches header fields later
 * with Set*, writes it under a TTempDir path, and reads results back with ReadFile and Get32.
 */
#pragma once
// Helpers shared by the executable tests: a private folder, byte building and small files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace exectest {

using Bytes = std::vector<std::uint8_t>;

class TTempDir {
public:
  // mkdtemp replaces the XXXXXX in place and creates the folder; if it fails, FPath stays empty.
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vn-exec-XXXXXX").string();
    if (::mkdtemp(pattern.data())) FPath = pattern;
  }
  // The error_code overload keeps the destructor from throwing when removal fails.
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  // Copying is deleted so that only one object ever removes the folder.
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

private:
  std::string FPath;
};

inline void Put8(Bytes& B, std::uint32_t V) { B.push_back(std::uint8_t(V)); }
// Writes the low byte first, so Put16(B, 0x1234) appends 34 12.
inline void Put16(Bytes& B, std::uint32_t V) {
  B.push_back(std::uint8_t(V));
  B.push_back(std::uint8_t(V >> 8));
}
inline void Put32(Bytes& B, std::uint32_t V) {
  for (int I = 0; I < 4; ++I) B.push_back(std::uint8_t(V >> (8 * I)));
}
inline void Append(Bytes& B, const Bytes& More) { B.insert(B.end(), More.begin(), More.end()); }
// Overwrites bytes that are already present; at() throws std::out_of_range past the end instead of
// growing the vector.
inline void Set16(Bytes& B, std::size_t At, std::uint32_t V) {
  B.at(At) = std::uint8_t(V);
  B.at(At + 1) = std::uint8_t(V >> 8);
}
inline void Set32(Bytes& B, std::size_t At, std::uint32_t V) {
  for (int I = 0; I < 4; ++I) B.at(At + I) = std::uint8_t(V >> (8 * I));
}
// Reassembles four little-endian bytes and reinterprets them as signed, so FF FF FF FF reads as
// -1.
inline std::int32_t Get32(const Bytes& B, std::size_t At) {
  return std::int32_t(std::uint32_t(B.at(At)) | (std::uint32_t(B.at(At + 1)) << 8) |
                      (std::uint32_t(B.at(At + 2)) << 16) | (std::uint32_t(B.at(At + 3)) << 24));
}

// The same seed always yields the same bytes, so a failing case repeats exactly.
inline Bytes RandomBytes(std::size_t N, unsigned Seed) {
  std::mt19937 rng(Seed);
  Bytes b(N);
  for (auto& x : b) x = std::uint8_t(rng());
  return b;
}

// Something that looks like our own program image: an ELF header and arbitrary code bytes.
inline Bytes ElfImage(std::size_t N, unsigned Seed) {
  Bytes b = RandomBytes(N, Seed);
  const std::uint8_t elf[] = {0x7F, 'E', 'L', 'F'};
  // The copy assumes N is at least 4.
  std::memcpy(b.data(), elf, 4);
  return b;
}

inline void WriteFile(const std::string& Name, const Bytes& Data) {
  std::ofstream out(Name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
}
// A file that cannot be opened yields an empty vector.
inline Bytes ReadFile(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tail a project adds: the project bytes and the trailer S, O, 250577.
inline Bytes ProjectTail(const Bytes& Project, std::uint32_t Offset) {
  // Three 32-bit little-endian fields follow the project bytes, so a 10-byte project gives a
  // 22-byte tail.
  Bytes b = Project;
  Put32(b, std::uint32_t(Project.size()));
  Put32(b, Offset);
  Put32(b, 250577);
  return b;
}

}  // namespace exectest
