#include "gui/uVnGUIObject.h"

#include <algorithm>

namespace tessellon {

void TVnGUIObjectDeleter::operator()(TVnGUIObject* Object) const {
  if (!Object) return;
  if (!Object->FDestroyed) Object->BeforeDestruction();
  std::default_delete<TVnGUIObject>()(Object);
}

TVnGUIObject::~TVnGUIObject() = default;

void TVnGUIObject::BeforeDestruction() {
  FDestroyed = true;
  FreeChildren();
  Done();
  if (FParent && !FDestroying) {
    // Whoever deletes us already holds our ownership; the parent's entry must not free us again.
    TVnGUIPtr<TVnGUIObject> self = FParent->RemoveChild(this);
    (void)self.release();
  }
}

void TVnGUIObject::Free() {
  if (FDestroyed) return;
  if (FParent && !FDestroying) {
    FDestroyed = true;
    FreeChildren();
    Done();
    // Leaving the list hands us our own ownership; letting it go ends this object.
    TVnGUIPtr<TVnGUIObject> self = FParent->RemoveChild(this);
    return;  // `this` is gone
  }
  // A root (or a child its parent is freeing right now) cannot free itself: its owner does.
}

TVnGUIObject* TVnGUIObject::GetChild(int Index) const {
  if (Index < 0 || Index >= ChildCount()) return nullptr;
  return FChildren[static_cast<std::size_t>(Index)].get();
}

int TVnGUIObject::IndexOfChild(const TVnGUIObject* Child) const {
  if (!Child) return -1;
  for (std::size_t i = 0; i < FChildren.size(); ++i)
    if (FChildren[i].get() == Child) return static_cast<int>(i);
  return -1;
}

int TVnGUIObject::AddChild(TVnGUIPtr<TVnGUIObject> Child) {
  if (!Child) return -1;
  TVnGUIObject* raw = Child.get();
  FChildren.push_back(std::move(Child));
  const int index = ChildCount() - 1;
  ChildAdded(index, raw);
  return index;
}

TVnGUIPtr<TVnGUIObject> TVnGUIObject::RemoveChild(TVnGUIObject* Child) {
  const int index = IndexOfChild(Child);
  if (index < 0) return nullptr;
  TVnGUIPtr<TVnGUIObject> owned = std::move(FChildren[static_cast<std::size_t>(index)]);
  FChildren.erase(FChildren.begin() + index);
  ChildRemoved(index, Child);
  return owned;
}

void TVnGUIObject::FreeChildren() {
  for (auto& child : FChildren) {
    if (!child) continue;
    child->FDestroying = true;
    child.reset();
  }
  FChildren.clear();
}

void TVnGUIObject::ChildAdded(int, TVnGUIObject*) {}
void TVnGUIObject::ChildRemoved(int, TVnGUIObject*) {}

void TVnGUIObject::BringChildToFront(int Index) {
  if (Index <= 0 || Index >= ChildCount()) return;
  std::rotate(FChildren.begin(), FChildren.begin() + Index, FChildren.begin() + Index + 1);
}

void TVnGUIObject::SendChildToBack(int Index) {
  if (Index < 0 || Index >= ChildCount() - 1) return;
  std::rotate(FChildren.begin() + Index, FChildren.begin() + Index + 1, FChildren.end());
}

void TVnGUIObject::Init() {}
void TVnGUIObject::Done() {}

}  // namespace tessellon
