#pragma once
// Typed little-endian reads and writes, length-prefixed strings and sub-streams,
// whole-buffer zlib compression and Base64: the primitives of every binary format.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Streams.h"

namespace tessellon {

class TVnStreamFunc {
public:
  // Inflated data larger than this is treated as a failed decompression; no project part comes close.
  static constexpr std::int64_t kMaxInflatedSize = std::int64_t(1) << 30;

  void WriteByte(std::uint8_t Value, TStream& Stream) const;
  void WriteWord(std::uint16_t Value, TStream& Stream) const;
  void WriteInteger(std::int32_t Value, TStream& Stream) const;
  // Strings are single-byte text: the bytes are written as they are.
  void WriteString(std::string_view Text, TStream& Stream) const;

  std::uint8_t ReadByte(TStream& Stream) const;
  std::uint16_t ReadWord(TStream& Stream) const;
  std::int32_t ReadInteger(TStream& Stream) const;
  // A length of 0 or less is the empty string; a length beyond the stream's end is a read error.
  std::string ReadString(TStream& Stream) const;
  std::string ReadChars(TStream& Stream, std::int32_t Count) const;

  // Source may be null (written as the integer 0 alone).
  void WriteStream(TStream* Source, TStream& Dest) const;
  // A negative length, or one beyond the source's end, is a read error raised before anything is allocated.
  void ReadStream(TStream& Dest, TStream& Source) const;

  // Never raise: a failure leaves Dest empty. The result tells success, for callers that must
  // tell a failed inflation from data that inflates to nothing.
  bool CompressStream(const TMemoryStream& Source, TMemoryStream& Dest) const;
  // A result beyond MaxSize fails (TooLarge, when given, tells so) without being held.
  bool DecompressStream(const TMemoryStream& Source, TMemoryStream& Dest, std::int64_t MaxSize = kMaxInflatedSize,
                        bool* TooLarge = nullptr) const;

  std::string EncodeBase64(TStream& Source) const;
  // False on an invalid character (bytes decoded before it stay in Dest).
  bool DecodeBase64(std::string_view Text, TStream& Dest) const;
};

// The one shared instance.
const TVnStreamFunc& StreamFunc();

}  // namespace tessellon
