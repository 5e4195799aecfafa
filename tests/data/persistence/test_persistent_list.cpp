/*
 * Checks TVnPersistentList: how its capacity grows, which items reach the overridable Notify hook,
 * how SetCount grows and shrinks, and the text of its range errors. RecordingList logs each
 * notification so tests can compare the exact sequence.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/uVnPersistentList.h"

using namespace tessellon;

namespace {
class RecordingList : public TVnPersistentList {
public:
  std::vector<std::pair<void*, TListNotification>> log;
  // Clearing here, while the object is still a RecordingList, sends the remaining deletions to
  // this Notify instead of the base version.
  ~RecordingList() override { Clear(); }

protected:
  void Notify(void* item, TListNotification action) override { log.emplace_back(item, action); }
};

// Makes distinct non-null fake pointers from integers; the list only stores them and they are
// never dereferenced.
void* P(std::intptr_t v) { return reinterpret_cast<void*>(v); }

// Returns the message of an EListError thrown by f, or "no error".
std::string ErrorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const EListError& e) {
    return e.what();
  }
  return "no error";
}
}  // namespace

TEST(PersistentList, GrowthSteps) {
  TVnPersistentList list;
  std::vector<std::int32_t> capacities;
  for (int i = 0; i < 120; ++i) {
    const std::int32_t before = list.Capacity();
    list.Add(P(i + 1));
    // Trace: 0 to 4, then 4 to 8 and 8 to 12 in steps of 4, then steps of 16 up to 76 (from 60,
    // still at most 64), then a quarter: 76 + 19 = 95, 95 + 23 = 118, 118 + 29 = 147.
    if (list.Capacity() != before) capacities.push_back(list.Capacity());
  }
  // 4 while at most 8, 16 while at most 64, then a quarter.
  EXPECT_EQ(capacities, (std::vector<std::int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));
  EXPECT_EQ(list.Items(119), P(120));
}

TEST(PersistentList, NotifiesOnlyNonNullItems) {
  RecordingList list;
  EXPECT_EQ(list.Add(P(1)), 0);
  // A null item is stored and counted, but reaches Notify neither when added nor when deleted.
  EXPECT_EQ(list.Add(nullptr), 1);
  EXPECT_EQ(list.Add(P(3)), 2);
  list.Delete(1);
  EXPECT_EQ(list.Items(1), P(3));
  list.Delete(0);
  using N = TListNotification;
  EXPECT_EQ(list.log, (std::vector<std::pair<void*, N>>{
                          {P(1), N::lnAdded}, {P(3), N::lnAdded}, {P(1), N::lnDeleted}}));
}

TEST(PersistentList, SetCountGrowsWithNullsAndShrinksThroughDelete) {
  RecordingList list;
  list.Add(P(1));
  list.Add(P(2));
  list.SetCount(5);
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Items(4), nullptr);
  list.log.clear();
  // Shrinking from 5 to 1 deletes indices 1 to 4; only P(2) is non-null, so it is the only
  // notification.
  list.SetCount(1);
  using N = TListNotification;
  EXPECT_EQ(list.log, (std::vector<std::pair<void*, N>>{{P(2), N::lnDeleted}}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // Clear also gives back the storage, so capacity returns to 0.
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(PersistentList, ErrorsCarryTheOffendingValue) {
  TVnPersistentList list;
  list.Add(P(1));
  EXPECT_EQ(ErrorText([&] { list.Items(1); }), "List index out of bounds (1)");
  EXPECT_EQ(ErrorText([&] { list.Delete(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(ErrorText([&] { list.SetCapacity(0); }), "List capacity out of bounds (0)");
  // A capacity of 134217728 is refused like zero, with the value in the message.
  EXPECT_EQ(ErrorText([&] { list.SetCapacity(134217728); }), "List capacity out of bounds (134217728)");
  EXPECT_EQ(ErrorText([&] { list.SetCount(-3); }), "List count out of bounds (-3)");
  // The refused calls left the list unchanged.
  EXPECT_EQ(list.Count(), 1);
}
