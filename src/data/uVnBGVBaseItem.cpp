/*
 * Writes and reads one item record (tag, body, properties) and keeps the table of factories that
 * turns a stream tag into a new item. WriteToStream renders the subclass's WriteBody into a memory
 * stream first, so it can pick the short length form or compress the body. ReadFromStream does the
 * reverse: it cuts the body out into its own memory stream, hands it to ReadBody, then assigns
 * each streamed property through SetProperty. The registry is a function-local vector built on
 * first use, and CreateBGVItem searches it from the end.
 */
#include "data/uVnBGVBaseItem.h"

#include <algorithm>

#include "data/uVnBGVBitmapItem.h"
#include "data/uVnBGVCommonItem.h"
#include "data/uVnBGVShape.h"
#include "data/uVnStreamFunc.h"

namespace tessellon {

namespace {

// 255 marks the long form in both the tag byte and the body length byte, so a short value runs
// from 0 to 254.
constexpr std::uint8_t kLongForm = 255;

std::vector<TVnRegisteredBGVItem>& Registry() {
  // Built in here rather than by static objects in each unit, which a static library may drop.
  static std::vector<TVnRegisteredBGVItem> Entries = {
      {TVnBGVShowFrame::kTag, &MakeBGVItem<TVnBGVShowFrame>},
      {TVnBGVBitmapItem::kTag, &MakeBGVItem<TVnBGVBitmapItem>},
      {TVnBGVPlaceObject::kTag, &MakeBGVItem<TVnBGVPlaceObject>},
      {TVnBGVShape::kTag, &MakeBGVItem<TVnBGVShape>},
  };
  return Entries;
}

}  // namespace

void TVnBGVBaseItem::WriteBody(TStream&) const {}

void TVnBGVBaseItem::ReadBody(TStream&) {}

bool TVnBGVBaseItem::SetProperty(const TVnProperty&) { return false; }

void TVnBGVBaseItem::WriteToStream(TStream& Stream) const {
  const TVnStreamFunc& F = StreamFunc();
  const std::int32_t Tag = GetTag();
  // Example: tag 4 is the single byte 4; tag 300 is byte 255 followed by the word 300, and the
  // word keeps only the low 16 bits of the tag.
  if (Tag >= 0 && Tag < kLongForm) {
    F.WriteByte(static_cast<std::uint8_t>(Tag), Stream);
  } else {
    F.WriteByte(kLongForm, Stream);
    F.WriteWord(static_cast<std::uint16_t>(Tag), Stream);
  }

  TMemoryStream Body;
  WriteBody(Body);
  // Example: a 254-byte body goes out as byte 254 and the raw bytes; a 255-byte body is compressed
  // and goes out as byte 255, the packed size as int32 and the packed bytes.
  if (Body.Size() < kLongForm) {
    F.WriteByte(static_cast<std::uint8_t>(Body.Size()), Stream);
    Stream.WriteBuffer(Body.Memory(), Body.Size());
  } else {
    TMemoryStream Packed;
    F.CompressStream(Body, Packed);
    // Compression only fails when memory runs out; an empty block would not read back.
    if (Packed.Size() == 0 || Packed.Size() > INT32_MAX) throw EWriteError();
    F.WriteByte(kLongForm, Stream);
    F.WriteInteger(static_cast<std::int32_t>(Packed.Size()), Stream);
    Stream.WriteBuffer(Packed.Memory(), Packed.Size());
  }

  // Properties carry no names or kinds on the stream, so the reader must get the same table, in
  // the same order, from GetProperties; kinds other than integer and string are skipped by both
  // sides.
  for (const TVnProperty& P : GetProperties()) {
    if (P.Kind == TVnPropertyKind::pkInteger)
      F.WriteInteger(static_cast<std::int32_t>(static_cast<std::uint32_t>(P.Integer)), Stream);
    else if (P.Kind == TVnPropertyKind::pkString)
      F.WriteString(P.Text, Stream);
  }
}

void TVnBGVBaseItem::ReadFromStream(TStream& Stream) {
  const TVnStreamFunc& F = StreamFunc();
  TMemoryStream Body;
  const std::uint8_t Short = F.ReadByte(Stream);
  // The whole body is copied out first, so ReadBody cannot read past the record, and the
  // properties that follow are read from the right place whatever ReadBody consumes.
  if (Short < kLongForm) {
    Body.SetSize(Short);
    Stream.ReadBuffer(Body.Memory(), Short);
  } else {
    const std::int32_t Packed = F.ReadInteger(Stream);
    // The length is checked against what remains before SetSize, so a bad length cannot allocate
    // more than the stream could supply.
    if (Packed <= 0 || Packed > Stream.Remaining()) throw EReadError();
    TMemoryStream Compressed;
    Compressed.SetSize(Packed);
    Stream.ReadBuffer(Compressed.Memory(), Packed);
    F.DecompressStream(Compressed, Body, kMaxBodySize);
    // Our writer only compresses bodies of 255 bytes or more, so empty means it did not inflate.
    if (Body.Size() == 0) throw EReadError();
  }
  Body.SetPosition(0);
  ReadBody(Body);

  // Property names and kinds come from this object's own table, in declaration order.
  for (TVnProperty P : GetProperties()) {
    if (P.Kind == TVnPropertyKind::pkInteger)
      P.Integer = F.ReadInteger(Stream);
    else if (P.Kind == TVnPropertyKind::pkString)
      P.Text = F.ReadString(Stream);
    else
      continue;
    SetProperty(P);
  }
}

const std::vector<TVnRegisteredBGVItem>& ItemClasses() { return Registry(); }

void RegisterItemClass(TVnBGVItemFactory Factory, std::int32_t Tag) {
  // A null factory is ignored.
  if (Factory) Registry().push_back({Tag, Factory});
}

void UnregisterItemClass(std::int32_t Tag) {
  auto& Entries = Registry();
  Entries.erase(std::remove_if(Entries.begin(), Entries.end(),
                               [Tag](const TVnRegisteredBGVItem& E) { return E.Tag == Tag; }),
                Entries.end());
}

std::unique_ptr<TVnBGVBaseItem> CreateBGVItem(std::int32_t Tag) {
  const auto& Entries = Registry();
  // Searching from the newest entry lets a later registration of a tag take over from a built-in
  // one without removing it.
  for (auto It = Entries.rbegin(); It != Entries.rend(); ++It)
    if (It->Tag == Tag) return It->Create();
  return nullptr;
}

}  // namespace tessellon
