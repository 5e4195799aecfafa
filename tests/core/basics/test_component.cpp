/*
 * Tests the ownership tree of TComponent: an owner destroys its children, last created first, when
 * it goes out of scope. A freed component is reported to watchers registered with FreeNotification
 * and to siblings under the same owner. RemoveComponent and InsertComponent move a child between
 * owners through a unique_ptr. Watcher records the removals its Notification hears and, if given a
 * log, its own destruction.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Component.h"

using namespace tessellon;

namespace {
// Records every removal it hears of.
class Watcher : public TComponent {
public:
  std::vector<TComponent*> removed;
  std::vector<TComponent*>* destroyedLog = nullptr;
  // The destructor logs only when a log was set, so the order can still be checked after the owner
  // is gone.
  ~Watcher() override {
    if (destroyedLog) destroyedLog->push_back(this);
  }

protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == TOperation::opRemove) removed.push_back(c);
  }
};
}  // namespace

TEST(Component, OwnerDestroysChildrenInReverseOrder) {
  std::vector<TComponent*> log;
  Watcher* a;
  Watcher* b;
  {
    TComponent owner;
    a = owner.CreateComponent<Watcher>();
    b = owner.CreateComponent<Watcher>();
    a->destroyedLog = b->destroyedLog = &log;
    EXPECT_EQ(a->Owner(), &owner);
    EXPECT_EQ(owner.ComponentCount(), 2);
  }
  // b was created after a, so b is destroyed first.
  EXPECT_EQ(log, (std::vector<TComponent*>{b, a}));
}

TEST(Component, FreeNotificationAcrossOwnersAndSiblingBroadcast) {
  TComponent ownerA;
  TComponent ownerB;
  auto* watcher = ownerA.CreateComponent<Watcher>();
  auto* sibling = ownerB.CreateComponent<Watcher>();
  auto* target = ownerB.CreateComponent<TComponent>();
  watcher->FreeNotification(target);
  ownerB.FreeComponent(target);
  EXPECT_EQ(watcher->removed, std::vector<TComponent*>{target});
  // A sibling hears of it through the common owner.
  EXPECT_EQ(sibling->removed, std::vector<TComponent*>{target});
  // The watcher going first must not leave a dangling registration behind.
  auto* target2 = ownerB.CreateComponent<TComponent>();
  watcher->FreeNotification(target2);
  ownerA.FreeComponent(watcher);
  // Freeing target2 would reach the already freed watcher if its registration stayed.
  ownerB.FreeComponent(target2);
}

TEST(Component, RemoveComponentHandsOwnershipBack) {
  TComponent a;
  TComponent b;
  auto* c = a.CreateComponent<TComponent>();
  std::unique_ptr<TComponent> taken = a.RemoveComponent(c);
  ASSERT_EQ(taken.get(), c);
  EXPECT_EQ(c->Owner(), nullptr);
  EXPECT_EQ(a.ComponentCount(), 0);
  b.InsertComponent(std::move(taken));
  EXPECT_EQ(c->Owner(), &b);
  TComponent stranger;
  // A component that a does not own gives null and stays where it is.
  EXPECT_EQ(a.RemoveComponent(&stranger), nullptr);
}
