#pragma once
// Items of vector animation documents, and the registry that maps stream tags to item classes.
//
// An item record on a stream is: the tag (byte, or byte 255 then a 16-bit tag), the body (byte
// n < 255 then n bytes; or byte 255, int32 m and m bytes of zlib data when the body is 255 bytes
// or longer), then the published properties in declaration order (integers as int32, text as
// counted strings). A class's own content lives in its body (WriteBody / ReadBody); because the
// properties are read after the body, a property value wins over the same value in the body.
//
// Set-up and tear-down are the constructors and destructors of the classes.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Component.h"
#include "core/Streams.h"
#include "data/uVnPropertyTable.h"

namespace tessellon {

class TVnBGVTagList;

class TVnBGVBaseItem : public TObject {
public:
  // A compressed body may inflate to at most this: the BMP file of the largest bitmap and more.
  static constexpr std::int64_t kMaxBodySize = std::int64_t(4) * 16384 * 16384 + 65536;

  TVnBGVBaseItem() = default;
  TVnBGVBaseItem(const TVnBGVBaseItem&) = delete;
  TVnBGVBaseItem& operator=(const TVnBGVBaseItem&) = delete;

  // The stream tag of the class (0 for the base, which is never registered).
  virtual std::int32_t GetTag() const { return 0; }
  virtual const char* ClassName() const { return "TVnBGVBaseItem"; }

  // The class's own content. Body streams are memory streams positioned at 0.
  virtual void WriteBody(TStream& Stream) const;
  virtual void ReadBody(TStream& Stream);

  // The whole record: tag, body, properties.
  void WriteToStream(TStream& Stream) const;
  // Body and properties; the tag has been read by the caller. A record that ends early, a body
  // length beyond what remains, or a compressed body that does not inflate raises EReadError.
  void ReadFromStream(TStream& Stream);

  // Published properties in declaration order (none in the base). Only pkInteger and pkString
  // properties are streamed.
  virtual TVnPropertyTable GetProperties() const { return {}; }
  // Assigns a property by name (integers are truncated to the property's type, as a stored
  // ordinal would be); false when the class has no such property.
  virtual bool SetProperty(const TVnProperty& Value);

  std::int32_t ObjectID = 0;
  // The document's item list holding this item; set when it is added there.
  TVnBGVTagList* Owner() const { return FOwner; }

private:
  friend class TVnBGVTagList;
  TVnBGVTagList* FOwner = nullptr;
};

// --- Registry of item classes ---------------------------------------------------------------------
// Factory functions stand in for class references. The built-in classes (ShowFrame 1, BitmapItem 2,
// PlaceObject 3, Shape 4) are there from the first use on. Main thread only.
using TVnBGVItemFactory = std::unique_ptr<TVnBGVBaseItem> (*)();

struct TVnRegisteredBGVItem {
  std::int32_t Tag = 0;
  TVnBGVItemFactory Create = nullptr;
};

template <class T>
std::unique_ptr<TVnBGVBaseItem> MakeBGVItem() {
  return std::make_unique<T>();
}

// All entries in registration order.
const std::vector<TVnRegisteredBGVItem>& ItemClasses();
// Adds an entry; a later registration of a tag takes over from an earlier one.
void RegisterItemClass(TVnBGVItemFactory Factory, std::int32_t Tag);
template <class T>
void RegisterItemClass(std::int32_t Tag) {
  RegisterItemClass(&MakeBGVItem<T>, Tag);
}
// Removes every entry of Tag (built-ins included).
void UnregisterItemClass(std::int32_t Tag);
// A new item of the class registered for Tag, or null when there is none.
std::unique_ptr<TVnBGVBaseItem> CreateBGVItem(std::int32_t Tag);

}  // namespace tessellon
