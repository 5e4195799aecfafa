#pragma once
// Bitmap items and bitmap collections: the pictures of skins (theme images) and the frames of
// animated images. An item keeps its picture, the bytes of the file it came from, and where and
// how long it shows as a frame; a collection owns its items and tells its listeners of changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Bitmap32.h"
#include "core/Component.h"
#include "core/Streams.h"
#include "data/uVnComponent.h"

namespace tessellon {

// How an image is meant to fill an area. Stored and copied; drawing does not read it.
enum class TVnDrawStyle : std::uint8_t {
  vndsStretch,
  vndsTile,
  vndsCenter,
  vndsTopLeft,
  vndsTopRight,
  vndsBottomLeft,
  vndsBottomRight
};

// Colour values as the files keep them: Windows colours 0x00BBGGRR, or a system colour (high bit).
constexpr std::int32_t kBitmapColorNone = 0x1FFFFFFF;                                   // no colour
constexpr std::int32_t kBitmapColorAppWorkSpace = static_cast<std::int32_t>(0x8000000C);  // system colour

// Format codes of the file an item was loaded from (TVnCustomBitmapItem::Format).
constexpr std::uint8_t kBitmapFormatJpeg = 0;
constexpr std::uint8_t kBitmapFormatBmp = 1;
constexpr std::uint8_t kBitmapFormatGif = 2;
constexpr std::uint8_t kBitmapFormatPng = 3;
constexpr std::uint8_t kBitmapFormatUnknown = 255;

// Files named by Source are read whole; anything larger is refused rather than read.
constexpr std::int64_t kMaxBitmapFileSize = std::int64_t(64) << 20;

// The format code chosen by a file name's extension (".jpg", ".jpeg", ".bmp", ".gif", ".png").
std::uint8_t BitmapFormatFromFileName(const std::string& FileName);

class TVnBitmapOwnedCollection;
class TVnCustomBitmapCollection;

class TVnCustomBitmapItem : public TObject {
public:
  // Collection may be null for a free-standing item (such as a collection's Background).
  explicit TVnCustomBitmapItem(TVnBitmapOwnedCollection* Collection = nullptr);
  ~TVnCustomBitmapItem() override;
  TVnCustomBitmapItem(const TVnCustomBitmapItem&) = delete;
  TVnCustomBitmapItem& operator=(const TVnCustomBitmapItem&) = delete;

  TVnBitmapOwnedCollection* Collection() const { return FCollection; }

  const Bitmap32& Bitmap() const { return FBitmap; }
  // Direct access for filling the picture in place; call Changed() afterwards.
  Bitmap32& MutableBitmap() { return FBitmap; }
  // Copies Value (picture and draw settings) and fires OnChange.
  void SetBitmap(const Bitmap32& Value);
  void SetBitmap(Bitmap32&& Value);

  TVnDrawStyle Style() const { return FStyle; }
  void SetStyle(TVnDrawStyle Value);

  std::int32_t TransparentColor = kBitmapColorNone;
  TMemoryStream Data;                      // bytes of the file the image was last loaded from
  std::uint8_t Format = kBitmapFormatJpeg;  // code of that file
  std::uint8_t Disposal = 0;               // disposal method of a GIF frame
  std::int32_t Duration = 100;             // frame duration in animation steps
  std::int32_t X = 0;                      // position of the frame in the animation's image
  std::int32_t Y = 0;
  TNotifyEvent OnChange;

  // Copies the bitmap, Format, Data, TransparentColor, Duration, Disposal, X, Y and Style.
  virtual void Assign(const TVnCustomBitmapItem& Source);

  // Loads the picture from a file (format by extension: JPEG, BMP, GIF first frame; PNG and
  // others decode nothing) and keeps the file's bytes in Data and its code in Format. Returns
  // false, changing nothing, when no regular file of that name exists. Undecodable pictures raise
  // EImageError; a file over kMaxBitmapFileSize raises EFOpenError.
  virtual bool LoadFromFile(const std::string& FileName);

  // Fires OnChange.
  void Changed();

protected:
  Bitmap32 FBitmap;

private:
  TVnBitmapOwnedCollection* FCollection;
  TVnDrawStyle FStyle = TVnDrawStyle::vndsStretch;
};

// The items of a bitmap collection, owned by it.
class TVnBitmapOwnedCollection {
public:
  explicit TVnBitmapOwnedCollection(TVnCustomBitmapCollection& Owner) : FOwner(Owner) {}
  TVnBitmapOwnedCollection(const TVnBitmapOwnedCollection&) = delete;
  TVnBitmapOwnedCollection& operator=(const TVnBitmapOwnedCollection&) = delete;

  TVnCustomBitmapCollection& Owner() const { return FOwner; }

  int Count() const { return static_cast<int>(FItems.size()); }
  // Index must be in 0..Count()-1 (std::out_of_range otherwise).
  TVnCustomBitmapItem& Items(int Index) const { return *FItems.at(static_cast<std::size_t>(Index)); }
  TVnCustomBitmapItem& operator[](int Index) const { return Items(Index); }

  // A new item of the owner's item class, appended.
  TVnCustomBitmapItem& Add();
  void Delete(int Index);
  void Clear() { FItems.clear(); }

  // Directory that item sources are resolved against (prefixed as it is; empty: current directory).
  std::string Folder;

private:
  TVnCustomBitmapCollection& FOwner;
  std::vector<std::unique_ptr<TVnCustomBitmapItem>> FItems;
};

class TVnCustomBitmapCollection : public TVnComponent {
public:
  TVnCustomBitmapCollection();
  ~TVnCustomBitmapCollection() override;

  TVnBitmapOwnedCollection& Items() { return FItems; }
  const TVnBitmapOwnedCollection& Items() const { return FItems; }
  int Count() const { return FItems.Count(); }

  // The class of the items this collection makes.
  virtual std::unique_ptr<TVnCustomBitmapItem> CreateItem(TVnBitmapOwnedCollection& Collection);

  // One extra item outside Items.
  TVnCustomBitmapItem& Background() { return *FBackground; }
  const TVnCustomBitmapItem& Background() const { return *FBackground; }
  std::int32_t BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(std::int32_t Value);  // stores and notifies

  std::int32_t ImageWidth() const { return FImageWidth; }
  std::int32_t ImageHeight() const { return FImageHeight; }
  void SetImageSize(std::int32_t Width, std::int32_t Height);  // notifies when the size changes

  // Empties Items and notifies.
  virtual void Clear();

  // Loads one picture as a single frame (Duration 100). With SkipHeader the stream is first set to
  // position 6; the 4 bytes read there choose JPEG ("JFIF"/"Exif", any case) or else BMP, and the
  // whole stream from position 0 is decoded. Short streams raise EReadError, bad pictures EImageError.
  void LoadFromStream(TStream& Stream, bool SkipHeader);
  // A picture decoded elsewhere as a single frame, as LoadFromStream would have made it.
  void LoadDecoded(Bitmap32&& Picture);

  // JPEG and BMP give one item; a GIF gives one item per frame: the picture as composed so far
  // within the frame's rectangle (so its transparent pixels show the frames below), at the
  // rectangle's position, with the frame's delay as Duration and its disposal.
  // The file's bytes and code go to Background's Data and Format. False when no such file exists.
  bool LoadFromFile(const std::string& FileName);

  // Batched notification: nothing is told while the count is above 0 (EndUpdate does not notify).
  // BeginUpdate / EndUpdate / UpdateCount() come from TVnComponent.

  // Listeners are told (PropertiesChanged with this collection as sender) of every change;
  // callbacks are called with the collection. Both go when their component is destroyed.
  void AddListener(TVnComponent* Listener);
  void RemoveListener(TVnComponent* Listener);
  void AddCallback(TComponent* Component, TNotifyEvent Event);
  void RemoveCallbacks(TComponent* Component);

  void Notify();

protected:
  void Notification(TComponent* Component, TOperation Operation) override;

private:
  struct TCallback {
    TComponent* Component;
    TNotifyEvent Event;
  };

  TVnBitmapOwnedCollection FItems;
  std::vector<TVnComponent*> FListeners;
  std::vector<TCallback> FCallbacks;
  std::int32_t FBackgroundColor = kBitmapColorAppWorkSpace;
  std::unique_ptr<TVnCustomBitmapItem> FBackground;
  std::int32_t FImageWidth = 0;
  std::int32_t FImageHeight = 0;
};

class TVnBitmapCollection : public TVnCustomBitmapCollection {
public:
  TVnBitmapCollection() = default;
};

}  // namespace tessellon
