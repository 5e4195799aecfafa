#pragma once
// An ordered list of untyped pointers. Items are not owned; subclasses that own them
// override Notify (and must call Clear in their own destructor, where Notify still dispatches).
#include <cstdint>
#include <string>
#include <vector>

#include "core/Component.h"
#include "core/Errors.h"

namespace tessellon {

enum class TListNotification { lnAdded = 0, lnDeleted = 2 };

class TVnPersistentList : public TObject {
public:
  static constexpr std::int32_t kMaxListSize = 134217727;

  TVnPersistentList() = default;
  ~TVnPersistentList() override;
  TVnPersistentList(const TVnPersistentList&) = delete;
  TVnPersistentList& operator=(const TVnPersistentList&) = delete;

  std::int32_t Add(void* Item);
  void Delete(std::int32_t Index);
  void* Items(std::int32_t Index) const;
  std::int32_t Count() const { return FCount; }
  std::int32_t Capacity() const { return FCapacity; }
  void SetCount(std::int32_t NewCount);
  void SetCapacity(std::int32_t NewCapacity);
  std::int32_t IndexOf(const void* Item) const;

  virtual void Clear();

  // Raises EListError with Message formatted around Data ("%d").
  [[noreturn]] static void Error(const std::string& Message, std::int64_t Data);

protected:
  virtual void Grow();
  virtual void Notify(void* Item, TListNotification Action);

private:
  std::vector<void*> FList;
  std::int32_t FCount = 0;
  std::int32_t FCapacity = 0;
};

}  // namespace tessellon
