/*
 * Loads pictures from files and streams into bitmap items and collections, and keeps each source
 * file's bytes beside the decoded picture. ReadPictureFile gives both file loaders the whole file,
 * and BitmapFormatFromFileName picks the decoder from the extension. A GIF is split into one item
 * per frame through CropFrame. Items report edits through OnChange, and a collection reports its
 * own changes through Notify, which stays silent while an update is in force, so multi-step loads
 * can announce their changes once at the end.
 */
#include "gui/uVnBitmap.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/ImageCodecs.h"
#include "data/uVnStreamFunc.h"

namespace tessellon {

namespace {

// Each byte goes through unsigned char before std::tolower, since a negative char value is outside
// the range tolower accepts.
std::string Lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

// The bytes of FileName, or false when it is not an existing regular file. Devices, pipes and
// directories count as absent, so a project naming "/dev/zero" cannot make us read forever.
bool ReadPictureFile(const std::string& FileName, TMemoryStream& Bytes) {
  if (FileName.empty()) return false;
  std::error_code ec;
  const std::filesystem::path path(FileName);
  // An error from the status query also counts as absent, so missing, unreadable and non-regular
  // paths all return false without throwing.
  if (!std::filesystem::is_regular_file(path, ec) || ec) return false;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return false;
  if (size > static_cast<std::uintmax_t>(kMaxBitmapFileSize))
    throw EFOpenError("Cannot open file \"" + FileName + "\". The picture file is too large");
  TFileStream file(FileName, TFileMode::fmOpenRead);
  // The size is checked again on the opened stream, which covers a file that grew between
  // file_size and the open; the buffer is then sized from this second value.
  const std::int64_t n = file.Size();
  if (n > kMaxBitmapFileSize)
    throw EFOpenError("Cannot open file \"" + FileName + "\". The picture file is too large");
  // Bytes is touched only after both checks pass, and it is rewound so that readers start at the
  // first byte.
  Bytes.Clear();
  Bytes.SetSize(n);
  file.ReadBuffer(Bytes.Memory(), n);
  Bytes.SetPosition(0);
  return true;
}

// The frame's own rectangle of a GIF frame that was composed onto the whole logical screen.
Bitmap32 CropFrame(const TGifFrame& Frame) {
  // Clipping to the image bounds keeps the copy inside the composed screen: a frame reaching past
  // an edge copies only the part inside, and one wholly outside gives an empty bitmap.
  const TRect r = IntersectRect(MakeRect(Frame.Left, Frame.Top, Frame.Width, Frame.Height),
                                Frame.Image.BoundsRect());
  Bitmap32 out;
  if (r.IsEmpty()) return out;
  out.SetSize(r.Width(), r.Height());
  for (int y = 0; y < r.Height(); ++y)
    std::copy_n(Frame.Image.ScanLine(r.Top + y) + r.Left, r.Width(), out.ScanLine(y));
  return out;
}

}  // namespace

std::uint8_t BitmapFormatFromFileName(const std::string& FileName) {
  // The extension is lowered, so "PHOTO.JPG" gives ".jpg" and the JPEG code; a name with no
  // extension gives an empty string and the unknown code.
  const std::string ext = Lower(std::filesystem::path(FileName).extension().string());
  if (ext == ".jpg" || ext == ".jpeg") return kBitmapFormatJpeg;
  if (ext == ".bmp") return kBitmapFormatBmp;
  if (ext == ".gif") return kBitmapFormatGif;
  if (ext == ".png") return kBitmapFormatPng;
  return kBitmapFormatUnknown;
}

// --- TVnCustomBitmapItem -------------------------------------------------------------------------

TVnCustomBitmapItem::TVnCustomBitmapItem(TVnBitmapOwnedCollection* Collection) : FCollection(Collection) {}

TVnCustomBitmapItem::~TVnCustomBitmapItem() = default;

void TVnCustomBitmapItem::SetBitmap(const Bitmap32& Value) {
  // The address check keeps a self-assignment from touching the bitmap, but OnChange fires in
  // every case.
  if (&Value != &FBitmap) FBitmap = Value;
  Changed();
}

void TVnCustomBitmapItem::SetBitmap(Bitmap32&& Value) {
  if (&Value != &FBitmap) FBitmap = std::move(Value);
  Changed();
}

void TVnCustomBitmapItem::SetStyle(TVnDrawStyle Value) {
  FStyle = Value;
  Changed();
}

void TVnCustomBitmapItem::Changed() {
  if (OnChange) OnChange(this);
}

// OnChange and the owning collection are not copied, so the target keeps its own handler and
// place; Data gets a copy of the bytes rewound to the start, and OnChange fires once at the end.
void TVnCustomBitmapItem::Assign(const TVnCustomBitmapItem& Source) {
  if (&Source == this) return;
  FBitmap = Source.FBitmap;
  Format = Source.Format;
  Data.Bytes() = Source.Data.Bytes();
  Data.SetPosition(0);
  TransparentColor = Source.TransparentColor;
  Duration = Source.Duration;
  Disposal = Source.Disposal;
  X = Source.X;
  Y = Source.Y;
  FStyle = Source.FStyle;
  Changed();
}

// A decoder that throws does so before any member is assigned, so the item stays as it was. For
// PNG and unknown formats the previous picture stays, while Data and Format still take the new
// file.
bool TVnCustomBitmapItem::LoadFromFile(const std::string& FileName) {
  TMemoryStream bytes;
  if (!ReadPictureFile(FileName, bytes)) return false;
  const std::uint8_t format = BitmapFormatFromFileName(FileName);
  const std::uint8_t* p = bytes.Memory();
  const std::size_t n = bytes.Bytes().size();
  switch (format) {
    case kBitmapFormatJpeg: FBitmap = LoadJpeg(p, n); break;
    case kBitmapFormatBmp: FBitmap = LoadBmp(p, n); break;
    case kBitmapFormatGif: FBitmap = LoadGif(p, n); break;
    default: break;  // PNG and unknown files are kept as bytes only
  }
  // Moving the bytes out of the local stream avoids a second copy of a file that may be up to
  // kMaxBitmapFileSize.
  Data.Bytes() = std::move(bytes.Bytes());
  Data.SetPosition(0);
  Format = format;
  Changed();
  return true;
}

// --- TVnBitmapOwnedCollection --------------------------------------------------------------------

TVnCustomBitmapItem& TVnBitmapOwnedCollection::Add() {
  // The item comes from the owner's virtual CreateItem, so a derived collection's item class is
  // used. The returned reference stays valid while the item is listed, because the vector holds
  // pointers.
  FItems.push_back(FOwner.CreateItem(*this));
  return *FItems.back();
}

void TVnBitmapOwnedCollection::Delete(int Index) {
  // Index is checked against Count first and reported in the message; erasing destroys the item
  // and shifts later items down by one.
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  FItems.erase(FItems.begin() + Index);
}

// --- TVnCustomBitmapCollection -------------------------------------------------------------------

TVnCustomBitmapCollection::TVnCustomBitmapCollection()
    : FItems(*this), FBackground(std::make_unique<TVnCustomBitmapItem>()) {
  // EndUpdate alone does not notify: changes made meanwhile were never announced.
  SetNotifyOnEndUpdate(false);
}

TVnCustomBitmapCollection::~TVnCustomBitmapCollection() {
  // Items may refer back to the collection while they go.
  FItems.Clear();
}

// This base factory makes plain items that point back to the list that will hold them.
std::unique_ptr<TVnCustomBitmapItem> TVnCustomBitmapCollection::CreateItem(TVnBitmapOwnedCollection& Collection) {
  return std::make_unique<TVnCustomBitmapItem>(&Collection);
}

void TVnCustomBitmapCollection::SetBackgroundColor(std::int32_t Value) {
  FBackgroundColor = Value;
  Notify();
}

void TVnCustomBitmapCollection::SetImageSize(std::int32_t Width, std::int32_t Height) {
  // An unchanged size returns early, so loading same-sized pictures again does not notify.
  if (Width == FImageWidth && Height == FImageHeight) return;
  FImageWidth = Width;
  FImageHeight = Height;
  Notify();
}

void TVnCustomBitmapCollection::Clear() {
  FItems.Clear();
  Notify();
}

void TVnCustomBitmapCollection::LoadFromStream(TStream& Stream, bool SkipHeader) {
  // Without SkipHeader the four marker bytes are read from wherever the stream stands; either way,
  // decoding restarts at position 0.
  if (SkipHeader) Stream.SetPosition(6);
  Clear();
  TVnCustomBitmapItem& item = FItems.Add();
  item.Duration = 100;
  // Lowering the four bytes makes "JFIF", "jfif" and "Exif" all match; anything else, a PNG
  // included, goes to the BMP decoder.
  const std::string marker = Lower(StreamFunc().ReadChars(Stream, 4));
  Stream.SetPosition(0);
  if (marker != "jfif" && marker != "exif") {
    item.SetBitmap(LoadBmp(Stream));
    SetImageSize(item.Bitmap().Width(), item.Bitmap().Height());
    return;
  }
  Bitmap32 picture;
  // The JPEG decode runs inside an update bracket that is closed on both success and failure; if
  // it throws, the collection keeps the single fresh item with no picture.
  BeginUpdate();
  try {
    picture = LoadJpeg(Stream);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  // The size is set before the picture, so the size notification reaches listeners while the item
  // still has no bitmap.
  SetImageSize(picture.Width(), picture.Height());
  item.SetBitmap(std::move(picture));
}

// These are the same steps that end LoadFromStream, without a decoder: Clear, one item with
// Duration 100, the size, then the picture.
void TVnCustomBitmapCollection::LoadDecoded(Bitmap32&& Picture) {
  Clear();
  TVnCustomBitmapItem& item = FItems.Add();
  item.Duration = 100;
  SetImageSize(Picture.Width(), Picture.Height());
  item.SetBitmap(std::move(Picture));
}

// Decoding runs before FItems.Clear, so a throwing decoder leaves the old items in place, and
// every change is announced by the single Notify after EndUpdate. PNG and unknown formats leave
// the items untouched but still replace Background's bytes and return true.
bool TVnCustomBitmapCollection::LoadFromFile(const std::string& FileName) {
  TMemoryStream bytes;
  if (!ReadPictureFile(FileName, bytes)) return false;
  const std::uint8_t format = BitmapFormatFromFileName(FileName);
  const std::uint8_t* p = bytes.Memory();
  const std::size_t n = bytes.Bytes().size();
  BeginUpdate();
  try {
    if (format == kBitmapFormatJpeg || format == kBitmapFormatBmp) {
      Bitmap32 picture = format == kBitmapFormatJpeg ? LoadJpeg(p, n) : LoadBmp(p, n);
      FItems.Clear();
      TVnCustomBitmapItem& item = FItems.Add();
      SetImageSize(picture.Width(), picture.Height());
      item.SetBitmap(std::move(picture));
    } else if (format == kBitmapFormatGif) {
      const TGifAnimation anim = LoadGifAnimation(p, n);
      FItems.Clear();
      for (const TGifFrame& frame : anim.Frames) {
        TVnCustomBitmapItem& item = FItems.Add();
        item.SetBitmap(CropFrame(frame));
        item.Duration = frame.DelayCs;
        item.Disposal = static_cast<std::uint8_t>(frame.Disposal);
        // Negative offsets are clamped to 0, matching CropFrame, which drops any part of a frame
        // left of or above the screen.
        item.X = std::max(frame.Left, 0);
        item.Y = std::max(frame.Top, 0);
      }
      SetImageSize(anim.Width, anim.Height);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  // Background takes the bytes only after decoding has succeeded.
  FBackground->Data.Bytes() = std::move(bytes.Bytes());
  FBackground->Data.SetPosition(0);
  FBackground->Format = format;
  EndUpdate();
  Notify();
  return true;
}

void TVnCustomBitmapCollection::AddListener(TVnComponent* Listener) {
  // Null and already-registered listeners are ignored, so each listener is told once per Notify.
  // FreeNotification lets the listener's destruction reach Notification, which drops it.
  if (!Listener || std::find(FListeners.begin(), FListeners.end(), Listener) != FListeners.end()) return;
  FListeners.push_back(Listener);
  FreeNotification(Listener);
}

void TVnCustomBitmapCollection::RemoveListener(TVnComponent* Listener) { std::erase(FListeners, Listener); }

void TVnCustomBitmapCollection::AddCallback(TComponent* Component, TNotifyEvent Event) {
  // Callbacks are not deduplicated, so adding the same component twice calls both events. A null
  // component is kept but gets no free notification, so only RemoveCallbacks(nullptr) removes it.
  FCallbacks.push_back({Component, std::move(Event)});
  if (Component) FreeNotification(Component);
}

void TVnCustomBitmapCollection::RemoveCallbacks(TComponent* Component) {
  std::erase_if(FCallbacks, [&](const TCallback& c) { return c.Component == Component; });
}

void TVnCustomBitmapCollection::Notify() {
  // While an update is in force the change is dropped, not queued, which is why LoadFromFile calls
  // Notify explicitly after EndUpdate.
  if (UpdateCount() > 0) return;
  // Copies: a listener may add or remove listeners while it is told.
  const std::vector<TVnComponent*> listeners = FListeners;
  // Listeners are told before callbacks.
  for (TVnComponent* l : listeners) l->PropertiesChanged(this);
  const std::vector<TCallback> callbacks = FCallbacks;
  for (const TCallback& c : callbacks)
    if (c.Event) c.Event(this);
}

void TVnCustomBitmapCollection::Notification(TComponent* Component, TOperation Operation) {
  TVnComponent::Notification(Component, Operation);
  if (Operation != TOperation::opRemove) return;
  // Listeners and callbacks of a component being removed are dropped, so that no later Notify
  // calls into a destroyed object.
  std::erase_if(FListeners, [&](TVnComponent* l) { return static_cast<TComponent*>(l) == Component; });
  RemoveCallbacks(Component);
}

}  // namespace tessellon
