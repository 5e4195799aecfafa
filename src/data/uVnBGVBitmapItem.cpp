/*
 * Stores the item's picture in the body as a format byte, a length and a 32-bit BMP file, and
 * reads it back into Image.
 */
#include "data/uVnBGVBitmapItem.h"

#include "core/ImageCodecs.h"
#include "data/uVnStreamFunc.h"

namespace tessellon {

void TVnBGVBitmapItem::WriteBody(TStream& Stream) const {
  const TVnStreamFunc& F = StreamFunc();
  F.WriteByte(kFormatBmp, Stream);
  if (Image.Empty()) {
    // A BMP file cannot hold an empty picture; size 0 reads back as an empty Image.
    F.WriteInteger(0, Stream);
    return;
  }
  const std::vector<std::uint8_t> File = EncodeBmp(Image, TBmpFormat::bf32);
  F.WriteInteger(static_cast<std::int32_t>(File.size()), Stream);
  Stream.WriteBuffer(File.data(), static_cast<std::int64_t>(File.size()));
}

void TVnBGVBitmapItem::ReadBody(TStream& Stream) {
  const TVnStreamFunc& F = StreamFunc();
  // Image is cleared first, so an unknown format or a size of 0 leaves it empty rather than
  // holding the previous picture.
  Image.SetSize(0, 0);
  const std::uint8_t Format = F.ReadByte(Stream);
  const std::int32_t Size = F.ReadInteger(Stream);
  if (Size < 0 || Size > Stream.Remaining()) throw EReadError();
  // With another format the bytes after the size stay unread; the body was already cut out of the
  // record, so the properties still read correctly.
  if (Format != kFormatBmp || Size == 0) return;
  Image = LoadBmp(Stream, Size);
  // A loaded picture always gets the same opaque draw settings the constructor gives a new item.
  Image.DrawMode = TDrawMode::dmOpaque;
  Image.MasterAlpha = 255;
}

TVnPropertyTable TVnBGVBitmapItem::GetProperties() const { return {TVnProperty::Int("ObjectID", ObjectID)}; }

bool TVnBGVBitmapItem::SetProperty(const TVnProperty& Value) {
  if (Value.Name != "ObjectID") return false;
  ObjectID = static_cast<std::int32_t>(Value.Integer);
  return true;
}

}  // namespace tessellon
