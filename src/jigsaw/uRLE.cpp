/*
 * Packs a byte buffer into runs of 4-byte words and unpacks it again. The member forms copy their
 * input into the codec's own buffers, so call SetSource before Encode and SetPacked before Decode.
 * Pack and DecodeTo work directly on the caller's memory.
 */
#include "jigsaw/uRLE.h"

#include <algorithm>
#include <cstring>

namespace tessellon {

namespace {
// memcpy reads an unaligned word in host byte order, so packed data follows the machine's
// endianness.
inline std::uint32_t Word(const std::uint8_t* P) {
  std::uint32_t w;
  std::memcpy(&w, P, 4);
  return w;
}
inline void PutWord(std::vector<std::uint8_t>& Out, std::uint32_t W) {
  const std::size_t at = Out.size();
  Out.resize(at + 4);
  std::memcpy(Out.data() + at, &W, 4);
}
}  // namespace

std::vector<std::uint8_t> TRLE::Pack(const void* Data, std::size_t Size) {
  std::vector<std::uint8_t> out;
  out.reserve(Size / 2 + 16);
  Pack(Data, Size, out);
  return out;
}

void TRLE::Pack(const void* Data, std::size_t Size, std::vector<std::uint8_t>& out) {
  out.clear();
  const auto* in = static_cast<const std::uint8_t*>(Data);
  const std::size_t words = Size / 4;
  std::size_t i = 0;
  // Example: the words 0, 0, 7 pack as the words 2, 0, 1, 7. That is two zero words, then a
  // literal run of one word.
  while (i < words) {
    std::size_t j = i;
    if (Word(in + 4 * i) == 0) {
      while (j < words && Word(in + 4 * j) == 0) ++j;
      PutWord(out, static_cast<std::uint32_t>(j - i));
      PutWord(out, 0);
    } else {
      while (j < words && Word(in + 4 * j) != 0) ++j;
      PutWord(out, static_cast<std::uint32_t>(j - i));
      const std::size_t at = out.size();
      out.resize(at + 4 * (j - i));
      std::memcpy(out.data() + at, in + 4 * i, 4 * (j - i));
    }
    i = j;
  }
  // The 0 to 3 bytes beyond the last whole word are appended raw after the runs.
  out.insert(out.end(), in + 4 * words, in + Size);
}

void TRLE::SetSource(const void* Data, std::size_t Size) {
  if (!Data || Size == 0) return;
  const auto* p = static_cast<const std::uint8_t*>(Data);
  FSource.assign(p, p + Size);
}

void TRLE::Encode() { FPacked = Pack(FSource.data(), FSource.size()); }

// FUnpacked is zero-filled here, so any bytes Decode does not reach stay 0.
void TRLE::SetPacked(const void* Data, std::size_t UnpackedSize, std::size_t PackedSize) {
  if (!Data || UnpackedSize == 0 || PackedSize == 0) return;
  const auto* p = static_cast<const std::uint8_t*>(Data);
  FPackedIn.assign(p, p + PackedSize);
  FUnpacked.assign(UnpackedSize, 0);
}

void TRLE::Decode() { DecodeTo(FPackedIn.data(), FPackedIn.size(), FUnpacked.data(), FUnpacked.size()); }

std::size_t TRLE::DecodeTo(const std::uint8_t* Packed, std::size_t PackedSize, std::uint8_t* Dest,
                           std::size_t DestSize) {
  if (!Packed || !Dest) return DestSize;
  std::size_t in = 0;
  std::size_t out = 0;
  // Each run needs at least 8 bytes: the count plus one more word.
  while (in + 8 <= PackedSize) {
    const std::size_t n = Word(Packed + in);
    const std::uint32_t next = Word(Packed + in + 4);
    in += 4;
    // A zero word after the count marks a zero run. Pack never starts a literal run with a zero
    // word, which keeps the two kinds apart.
    if (next == 0) {
      in += 4;
      // Both copies are clamped to the room left in Dest, so out never passes DestSize.
      const std::size_t bytes = std::min(n * 4, DestSize - out);
      std::memset(Dest + out, 0, bytes);
      out += bytes;
    } else {
      // A literal run: n words follow (the first of them is `next`).
      if (n > (PackedSize - in) / 4) break;
      const std::size_t bytes = std::min(n * 4, DestSize - out);
      std::memcpy(Dest + out, Packed + in, bytes);
      out += bytes;
      in += n * 4;
    }
    // Returning as soon as Dest is full skips the trailing raw bytes.
    if (out == DestSize) return out;
  }
  // Trailing bytes beyond the last run are copied as they are.
  const std::size_t rest = std::min(PackedSize - in, DestSize - out);
  std::memcpy(Dest + out, Packed + in, rest);
  return out + rest;
}

}  // namespace tessellon
