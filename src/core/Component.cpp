/*
 * Implements ownership and destruction notices for components. An owner holds its children as
 * unique pointers and tells its tree whenever one is inserted or removed, while FreeNotification
 * pairs two components so each hears of the other's destruction. The destructor drives both,
 * telling partners first and then freeing children from newest to oldest.
 */
#include "core/Component.h"

#include <algorithm>

namespace tessellon {

TComponent::~TComponent() {
  // Set before anything is freed, so Notification stops passing news to children that are being
  // torn down.
  FDestroying = true;
  // Everyone who asked is told first, while the pointer still means this component.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    // Dropping the back-link keeps the partner from calling into this component once it is gone.
    other->ForgetFreeNotify(this);
    other->Notification(this, TOperation::opRemove);
  }
  // Owned components go in reverse order of insertion.
  while (!FComponents.empty()) {
    std::unique_ptr<TComponent> child = std::move(FComponents.back());
    FComponents.pop_back();
    child->FOwner = nullptr;
    Notification(child.get(), TOperation::opRemove);
    child.reset();
  }
}

void TComponent::Adopt(std::unique_ptr<TComponent> Component) {
  if (!Component) return;
  // The old owner's pointer is released, not reset, because Component already holds the object.
  // Adopting a child of this same owner moves it to the end.
  if (Component->FOwner) Component->FOwner->RemoveComponent(Component.get()).release();
  Component->FOwner = this;
  TComponent* raw = Component.get();
  FComponents.push_back(std::move(Component));
  Notification(raw, TOperation::opInsert);
}

std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent* Component) {
  auto it = std::find_if(FComponents.begin(), FComponents.end(),
                         [&](const std::unique_ptr<TComponent>& c) { return c.get() == Component; });
  if (it == FComponents.end()) return nullptr;
  std::unique_ptr<TComponent> result = std::move(*it);
  FComponents.erase(it);
  result->FOwner = nullptr;
  Notification(result.get(), TOperation::opRemove);
  return result;
}

void TComponent::FreeNotification(TComponent* Component) {
  if (!Component || Component == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), Component) == FFreeNotifies.end())
    FFreeNotifies.push_back(Component);
  if (std::find(Component->FFreeNotifies.begin(), Component->FFreeNotifies.end(), this) ==
      Component->FFreeNotifies.end())
    Component->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* Component) {
  if (!Component) return;
  ForgetFreeNotify(Component);
  Component->ForgetFreeNotify(this);
}

void TComponent::ForgetFreeNotify(TComponent* Component) {
  FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), Component),
                      FFreeNotifies.end());
}

void TComponent::Notification(TComponent* Component, TOperation Operation) {
  // Runs even while destroying, so a freed component never stays in the watch list.
  if (Operation == TOperation::opRemove) ForgetFreeNotify(Component);
  if (FDestroying) return;
  for (auto& child : FComponents)
    if (child.get() != Component) child->Notification(Component, Operation);
}

}  // namespace tessellon
