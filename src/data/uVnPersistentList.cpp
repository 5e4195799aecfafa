/*
 * Keeps an array of untyped pointers whose capacity is tracked apart from the count and grows in
 * steps. Each non-null item that is added or removed is reported through the overridable Notify.
 * Out-of-range indexes, counts and capacities go through Error, which throws EListError.
 */
#include "data/uVnPersistentList.h"

#include <algorithm>

#include "core/Errors.h"

namespace tessellon {

// The qualified call reaches the base Clear; during base destruction Notify dispatches only to the
// base version, which does nothing.
TVnPersistentList::~TVnPersistentList() { TVnPersistentList::Clear(); }

// Only the first "%d" is replaced; a message without one is thrown as it is.
void TVnPersistentList::Error(const std::string& Message, std::int64_t Data) {
  std::string text = Message;
  const auto at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(Data));
  throw EListError(text);
}

// Null items are stored and counted but never notified.
std::int32_t TVnPersistentList::Add(void* Item) {
  if (FCount == FCapacity) Grow();
  const std::int32_t index = FCount;
  FList[static_cast<std::size_t>(index)] = Item;
  ++FCount;
  if (Item) Notify(Item, TListNotification::lnAdded);
  return index;
}

// Capacities up to 8 grow by 4, 9 to 64 by 16, and larger ones by a quarter: 100 becomes 125.
void TVnPersistentList::Grow() {
  std::int32_t delta = 4;
  if (FCapacity > 64) delta = FCapacity / 4;
  else if (FCapacity > 8) delta = 16;
  SetCapacity(FCapacity + delta);
}

void TVnPersistentList::Delete(std::int32_t Index) {
  if (Index < 0 || Index >= FCount) Error("List index out of bounds (%d)", Index);
  void* item = FList[static_cast<std::size_t>(Index)];
  --FCount;
  // The count is already lowered, so this range ends at the old last item, which moves into the
  // slot before it.
  std::copy(FList.begin() + Index + 1, FList.begin() + FCount + 1, FList.begin() + Index);
  // The freed slot is nulled so no stale pointer stays beyond the count.
  FList[static_cast<std::size_t>(FCount)] = nullptr;
  if (item) Notify(item, TListNotification::lnDeleted);
}

void* TVnPersistentList::Items(std::int32_t Index) const {
  if (Index < 0 || Index >= FCount) Error("List index out of bounds (%d)", Index);
  return FList[static_cast<std::size_t>(Index)];
}

std::int32_t TVnPersistentList::IndexOf(const void* Item) const {
  for (std::int32_t i = 0; i < FCount; ++i)
    if (FList[static_cast<std::size_t>(i)] == Item) return i;
  return -1;
}

void TVnPersistentList::SetCapacity(std::int32_t NewCapacity) {
  // The capacity can never fall below the count, so shrinking never discards live items.
  if (NewCapacity < FCount || NewCapacity > kMaxListSize) Error("List capacity out of bounds (%d)", NewCapacity);
  if (NewCapacity == FCapacity) return;
  FList.resize(static_cast<std::size_t>(NewCapacity), nullptr);
  FList.shrink_to_fit();
  FCapacity = NewCapacity;
}

void TVnPersistentList::SetCount(std::int32_t NewCount) {
  if (NewCount < 0 || NewCount > kMaxListSize) Error("List count out of bounds (%d)", NewCount);
  if (NewCount > FCapacity) SetCapacity(NewCount);
  // Growing fills the new slots with null and sends no notifications. Shrinking deletes from the
  // end, so each removed item is notified.
  if (NewCount > FCount) {
    std::fill(FList.begin() + FCount, FList.begin() + NewCount, nullptr);
    FCount = NewCount;
  } else {
    for (std::int32_t i = FCount - 1; i >= NewCount; --i) Delete(i);
  }
}

void TVnPersistentList::Clear() {
  // The count goes first so every item is notified before the storage is released.
  SetCount(0);
  SetCapacity(0);
}

void TVnPersistentList::Notify(void*, TListNotification) {}

}  // namespace tessellon
