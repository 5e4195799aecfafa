#pragma once
// The notifying component base: batched change notification, and references to other
// components that are cleared automatically when those components go away.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Component.h"
#include "core/Variant.h"

namespace tessellon {

using TVnPropertyChangedEvent =
    std::function<void(TObject* Sender, const std::string& PropertyName, const TVariant& Value)>;

class TVnComponent : public TComponent {
public:
  TVnComponent() = default;

  TNotifyEvent OnPropertiesChanged;
  TVnPropertyChangedEvent OnPropertyChanged;

  virtual void PropertyChanged(const std::string& PropertyName, const TVariant& Value);
  virtual void PropertiesChanged(TObject* Sender);
  // Remembers that the object property PropertyName refers to Component, so that it is
  // cleared (SetObjectProperty(name, nullptr)) when Component is destroyed.
  virtual void RegisterReference(TComponent* Component, const std::string& PropertyName);
  virtual void BeginUpdate();
  virtual void EndUpdate();

  std::int32_t UpdateCount() const { return FUpdateCount; }
  void SetNotifyOnEndUpdate(bool Value) { FNotifyOnEndUpdate = Value; }

protected:
  void Notification(TComponent* Component, TOperation Operation) override;
  // The property table: classes with object-valued properties set the named one (lower case).
  virtual void SetObjectProperty(const std::string& LowerName, TComponent* Value);

private:
  std::vector<std::pair<std::string, TComponent*>> FReferences;
  std::int32_t FUpdateCount = 0;
  bool FNotifyOnEndUpdate = true;
};

}  // namespace tessellon
