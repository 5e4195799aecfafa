/*
 * Reads and writes script parameters, script items, action items and action groups as streams of
 * 32-bit integer fields, and keeps each group's list and ID set of its action items in step with
 * those items. Each level writes a marker, then chunks of code, size and content, then an end code
 * with size 0; nested levels are first saved to a memory stream so their length can precede them.
 * Loading reads code and size pairs until the end code, reads known chunks through their own
 * length fields and skips unknown ones by the chunk size. Action items report ID changes and their
 * own destruction to the group in FListedIn. Executing a script item goes through one static
 * handler slot.
 */
#include "data/uScriptAction.h"

#include <algorithm>
#include <climits>

#include "data/uVnPersistentList.h"
#include "data/uVnStreamFunc.h"
#include "services/uVnConfig.h"

namespace tessellon {

using namespace scriptstream;

namespace {

// Largest identifier an action item may draw.
constexpr int kActionIDRange = 2147483647;  // draws 0 .. 2147483646

std::int32_t ReadInt(TStream& Stream) { return StreamFunc().ReadInteger(Stream); }
void WriteInt(std::int32_t Value, TStream& Stream) { StreamFunc().WriteInteger(Value, Stream); }

// A size or count read from untrusted data: negative, or more than the stream still holds, is
// bad data, refused before anything is allocated or skipped.
std::int32_t ReadSize(TStream& Stream) {
  const std::int32_t n = ReadInt(Stream);
  // A size of 0 always passes and gives an empty block or text.
  if (n < 0 || n > Stream.Remaining()) throw EReadError();
  return n;
}

void SkipChunk(TStream& Stream, std::int32_t Size) {
  // The size comes from the chunk header of a code this reader does not know, so streams with
  // added chunk kinds still load.
  if (Size < 0 || Size > Stream.Remaining()) throw EReadError();
  Stream.Seek(Size, TSeekOrigin::soCurrent);
}

std::vector<std::uint8_t> ReadBlock(TStream& Stream) {
  const std::int32_t n = ReadSize(Stream);
  // With n of 0 the vector stays empty and ReadBuffer is not called.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
  if (n > 0) Stream.ReadBuffer(bytes.data(), n);
  return bytes;
}

std::string ReadText(TStream& Stream) {
  const std::int32_t n = ReadSize(Stream);
  return StreamFunc().ReadChars(Stream, n);
}

// A chunk size field: the content length plus the fixed fields before it must fit in 32 bits.
std::int32_t ChunkSize(std::int64_t Content, std::int64_t Extra) {
  // Extra is the bytes of fixed fields counted with the content: for example, content 2147483640
  // with Extra 8 gives 2147483648, above INT32_MAX, so EWriteError is raised instead of a negative
  // size being written.
  const std::int64_t size = Content + Extra;
  if (size > INT32_MAX) throw EWriteError();
  return static_cast<std::int32_t>(size);
}

void WriteBytes(const void* Data, std::int64_t Size, TStream& Stream) {
  // An empty vector or string writes nothing, so WriteBuffer never sees a zero size.
  if (Size > 0) Stream.WriteBuffer(Data, Size);
}

[[noreturn]] void IndexError(std::int32_t Index) {
  // Callers rely on this not returning; the message carries the bad index.
  TVnPersistentList::Error("List index out of bounds (%d)", Index);
}

TScriptExecuteHandler& HandlerSlot() {
  // A function-local static, created on first use and shared by Execute, ScriptExecuteHandler and
  // SetScriptExecuteHandler.
  static TScriptExecuteHandler handler;
  return handler;
}

}  // namespace

// --- TScriptParam / TScriptParameter -------------------------------------------------------------

std::int32_t TScriptParam::AsInteger() const {
  if (Data.size() < 4) return 0;
  // Byte by byte, so the value is little-endian on any host: bytes 2A 00 00 00 give 42.
  return static_cast<std::int32_t>(std::uint32_t(Data[0]) | (std::uint32_t(Data[1]) << 8) |
                                   (std::uint32_t(Data[2]) << 16) | (std::uint32_t(Data[3]) << 24));
}

TScriptParam& TScriptParameter::Add(std::int32_t Kind, std::int32_t Size, const void* Data) {
  // Null Data with Size 0 is allowed and gives a parameter with no bytes.
  if (Size < 0 || (Size > 0 && !Data)) throw EScriptParamErr("Invalid script parameter size.");
  auto item = std::make_unique<TScriptParam>();
  item->Kind = Kind;
  const auto* bytes = static_cast<const std::uint8_t*>(Data);
  if (Size > 0) item->Data.assign(bytes, bytes + Size);
  FItems.push_back(std::move(item));
  return *FItems.back();
}

TScriptParam& TScriptParameter::AddText(std::string_view Text) {
  // A text longer than INT32_MAX bytes could not be recorded in the 32-bit size.
  if (Text.size() > static_cast<std::size_t>(INT32_MAX)) throw EScriptParamErr("Invalid script parameter size.");
  return Add(kScriptParamText, static_cast<std::int32_t>(Text.size()), Text.data());
}

TScriptParam& TScriptParameter::AddInteger(std::int32_t Value) {
  const auto v = static_cast<std::uint32_t>(Value);
  // -1 becomes FF FF FF FF, which AsInteger reads back as -1.
  const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
  return Add(kScriptParamInteger, 4, b);
}

TScriptParam& TScriptParameter::Items(std::int32_t Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return *FItems[static_cast<std::size_t>(Index)];
}

const TScriptParam& TScriptParameter::Items(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return *FItems[static_cast<std::size_t>(Index)];
}

void TScriptParameter::Delete(std::int32_t Index) {
  if (Index < 0 || Index >= Count()) IndexError(Index);
  FItems.erase(FItems.begin() + Index);
}

void TScriptParameter::Assign(const TScriptParameter& Source) {
  if (&Source == this) return;
  // The copies are built first, so if one fails the own list stays as it was.
  std::vector<std::unique_ptr<TScriptParam>> copy;
  copy.reserve(Source.FItems.size());
  for (const auto& item : Source.FItems) copy.push_back(std::make_unique<TScriptParam>(*item));
  FItems = std::move(copy);
}

void TScriptParameter::SaveToStream(TStream& Stream) const {
  WriteInt(kParamMarker, Stream);
  for (const auto& item : FItems) {
    WriteInt(kParamChunk, Stream);
    // The chunk size counts Kind and the length field (8 bytes) plus the data: an integer
    // parameter gives 12.
    WriteInt(ChunkSize(item->Size(), 8), Stream);
    WriteInt(item->Kind, Stream);
    WriteInt(item->Size(), Stream);
    WriteBytes(item->Data.data(), item->Size(), Stream);
  }
  WriteInt(kParamEnd, Stream);
  // The end code also gets a size, because the loader always reads a code and size pair before
  // testing the code.
  WriteInt(0, Stream);
}

void TScriptParameter::LoadFromStream(TStream& Stream) {
  if (ReadInt(Stream) != kParamMarker) throw EScriptParamErr("Invalid script parameter stream.");
  for (;;) {
    const std::int32_t code = ReadInt(Stream);
    const std::int32_t size = ReadInt(Stream);
    if (code == kParamEnd) break;
    if (code == kParamChunk) {
      // The parameter carries its own size; the chunk size is not used.
      auto item = std::make_unique<TScriptParam>();
      item->Kind = ReadInt(Stream);
      item->Data = ReadBlock(Stream);
      FItems.push_back(std::move(item));
    } else {
      // Unknown codes are skipped by their chunk size.
      SkipChunk(Stream, size);
    }
  }
}

// --- TScriptItem ---------------------------------------------------------------------------------

TScriptItem::TScriptItem() : FParameter(std::make_unique<TScriptParameter>()) {}

TScriptItem::~TScriptItem() = default;

void TScriptItem::Assign(const TScriptItem& Source) {
  if (&Source == this) return;
  FID = Source.FID;
  FParameter->Assign(*Source.FParameter);
}

void TScriptItem::SaveToStream(TStream& Stream) const {
  // Saved to memory first so the parameters' length can be written before them.
  TMemoryStream params;
  FParameter->SaveToStream(params);
  WriteInt(kScriptMarker, Stream);
  WriteInt(kScriptChunk, Stream);
  WriteInt(ChunkSize(params.Size(), 12), Stream);
  WriteInt(FID, Stream);
  WriteInt(static_cast<std::int32_t>(params.Size()), Stream);
  WriteBytes(params.Memory(), params.Size(), Stream);
  WriteInt(kScriptEnd, Stream);
  WriteInt(0, Stream);
}

void TScriptItem::LoadFromStream(TStream& Stream) {
  if (ReadInt(Stream) != kScriptMarker) throw EScriptItemErr("Invalid script item stream.");
  for (;;) {
    const std::int32_t code = ReadInt(Stream);
    const std::int32_t size = ReadInt(Stream);
    if (code == kScriptEnd) break;
    if (code == kScriptChunk) {
      FID = ReadInt(Stream);
      // The block holds a complete nested parameter stream with its own marker.
      TMemoryStream params(ReadBlock(Stream));
      // A block of size 0 is an empty block: no parameters.
      if (params.Size() > 0) FParameter->LoadFromStream(params);
    } else {
      SkipChunk(Stream, size);
    }
  }
}

void TScriptItem::Execute() {
  // A copy: the executor may install another executor, or free this item, while it runs.
  const TScriptExecuteHandler handler = HandlerSlot();
  // With no handler installed, nothing happens.
  if (handler) handler(FActualSender, FID, FParameter.get());
}

// --- TActionItem ---------------------------------------------------------------------------------

TActionItem::~TActionItem() {
  // Unlists the item so its group never keeps a pointer to a freed item.
  if (FListedIn) FListedIn->ForgetAction(this);
}

void TActionItem::SetActionGroup(TActionGroup* Value) {
  // Only the first group draws an ID; moving to another group later keeps it. The loop redraws
  // until the group's ID set lacks the value.
  if (!FActionGroup && Value) {
    std::int32_t id;
    do {
      id = StandardFunc().RandomInt(kActionIDRange);
    } while (Value->HasActionID(id));
    // From AddAction, FListedIn is not yet set here, so the group is not told; AddAction inserts
    // the new ID itself afterwards.
    SetIDFromStream(id);
  }
  FActionGroup = Value;
}

void TActionItem::SetIDFromStream(std::int32_t Value) {
  // Keeps the group's ID multiset in step: one copy of the old ID is removed, the new one
  // inserted.
  if (FListedIn) FListedIn->ActionIDChanged(FID, Value);
  FID = Value;
}

TScriptItem* TActionItem::AddScript() {
  TScriptItem* item = CreateComponent<TScriptItem>();
  item->SetActionOwner(this);
  FScripts.push_back(item);
  return item;
}

TScriptItem* TActionItem::Scripts(std::int32_t Index) const {
  if (Index < 0 || Index >= ScriptCount()) IndexError(Index);
  return FScripts[static_cast<std::size_t>(Index)];
}

void TActionItem::ClearScripts() {
  std::vector<TScriptItem*> scripts;
  // FScripts is emptied first, so the removal notifications sent while freeing find nothing to
  // erase.
  scripts.swap(FScripts);
  // Last first: the component list finds them at its end.
  for (auto it = scripts.rbegin(); it != scripts.rend(); ++it) FreeComponent(*it);
}

void TActionItem::Notification(TComponent* Component, TOperation Operation) {
  if (Operation == TOperation::opRemove && Component) {
    auto it = std::find(FScripts.begin(), FScripts.end(), Component);
    // Drops a script item freed elsewhere, so FScripts keeps no freed pointer.
    if (it != FScripts.end()) FScripts.erase(it);
  }
  TComponent::Notification(Component, Operation);
}

void TActionItem::Assign(const TActionItem& Source) {
  if (&Source == this) return;
  // The ID is not copied: it is drawn per group.
  FCaption = Source.FCaption;
  ClearScripts();
  for (const TScriptItem* script : Source.FScripts) AddScript()->Assign(*script);
}

void TActionItem::SaveToStream(TStream& Stream) const {
  WriteInt(kActionMarker, Stream);
  WriteInt(kActionInfoChunk, Stream);
  // Eight bytes for ID and caption length plus the caption: caption "Go" gives a chunk size of 10.
  WriteInt(ChunkSize(static_cast<std::int64_t>(FCaption.size()), 8), Stream);
  WriteInt(FID, Stream);
  WriteInt(static_cast<std::int32_t>(FCaption.size()), Stream);
  WriteBytes(FCaption.data(), static_cast<std::int64_t>(FCaption.size()), Stream);
  for (const TScriptItem* script : FScripts) {
    TMemoryStream sub;
    script->SaveToStream(sub);
    WriteInt(kActionScriptChunk, Stream);
    WriteInt(ChunkSize(sub.Size(), 4), Stream);
    WriteInt(static_cast<std::int32_t>(sub.Size()), Stream);
    WriteBytes(sub.Memory(), sub.Size(), Stream);
  }
  WriteInt(kActionEnd, Stream);
  WriteInt(0, Stream);
}

void TActionItem::LoadFromStream(TStream& Stream) {
  if (ReadInt(Stream) != kActionMarker) throw EActionItemErr("Invalid action item stream.");
  for (;;) {
    const std::int32_t code = ReadInt(Stream);
    const std::int32_t size = ReadInt(Stream);
    if (code == kActionEnd) break;
    if (code == kActionInfoChunk) {
      const std::int32_t id = ReadInt(Stream);
      std::string caption = ReadText(Stream);
      // The ID is applied only after the caption has been read, so a bad caption leaves the ID
      // unchanged; SetIDFromStream updates the group's ID set.
      SetIDFromStream(id);
      FCaption = std::move(caption);
    } else if (code == kActionScriptChunk) {
      TMemoryStream sub(ReadBlock(Stream));
      // An empty block still adds a script item, without parameters.
      TScriptItem* script = AddScript();
      if (sub.Size() > 0) script->LoadFromStream(sub);
    } else {
      SkipChunk(Stream, size);
    }
  }
}

// --- TActionGroup --------------------------------------------------------------------------------

TActionGroup::~TActionGroup() {
  // The items outlive this part of the group (the component base frees them): unlist them now.
  for (TActionItem* item : FActions) item->FListedIn = nullptr;
  FActions.clear();
  FIDs.clear();
}

bool TActionGroup::HasActionID(std::int32_t ID) const { return FIDs.count(ID) > 0; }

TActionItem* TActionGroup::AddAction() {
  TActionItem* item = CreateComponent<TActionItem>();
  item->SetActionGroup(this);
  FActions.push_back(item);
  FIDs.insert(item->ID());
  item->FListedIn = this;
  return item;
}

TActionItem* TActionGroup::Actions(std::int32_t Index) const {
  if (Index < 0 || Index >= ActionCount()) IndexError(Index);
  return FActions[static_cast<std::size_t>(Index)];
}

void TActionGroup::DeleteAction(std::int32_t Index) {
  // Unlisted before freeing, so the item's destructor and the group's Notification find it already
  // gone.
  TActionItem* item = Actions(Index);
  ForgetAction(item);
  FreeComponent(item);
}

void TActionGroup::ClearActions() {
  std::vector<TActionItem*> actions;
  actions.swap(FActions);
  FIDs.clear();
  // FListedIn is cleared first so the destructors do not call ForgetAction on lists already
  // emptied.
  for (TActionItem* item : actions) item->FListedIn = nullptr;
  // Freed last first, as in ClearScripts.
  for (auto it = actions.rbegin(); it != actions.rend(); ++it) FreeComponent(*it);
}

void TActionGroup::ActionIDChanged(std::int32_t OldID, std::int32_t NewID) {
  auto it = FIDs.find(OldID);
  // Only one copy is erased, so a repeated ID stays for the other item: IDs {5, 5} with one
  // changed to 7 become {5, 7}.
  if (it != FIDs.end()) FIDs.erase(it);
  FIDs.insert(NewID);
}

void TActionGroup::ForgetAction(TActionItem* Item) {
  // Makes repeated calls, such as the destructor's after DeleteAction, do nothing.
  if (Item->FListedIn != this) return;
  Item->FListedIn = nullptr;
  auto pos = std::find(FActions.begin(), FActions.end(), Item);
  if (pos != FActions.end()) FActions.erase(pos);
  auto it = FIDs.find(Item->ID());
  // One copy only, as in ActionIDChanged.
  if (it != FIDs.end()) FIDs.erase(it);
}

void TActionGroup::Notification(TComponent* Component, TOperation Operation) {
  if (Operation == TOperation::opRemove && Component) {
    // Only listed items can be in the list; a partly destroyed component is never one of them.
    for (TActionItem* item : FActions)
      if (static_cast<TComponent*>(item) == Component) {
        ForgetAction(item);
        break;
      }
  }
  TComponent::Notification(Component, Operation);
}

void TActionGroup::SaveToStream(TStream& Stream) const {
  WriteInt(kGroupMarker, Stream);
  for (const TActionItem* item : FActions) {
    TMemoryStream sub;
    item->SaveToStream(sub);
    WriteInt(kGroupActionChunk, Stream);
    WriteInt(ChunkSize(sub.Size(), 4), Stream);
    WriteInt(static_cast<std::int32_t>(sub.Size()), Stream);
    WriteBytes(sub.Memory(), sub.Size(), Stream);
  }
  WriteInt(kGroupCaptionChunk, Stream);
  WriteInt(ChunkSize(static_cast<std::int64_t>(FCaption.size()), 4), Stream);
  WriteInt(static_cast<std::int32_t>(FCaption.size()), Stream);
  WriteBytes(FCaption.data(), static_cast<std::int64_t>(FCaption.size()), Stream);
  WriteInt(kGroupEnd, Stream);
  WriteInt(0, Stream);
}

void TActionGroup::LoadFromStream(TStream& Stream) {
  // Nothing after the marker is read.
  if (ReadInt(Stream) != kGroupMarker) return;
  for (;;) {
    const std::int32_t code = ReadInt(Stream);
    const std::int32_t size = ReadInt(Stream);
    if (code == kGroupEnd) break;
    if (code == kGroupCaptionChunk) {
      // The caption chunk may follow the action chunks; SaveToStream writes it last.
      FCaption = ReadText(Stream);
    } else if (code == kGroupActionChunk) {
      TMemoryStream sub(ReadBlock(Stream));
      // AddAction draws a random ID; an info chunk in the block then replaces it through
      // SetIDFromStream, which updates the ID set.
      TActionItem* item = AddAction();
      if (sub.Size() > 0) item->LoadFromStream(sub);
    } else {
      SkipChunk(Stream, size);
    }
  }
}

// --- executor ------------------------------------------------------------------------------------

const TScriptExecuteHandler& ScriptExecuteHandler() { return HandlerSlot(); }

TScriptExecuteHandler SetScriptExecuteHandler(TScriptExecuteHandler Handler) {
  // The old handler is moved out before the new one is installed and returned, so a caller can put
  // it back later.
  TScriptExecuteHandler previous = std::move(HandlerSlot());
  HandlerSlot() = std::move(Handler);
  return previous;
}

}  // namespace tessellon
