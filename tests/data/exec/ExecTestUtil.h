#pragma once
// Helpers shared by the executable tests: byte building and patching, program images, and the
// folder and file helpers of tests/support.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/Bytes.h"
#include "support/TempDir.h"

namespace exectest {

using testsupport::Bytes;
using testsupport::Put16;
using testsupport::Put32;
using testsupport::Put8;
using testsupport::RandomBytes;
using testsupport::TTempDir;

inline constexpr auto& ReadFile = testsupport::ReadBytes;
inline constexpr auto& WriteFile = testsupport::WriteBytes;

inline void Append(Bytes& B, const Bytes& More) { B.insert(B.end(), More.begin(), More.end()); }
inline void Set16(Bytes& B, std::size_t At, std::uint32_t V) {
  B.at(At) = std::uint8_t(V);
  B.at(At + 1) = std::uint8_t(V >> 8);
}
inline void Set32(Bytes& B, std::size_t At, std::uint32_t V) {
  for (int I = 0; I < 4; ++I) B.at(At + I) = std::uint8_t(V >> (8 * I));
}
inline std::int32_t Get32(const Bytes& B, std::size_t At) {
  return std::int32_t(std::uint32_t(B.at(At)) | (std::uint32_t(B.at(At + 1)) << 8) |
                      (std::uint32_t(B.at(At + 2)) << 16) | (std::uint32_t(B.at(At + 3)) << 24));
}

// Something that looks like our own program image: an ELF header and arbitrary code bytes.
inline Bytes ElfImage(std::size_t N, unsigned Seed) {
  Bytes b = RandomBytes(N, Seed);
  const std::uint8_t elf[] = {0x7F, 'E', 'L', 'F'};
  std::memcpy(b.data(), elf, 4);
  return b;
}

// The tail a project adds: the project bytes and the trailer S, O, 250577.
inline Bytes ProjectTail(const Bytes& Project, std::uint32_t Offset) {
  Bytes b = Project;
  Put32(b, std::uint32_t(Project.size()));
  Put32(b, Offset);
  Put32(b, 250577);
  return b;
}

}  // namespace exectest
