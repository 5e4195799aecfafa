#pragma once
// Components: named objects that own other components and are told when one they
// watch goes away (owner broadcast and free notification).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessellon {

// Root of everything that can be the sender of an event.
class TObject {
public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TOperation { opInsert, opRemove };

class TComponent : public TObject {
public:
  TComponent() = default;
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Name) { FName = Name; }
  TComponent* Owner() const { return FOwner; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(static_cast<std::size_t>(Index)).get(); }

  // Takes ownership; returns the component.
  template <class T>
  T* InsertComponent(std::unique_ptr<T> Component) {
    T* raw = Component.get();
    Adopt(std::unique_ptr<TComponent>(std::move(Component)));
    return raw;
  }
  template <class T, class... Args>
  T* CreateComponent(Args&&... args) {
    return InsertComponent(std::make_unique<T>(std::forward<Args>(args)...));
  }
  // Gives up ownership without destroying; null when the component is not ours.
  std::unique_ptr<TComponent> RemoveComponent(TComponent* Component);
  // Destroys an owned component (everyone watching it is told first).
  void FreeComponent(TComponent* Component) { RemoveComponent(Component).reset(); }

  // Asks to be told (Notification with opRemove) when Component is destroyed, and tells it the same of us.
  void FreeNotification(TComponent* Component);
  void RemoveFreeNotification(TComponent* Component);

protected:
  // Default: forgets a removed component and passes the news to everything owned.
  virtual void Notification(TComponent* Component, TOperation Operation);

private:
  void Adopt(std::unique_ptr<TComponent> Component);
  void ForgetFreeNotify(TComponent* Component);

  std::string FName;
  TComponent* FOwner = nullptr;
  std::vector<std::unique_ptr<TComponent>> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  bool FDestroying = false;
};

}  // namespace tessellon
