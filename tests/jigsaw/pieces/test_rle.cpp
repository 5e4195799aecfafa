/*
 * Tests TRLE, a run-length codec for 4-byte words, through its static Pack and DecodeTo and
 * through an instance that holds source and packed buffers. The tests check the packed size for
 * zero runs and literal runs, round trips over random and crafted byte patterns where both
 * interfaces must agree, and that damaged input never writes past the destination limit.
 */
#include <gtest/gtest.h>

#include <random>

#include "jigsaw/uRLE.h"

using namespace tessellon;

namespace {
std::vector<std::uint8_t> Unpack(const std::vector<std::uint8_t>& packed, std::size_t size) {
  // The output is pre-filled with 0xAB so that any byte the decoder leaves unwritten shows up in
  // the comparison.
  std::vector<std::uint8_t> out(size, 0xAB);
  EXPECT_EQ(TRLE::DecodeTo(packed.data(), packed.size(), out.data(), out.size()), size);
  return out;
}
}  // namespace

TEST(RLE, ZeroAndLiteralRunSizes) {
  const std::vector<std::uint32_t> zeros(1000, 0);
  // 1000 zero words pack into 8 bytes. The first byte is the low byte of the count 1000 (0x3E8).
  const auto packed = TRLE::Pack(zeros.data(), zeros.size() * 4);
  ASSERT_EQ(packed.size(), 8u);
  EXPECT_EQ(packed[0], 0xE8);  // 1000
  const std::vector<std::uint32_t> solid(1000, 0xFF102030u);
  // Non-zero words are not shortened: 1000 words cost one word each, plus one more word.
  EXPECT_EQ(TRLE::Pack(solid.data(), solid.size() * 4).size(), 1001u * 4);
}

TEST(RLE, RoundTripsRandomAndAdversarialInput) {
  std::mt19937 rng(9);
  for (int trial = 0; trial < 200; ++trial) {
    // Lengths from 0 to 299, many of them not a multiple of 4, so partial trailing words are
    // covered.
    std::size_t n = rng() % 300;
    std::vector<std::uint8_t> data(n);
    // The four patterns take turns: random bytes, mostly zeros, alternating zero and non-zero
    // words, and words with only their last byte set.
    const int mode = trial % 4;
    for (std::size_t i = 0; i < n; ++i) {
      if (mode == 0) data[i] = static_cast<std::uint8_t>(rng());
      else if (mode == 1) data[i] = (rng() % 3 == 0) ? static_cast<std::uint8_t>(rng()) : 0;
      else if (mode == 2) data[i] = ((i / 4) % 2) ? 0 : 0xFF;  // alternating words
      else data[i] = (i % 4 == 3) ? 1 : 0;                     // words non-zero only in one byte
    }
    const auto packed = TRLE::Pack(data.data(), data.size());
    EXPECT_EQ(Unpack(packed, data.size()), data) << trial;
    TRLE codec;
    codec.SetSource(data.data(), data.size());
    codec.Encode();
    // The instance codec is exercised only on non-empty input. It must give the same bytes as the
    // static Pack.
    if (n > 0) {
      EXPECT_EQ(std::vector<std::uint8_t>(codec.Packed(), codec.Packed() + codec.PackedSize()), packed);
      // SetPacked takes the unpacked size before the packed size.
      codec.SetPacked(packed.data(), data.size(), packed.size());
      codec.Decode();
      EXPECT_EQ(std::vector<std::uint8_t>(codec.Unpacked(), codec.Unpacked() + codec.UnpackedSize()), data);
    }
  }
}

TEST(RLE, DamagedPackedDataNeverWritesPastTheDestination) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 500; ++trial) {
    std::vector<std::uint8_t> junk(rng() % 64);
    // About three bytes in four are zero, so the junk often reads as runs that ask for more output
    // than the 40-byte limit.
    for (auto& b : junk) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : 0);
    // Eight guard bytes past the 40-byte limit must stay 0x5A whatever the junk says.
    std::vector<std::uint8_t> out(40 + 8, 0x5A);
    const std::size_t written = TRLE::DecodeTo(junk.data(), junk.size(), out.data(), 40);
    EXPECT_LE(written, 40u);
    for (std::size_t i = 40; i < out.size(); ++i) EXPECT_EQ(out[i], 0x5A);
  }
  std::uint8_t dest[4];
  // A null source with a non-zero size still returns the full destination size of 4.
  EXPECT_EQ(TRLE::DecodeTo(nullptr, 8, dest, 4), 4u);
}
