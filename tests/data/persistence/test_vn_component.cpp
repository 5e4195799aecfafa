/*
 * Tests TVnComponent's change notifications and object references. BeginUpdate and EndUpdate nest,
 * and a batch is reported only when the count returns to zero. The Holder subclass keeps one
 * component pointer, registered so that it is set to null when the component it points to is
 * freed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/uVnComponent.h"

using namespace tessellon;

namespace {
class Holder : public TVnComponent {
public:
  TComponent* Target = nullptr;
  void SetTarget(TComponent* c) {
    Target = c;
    // The reference is registered under the property name; the second test shows Target becoming
    // null once this component is freed.
    RegisterReference(c, "Target");
  }

protected:
  void SetObjectProperty(const std::string& name, TComponent* value) override {
    if (name == "target") Target = value;
  }
};
}  // namespace

TEST(VnComponent, UpdateBatching) {
  TVnComponent c;
  int batches = 0;
  std::vector<std::string> changes;
  c.OnPropertiesChanged = [&](TObject* sender) {
    EXPECT_EQ(sender, &c);
    ++batches;
  };
  c.OnPropertyChanged = [&](TObject*, const std::string& name, const TVariant&) { changes.push_back(name); };

  // Outside an update, each change is reported to OnPropertyChanged at once.
  c.PropertyChanged("A", std::int64_t(1));
  c.BeginUpdate();
  c.BeginUpdate();
  // Inside an update this change is not reported singly, so only "A" is ever recorded in changes.
  c.PropertyChanged("B", std::string("x"));
  c.EndUpdate();
  EXPECT_EQ(batches, 0);
  c.EndUpdate();
  EXPECT_EQ(batches, 1);
  EXPECT_EQ(changes, std::vector<std::string>{"A"});

  // An unmatched EndUpdate keeps the counter at 0 and still reports.
  c.EndUpdate();
  EXPECT_EQ(c.UpdateCount(), 0);
  EXPECT_EQ(batches, 2);
  c.PropertyChanged("C", TVariant{});
  EXPECT_EQ(changes.back(), "C");

  // With end-of-update notification off, a balanced pair reports no batch.
  c.SetNotifyOnEndUpdate(false);
  c.BeginUpdate();
  c.EndUpdate();
  EXPECT_EQ(batches, 2);
}

TEST(VnComponent, ReferenceIsClearedWhenTargetGoes) {
  TComponent ownerA;
  TComponent ownerB;
  auto* holder = ownerA.CreateComponent<Holder>();
  auto* first = ownerB.CreateComponent<TComponent>();
  holder->SetTarget(first);
  ownerB.FreeComponent(first);
  EXPECT_EQ(holder->Target, nullptr);

  // The same property may refer to a new component; only its removal clears it.
  auto* second = ownerB.CreateComponent<TComponent>();
  auto* third = ownerB.CreateComponent<TComponent>();
  holder->SetTarget(second);
  holder->SetTarget(third);
  // Freeing the earlier target leaves the current one alone, because only the most recent
  // registration for the property counts.
  ownerB.FreeComponent(second);
  EXPECT_EQ(holder->Target, third);
  ownerB.FreeComponent(third);
  EXPECT_EQ(holder->Target, nullptr);
  holder->SetTarget(nullptr);  // nothing to register
}
