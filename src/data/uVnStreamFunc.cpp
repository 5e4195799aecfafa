/*
 * Shared, stateless stream helpers for little-endian integers, 32-bit length-prefixed strings and
 * sub-streams, one-shot zlib compression, size-bounded inflation and Base64. Readers check a
 * declared length against what the stream has left before allocating. CompressStream and
 * DecompressStream catch everything and report failure by their result, leaving Dest empty.
 * StreamFunc hands out the single instance.
 */
#include "data/uVnStreamFunc.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessellon {

namespace {
// Size of the copy buffer used by WriteStream and ReadStream.
constexpr std::int64_t kCopyBlock = 10000;
}

const TVnStreamFunc& StreamFunc() {
  // A function-local static is built once, on first call, with initialisation guarded by the
  // language.
  static const TVnStreamFunc instance;
  return instance;
}

void TVnStreamFunc::WriteByte(std::uint8_t Value, TStream& Stream) const { Stream.WriteBuffer(&Value, 1); }

void TVnStreamFunc::WriteWord(std::uint16_t Value, TStream& Stream) const {
  // The low byte goes first: 0x1234 is written as 34 12.
  const std::uint8_t b[2] = {std::uint8_t(Value), std::uint8_t(Value >> 8)};
  Stream.WriteBuffer(b, 2);
}

void TVnStreamFunc::WriteInteger(std::int32_t Value, TStream& Stream) const {
  const auto v = static_cast<std::uint32_t>(Value);
  const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
  Stream.WriteBuffer(b, 4);
}

void TVnStreamFunc::WriteString(std::string_view Text, TStream& Stream) const {
  // The 32-bit byte count comes first, then the bytes with no terminator.
  WriteInteger(static_cast<std::int32_t>(Text.size()), Stream);
  if (!Text.empty()) Stream.WriteBuffer(Text.data(), static_cast<std::int64_t>(Text.size()));
}

std::uint8_t TVnStreamFunc::ReadByte(TStream& Stream) const {
  std::uint8_t b = 0;
  Stream.ReadBuffer(&b, 1);
  return b;
}

std::uint16_t TVnStreamFunc::ReadWord(TStream& Stream) const {
  std::uint8_t b[2];
  Stream.ReadBuffer(b, 2);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::int32_t TVnStreamFunc::ReadInteger(TStream& Stream) const {
  std::uint8_t b[4];
  Stream.ReadBuffer(b, 4);
  return static_cast<std::int32_t>(std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) |
                                   (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24));
}

std::string TVnStreamFunc::ReadString(TStream& Stream) const {
  const std::int32_t n = ReadInteger(Stream);
  // A zero or negative length consumes only the four-byte prefix.
  if (n <= 0) return {};
  return ReadChars(Stream, n);
}

std::string TVnStreamFunc::ReadChars(TStream& Stream, std::int32_t Count) const {
  if (Count <= 0) return {};
  // Checked before allocating, so a corrupt length cannot ask for gigabytes.
  if (Count > Stream.Remaining()) throw EReadError();
  std::string s(static_cast<std::size_t>(Count), '\0');
  Stream.ReadBuffer(s.data(), Count);
  return s;
}

void TVnStreamFunc::WriteStream(TStream* Source, TStream& Dest) const {
  // A null source writes the same bytes as an empty one, so a reader cannot tell them apart.
  if (!Source) {
    WriteInteger(0, Dest);
    return;
  }
  const std::int64_t size = Source->Size();
  // The length field is 32 bits; a larger block cannot be written faithfully.
  if (size > INT32_MAX) throw EWriteError();
  WriteInteger(static_cast<std::int32_t>(size), Dest);
  // The copy always starts at the source's beginning, whatever its position, and leaves the source
  // at its end.
  Source->SetPosition(0);
  std::vector<std::uint8_t> buffer(kCopyBlock);
  while (Source->Position() < size) {
    const std::int64_t n = Source->Read(buffer.data(), kCopyBlock);
    // A read that makes no progress throws, so the loop cannot spin forever.
    if (n <= 0) throw EReadError();
    Dest.WriteBuffer(buffer.data(), n);
  }
}

void TVnStreamFunc::ReadStream(TStream& Dest, TStream& Source) const {
  const std::int32_t n = ReadInteger(Source);
  if (n < 0 || n > Source.Remaining()) throw EReadError();
  // Dest is sized to exactly n and rewound before filling. For n = 0 the buffer is empty and the
  // loop is skipped.
  Dest.SetSize(n);
  Dest.SetPosition(0);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(n, kCopyBlock)));
  std::int64_t left = n;
  while (left > 0) {
    const std::int64_t chunk = std::min<std::int64_t>(left, kCopyBlock);
    Source.ReadBuffer(buffer.data(), chunk);
    Dest.WriteBuffer(buffer.data(), chunk);
    left -= chunk;
  }
  // Dest is rewound so the caller reads the copy from its start.
  Dest.SetPosition(0);
}

bool TVnStreamFunc::CompressStream(const TMemoryStream& Source, TMemoryStream& Dest) const {
  // Clearing first makes every failure path leave Dest empty.
  Dest.Clear();
  try {
    const uLong srcLen = static_cast<uLong>(Source.Size());
    // compressBound gives the worst-case packed size, so compress2 cannot run out of room.
    uLongf outLen = compressBound(srcLen);
    std::vector<std::uint8_t> out(outLen);
    // compress2 needs a valid pointer even for zero bytes; the literal supplies one.
    const Bytef* src = Source.Size() ? Source.Memory() : reinterpret_cast<const Bytef*>("");
    if (compress2(out.data(), &outLen, src, srcLen, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    // The buffer is trimmed to the size actually produced.
    out.resize(outLen);
    Dest.Bytes() = std::move(out);
    Dest.SetPosition(0);
    return true;
  } catch (...) {
    Dest.Clear();
    return false;
  }
}

namespace {

// Inflates Source; with Out, into it (reserved to Reserve). The inflated size, or -1 for a failed
// inflation, -2 for one beyond MaxSize.
std::int64_t Inflate(const TMemoryStream& Source, std::vector<std::uint8_t>* Out, std::int64_t MaxSize) {
  z_stream zs{};
  // Until init succeeds nothing needs releasing; after it, every path reaches inflateEnd.
  if (inflateInit(&zs) != Z_OK) return -1;
  zs.next_in = const_cast<Bytef*>(Source.Memory());
  zs.avail_in = static_cast<uInt>(Source.Size());
  std::int64_t total = 0;
  std::int64_t result = 0;
  // Output comes in 64 KiB steps through a stack buffer.
  std::uint8_t chunk[65536];
  int rc = Z_OK;
  do {
    zs.next_out = chunk;
    zs.avail_out = sizeof(chunk);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      result = -1;
      break;
    }
    const std::size_t produced = sizeof(chunk) - zs.avail_out;
    // The limit is checked before appending, so Out never holds more than MaxSize. With MaxSize
    // 100 and a step yielding 120 bytes, the result is -2 and nothing from that step is kept.
    if (total + static_cast<std::int64_t>(produced) > MaxSize) {
      result = -2;
      break;
    }
    total += static_cast<std::int64_t>(produced);
    if (Out) Out->insert(Out->end(), chunk, chunk + produced);
    // Input exhausted before the end of the zlib stream: truncated data.
    if (rc == Z_OK && zs.avail_in == 0 && produced == 0) {
      result = -1;
      break;
    }
  } while (rc != Z_STREAM_END);
  inflateEnd(&zs);
  return result < 0 ? result : total;
}

// Up to this size the output grows as it comes; above it the size is measured first, so a large
// result takes its own size in memory and not the twice of a growing buffer.
constexpr std::int64_t kGrowingInflateSize = std::int64_t(64) << 20;

}  // namespace

// The first pass inflates into a growing buffer capped at the smaller of MaxSize and 64 MiB. Only
// when that cap trips and MaxSize is larger does a second pass measure the full size while keeping
// nothing. A third pass then inflates into storage reserved to exactly that size. With the default
// 1 GiB limit, a 10 MiB body takes one pass and an 80 MiB body takes three.
bool TVnStreamFunc::DecompressStream(const TMemoryStream& Source, TMemoryStream& Dest, std::int64_t MaxSize,
                                     bool* TooLarge) const {
  Dest.Clear();
  if (TooLarge) *TooLarge = false;
  try {
    std::vector<std::uint8_t> out;
    // Room for a body twice its packed size at once (pictures hardly shrink when packed): a growing
    // buffer would be copied and its fresh pages touched again at every step. Untouched room costs
    // no memory.
    out.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, std::min({MaxSize, kGrowingInflateSize, Source.Size() * 2 + 65536}))));
    std::int64_t size = Inflate(Source, &out, std::min(MaxSize, kGrowingInflateSize));
    if (size == -2 && MaxSize > kGrowingInflateSize) {
      // The partial output is released before the measuring pass.
      out = {};
      size = Inflate(Source, nullptr, MaxSize);
      if (size >= 0) {
        out.reserve(static_cast<std::size_t>(size));
        size = Inflate(Source, &out, MaxSize);
      }
    }
    if (size < 0) {
      // TooLarge is set only for the size-limit case, not for corrupt data.
      if (TooLarge) *TooLarge = size == -2;
      return false;
    }
    Dest.Bytes() = std::move(out);
    Dest.SetPosition(0);
    return true;
  } catch (...) {
    Dest.Clear();
    return false;
  }
}

// The whole source is read from its start, not from its position, and left at its end. Three bytes
// make four characters, with '=' padding: "M" gives "TQ==" and "Ma" gives "TWE=".
std::string TVnStreamFunc::EncodeBase64(TStream& Source) const {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Source.SetPosition(0);
  std::vector<std::uint8_t> in(static_cast<std::size_t>(Source.Size()));
  if (!in.empty()) Source.ReadBuffer(in.data(), static_cast<std::int64_t>(in.size()));
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    const std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = in.size() - i;
  if (rest == 1) {
    const std::uint32_t v = in[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Dest is emptied first. Any character outside the alphabet and '=' fails at once, whitespace
// included, so line-wrapped text is rejected. '=' adds a shift but no data.
bool TVnStreamFunc::DecodeBase64(std::string_view Text, TStream& Dest) const {
  Dest.SetSize(0);
  Dest.SetPosition(0);
  std::uint32_t acc = 0;
  int data = 0;    // data characters in the current group
  int shifts = 0;  // six-bit shifts in the current group, padding included
  for (const char ch : Text) {
    int v;
    if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
    else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
    else if (ch == '+') v = 62;
    else if (ch == '/') v = 63;
    else if (ch == '=') v = -1;
    else return false;
    // The 24-bit mask keeps acc to one group of four characters.
    acc = ((acc << 6) | (v < 0 ? 0 : std::uint32_t(v))) & 0xFFFFFF;
    ++shifts;
    if (v < 0) continue;
    // Four data characters make three bytes, and the group restarts.
    if (++data == 4) {
      const std::uint8_t b[3] = {std::uint8_t(acc >> 16), std::uint8_t(acc >> 8), std::uint8_t(acc)};
      Dest.WriteBuffer(b, 3);
      acc = 0;
      data = shifts = 0;
    }
  }
  if (data == 0) return true;
  // A lone leftover character carries six bits, less than one byte, so it fails.
  if (data == 1) return false;
  // A final group without its "=" padding decodes as if it were padded.
  for (; shifts < 4; ++shifts) acc = (acc << 6) & 0xFFFFFF;
  const std::uint8_t b[2] = {std::uint8_t(acc >> 16), std::uint8_t(acc >> 8)};
  // Two data characters yield one byte and three yield two: "TQ", with or without "==", gives 'M'.
  Dest.WriteBuffer(b, data == 2 ? 1 : 2);
  return true;
}

}  // namespace tessellon
