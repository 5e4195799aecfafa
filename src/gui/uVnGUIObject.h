#pragma once
// The base of the in-game control tree: a parent, a name and owned children in z-order
// (index 0 is the topmost: painted last, hit-tested first).
//
// Objects are made with Create<T>(Parent) or CreateRoot<T>(): the new object becomes its
// parent's child (the parent's ChildAdded runs) before its own Init runs, so a parent sees a
// child that is not yet initialised. Destruction runs FreeChildren and Done with full virtual
// dispatch before any destructor, which is why the owning pointers use TVnGUIObjectDeleter.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Component.h"

namespace tessellon {

class TVnGUIObject;

struct TVnGUIObjectDeleter {
  void operator()(TVnGUIObject* Object) const;
};

template <class T>
using TVnGUIPtr = std::unique_ptr<T, TVnGUIObjectDeleter>;

class TVnGUIObject : public TObject {
public:
  // Use Create / CreateRoot; a bare constructed object has not run Init.
  TVnGUIObject() = default;
  ~TVnGUIObject() override;
  TVnGUIObject(const TVnGUIObject&) = delete;
  TVnGUIObject& operator=(const TVnGUIObject&) = delete;

  // A new T owned by Parent (appended as its last child), initialised.
  template <class T, class... Args>
  static T* Create(TVnGUIObject& Parent, Args&&... A) {
    TVnGUIPtr<T> obj(std::make_unique<T>(std::forward<Args>(A)...).release());
    T* raw = obj.get();
    raw->FParent = &Parent;
    Parent.AddChild(TVnGUIPtr<TVnGUIObject>(obj.release()));
    raw->Init();
    return raw;
  }
  // A new T without parent, owned by the caller, initialised.
  template <class T, class... Args>
  static TVnGUIPtr<T> CreateRoot(Args&&... A) {
    TVnGUIPtr<T> obj(std::make_unique<T>(std::forward<Args>(A)...).release());
    obj->Init();
    return obj;
  }

  // Frees this object: its children first, then Done, then it leaves its parent's list (the
  // parent's ChildRemoved runs). For a root this is what deleting its pointer does.
  void Free();

  // The class name without namespace, as the game shows and looks it up ("TVnGUIButton").
  virtual std::string ClassName() const { return "TVnGUIObject"; }

  TVnGUIObject* Parent() const { return FParent; }
  const std::string& Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }
  bool Destroying() const { return FDestroying; }

  int ChildCount() const { return static_cast<int>(FChildren.size()); }
  // None when Index is out of range.
  TVnGUIObject* GetChild(int Index) const;
  // First index of Child, -1 when it is not a child.
  int IndexOfChild(const TVnGUIObject* Child) const;

  virtual void ChildAdded(int Index, TVnGUIObject* Child);
  virtual void ChildRemoved(int Index, TVnGUIObject* Child);
  // Moves the child at Index to index 0; the ones before it move one place down.
  virtual void BringChildToFront(int Index);
  // Moves the child at Index to the last index; the ones after it move one place up.
  virtual void SendChildToBack(int Index);
  virtual void Init();
  virtual void Done();

protected:
  // Appends Child (its Parent must be this) and calls ChildAdded; returns its index.
  int AddChild(TVnGUIPtr<TVnGUIObject> Child);
  // Takes Child out of the list (later children move one place up) and calls ChildRemoved;
  // returns ownership, or null when Child is not a child.
  TVnGUIPtr<TVnGUIObject> RemoveChild(TVnGUIObject* Child);
  // Frees every child in index order, each marked Destroying so it does not unlink itself.
  void FreeChildren();

private:
  friend struct TVnGUIObjectDeleter;
  // FreeChildren, Done and unlinking, once.
  void BeforeDestruction();

  TVnGUIObject* FParent = nullptr;
  std::string FName;
  std::vector<TVnGUIPtr<TVnGUIObject>> FChildren;
  bool FDestroying = false;
  bool FDestroyed = false;
};

}  // namespace tessellon
