#include "data/uVnComponent.h"

#include <algorithm>
#include <cctype>

namespace tessellon {

namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

void TVnComponent::BeginUpdate() { ++FUpdateCount; }

void TVnComponent::EndUpdate() {
  --FUpdateCount;
  if (FNotifyOnEndUpdate && FUpdateCount <= 0) {
    FUpdateCount = 0;
    PropertiesChanged(this);
  }
}

void TVnComponent::PropertiesChanged(TObject* Sender) {
  if (OnPropertiesChanged) OnPropertiesChanged(Sender);
}

void TVnComponent::PropertyChanged(const std::string& PropertyName, const TVariant& Value) {
  if (FUpdateCount == 0 && OnPropertyChanged) OnPropertyChanged(this, PropertyName, Value);
}

void TVnComponent::RegisterReference(TComponent* Component, const std::string& PropertyName) {
  if (!Component) return;
  const std::string name = Lower(PropertyName);
  auto it = std::find_if(FReferences.begin(), FReferences.end(),
                         [&](const auto& entry) { return entry.first == name; });
  // A property that now refers to another component follows it; otherwise the removal of
  // the old one would clear the property, and the new one's would go unnoticed.
  if (it != FReferences.end()) it->second = Component;
  else FReferences.emplace_back(name, Component);
  // Without this we would not hear of the removal of a component owned elsewhere.
  FreeNotification(Component);
}

void TVnComponent::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation != TOperation::opRemove) return;
  // Entries go with their component, so the name can be registered again later.
  std::vector<std::string> cleared;
  std::erase_if(FReferences, [&](const auto& entry) {
    if (entry.second != Component) return false;
    cleared.push_back(entry.first);
    return true;
  });
  for (const std::string& name : cleared) SetObjectProperty(name, nullptr);
}

void TVnComponent::SetObjectProperty(const std::string&, TComponent*) {}

}  // namespace tessellon
