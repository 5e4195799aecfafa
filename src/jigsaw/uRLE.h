#pragma once
// Word-run packing of sprite pixels: runs of zero words become (n, 0), runs of non-zero words
// become n followed by the words. Bytes beyond the last whole word are kept as they are.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessellon {

class TRLE {
public:
  // Copies the bytes to pack; null or empty is ignored.
  void SetSource(const void* Data, std::size_t Size);
  void Encode();
  const std::uint8_t* Packed() const { return FPacked.data(); }
  std::size_t PackedSize() const { return FPacked.size(); }

  // Unpacking into the codec's own buffer of UnpackedSize bytes; null or zero sizes are ignored.
  void SetPacked(const void* Data, std::size_t UnpackedSize, std::size_t PackedSize);
  void Decode();
  const std::uint8_t* Unpacked() const { return FUnpacked.data(); }
  std::size_t UnpackedSize() const { return FUnpacked.size(); }

  // Unpacks into Dest, which holds DestSize bytes: never writes past it, and stops at a damaged
  // run. Returns the bytes written (DestSize when either pointer is null).
  static std::size_t DecodeTo(const std::uint8_t* Packed, std::size_t PackedSize, std::uint8_t* Dest,
                              std::size_t DestSize);
  // One-call forms.
  static std::vector<std::uint8_t> Pack(const void* Data, std::size_t Size);
  // The same into Out (emptied first), keeping its capacity for the next sprite.
  static void Pack(const void* Data, std::size_t Size, std::vector<std::uint8_t>& Out);

private:
  std::vector<std::uint8_t> FSource;
  std::vector<std::uint8_t> FPacked;
  std::vector<std::uint8_t> FPackedIn;
  std::vector<std::uint8_t> FUnpacked;
};

}  // namespace tessellon
