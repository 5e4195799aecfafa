#include "data/uVnBGVClass.h"

#include "data/uVnStreamFunc.h"

namespace tessellon {

namespace {
constexpr std::uint8_t kLongForm = 255;
// The shortest item record: a tag byte and an empty body's length byte.
constexpr std::int64_t kMinItemRecord = 2;
}  // namespace

TVnBGVTagList::~TVnBGVTagList() {
  // Here, where Notify still frees the items.
  Clear();
}

std::int32_t TVnBGVTagList::Add(std::unique_ptr<TVnBGVBaseItem> Item) {
  if (!Item) return -1;
  // Released only once the list holds it, so a failed Add does not leak it.
  const std::int32_t Index = TVnPersistentList::Add(Item.get());
  Item.release();
  return Index;
}

void TVnBGVTagList::Notify(void* Item, TListNotification Action) {
  auto* Typed = static_cast<TVnBGVBaseItem*>(Item);
  if (Action == TListNotification::lnAdded)
    Typed->FOwner = this;
  else if (Action == TListNotification::lnDeleted)
    std::unique_ptr<TVnBGVBaseItem>{Typed}.reset();
}

void TVnCustomBGVClass::LoadFromStream(TStream& Stream) {
  const TVnStreamFunc& F = StreamFunc();
  Clear();
  if (F.ReadByte(Stream) != kVersion) return;
  try {
    Width = F.ReadInteger(Stream);
    Height = F.ReadInteger(Stream);
    Extra = F.ReadInteger(Stream);
    std::int32_t Count = F.ReadByte(Stream);
    if (Count == kLongForm) Count = F.ReadInteger(Stream);
    if (Count < 0 || Count > Stream.Remaining() / kMinItemRecord) throw EReadError();
    for (std::int32_t I = 0; I < Count; ++I) {
      std::int32_t Tag = F.ReadByte(Stream);
      if (Tag == kLongForm) Tag = F.ReadWord(Stream);
      std::unique_ptr<TVnBGVBaseItem> Item = CreateBGVItem(Tag);
      if (Item) {
        Item->ReadFromStream(Stream);
        FItems.Add(std::move(Item));
      } else {
        // No class for this tag: a plain item reads its record, and so skips it.
        TVnBGVBaseItem().ReadFromStream(Stream);
      }
    }
  } catch (...) {
    Clear();
    throw;
  }
}

void TVnCustomBGVClass::SaveToStream(TStream& Stream) const {
  const TVnStreamFunc& F = StreamFunc();
  F.WriteByte(kVersion, Stream);
  F.WriteInteger(Width, Stream);
  F.WriteInteger(Height, Stream);
  F.WriteInteger(Extra, Stream);
  F.WriteByte(kLongForm, Stream);
  F.WriteInteger(FItems.Count(), Stream);
  for (std::int32_t I = 0; I < FItems.Count(); ++I) FItems.Items(I)->WriteToStream(Stream);
}

void TVnCustomBGVClass::Assign(const TVnCustomBGVClass& Source) {
  if (&Source == this) return;
  TMemoryStream Copy;
  Source.SaveToStream(Copy);
  Copy.SetPosition(0);
  LoadFromStream(Copy);
}

}  // namespace tessellon
