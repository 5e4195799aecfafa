#pragma once
// Vector animation documents: an ordered list of tagged items (bitmaps, shapes, placements of
// shapes at depths, frame markers) with a canvas size.
//
// Stream: byte Version (1), int32 Width, int32 Height, int32 Extra, the item count (byte, or byte
// 255 then int32; always written in the long form), then every item record in list order (see
// data/uVnBGVBaseItem.h). The document of no items is 18 bytes.
#include <cstdint>
#include <memory>

#include "core/Component.h"
#include "core/Streams.h"
#include "data/uVnBGVBaseItem.h"
#include "data/uVnPersistentList.h"
#include "data/uVnPropertyTable.h"

namespace tessellon {

// The document's items, owned: deleting or clearing frees them; adding one sets its Owner.
class TVnBGVTagList : public TVnPersistentList {
public:
  TVnBGVTagList() = default;
  ~TVnBGVTagList() override;

  // Takes the item; returns its index.
  std::int32_t Add(std::unique_ptr<TVnBGVBaseItem> Item);
  template <class T>
  T* AddNew() {
    auto Item = std::make_unique<T>();
    T* Raw = Item.get();
    Add(std::move(Item));
    return Raw;
  }
  // Index outside 0..Count-1 raises EListError.
  TVnBGVBaseItem* Items(std::int32_t Index) const {
    return static_cast<TVnBGVBaseItem*>(TVnPersistentList::Items(Index));
  }

protected:
  void Notify(void* Item, TListNotification Action) override;
};

class TVnCustomBGVClass : public TComponent {
public:
  static constexpr std::uint8_t kVersion = 1;

  TVnCustomBGVClass() = default;

  TVnBGVTagList& Items() { return FItems; }
  const TVnBGVTagList& Items() const { return FItems; }

  // Canvas size in pixels, as stored (not validated here: the player refuses absurd sizes).
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // Kept and stored; 0 in the documents of this program.
  std::int32_t Extra = 0;

  // Frees every item (Width, Height and Extra stay).
  void Clear() { FItems.Clear(); }
  // Replaces the items. A first byte other than 1 leaves an empty document and is no error.
  // Unknown item tags are skipped record by record. A stream that ends early, or a count or length
  // it cannot hold, raises EReadError (a bitmap that does not decode, EImageError); the document is
  // then left without items.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;
  // A copy of Source's size, Extra and items (through the stream form).
  void Assign(const TVnCustomBGVClass& Source);

  // Published properties (Width, Height in TVnBGVClass; none here).
  virtual TVnPropertyTable GetProperties() const { return {}; }

private:
  TVnBGVTagList FItems;
};

class TVnBGVClass : public TVnCustomBGVClass {
public:
  TVnPropertyTable GetProperties() const override {
    return {TVnProperty::Int("Width", Width), TVnProperty::Int("Height", Height)};
  }
};

}  // namespace tessellon
