/*
 * Implements the life cycle of game layers and the registry of control items. A layer item keeps a
 * case-insensitive list of named objects and a stopped, running or paused state that its virtual
 * steps set. The registry and its items point at each other, and both sides clear those links when
 * either is destroyed. Notifications walk a copy of the item list, and the registry's update flag
 * drops property-change notifications.
 */
#include "gui/uVnAppControlLayer.h"

#include <algorithm>
#include <cctype>

namespace tessellon {

namespace {
std::string Lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}
}  // namespace

// --- Layer item ---------------------------------------------------------------------------

void TVnAppControlLayerItem::Init() {
  TVnGUIImage::Init();
  FObjects.clear();
  // Reset before Initialize runs, so each Init begins stopped whatever the previous run left
  // behind.
  FLayerState = kLayerStopped;
  try {
    Initialize();
    FInitialized = true;
  } catch (...) {
    // A layer that cannot initialise still joins the tree; Initialized tells the application.
    FInitialized = false;
  }
}

void TVnAppControlLayerItem::Done() {
  TVnGUIImage::Done();
  FObjects.clear();
  // Runs after the list is cleared; the base Finalize then leaves the layer stopped and not
  // initialised.
  Finalize();
}

void TVnAppControlLayerItem::Resized() {
  TVnGUIImage::Resized();
  // Negative sizes clamp to zero: a width of -5 gives a picture 0 pixels wide.
  Picture().SetSize(std::max(Width(), 0), std::max(Height(), 0));
  Repaint();
}

TObject* TVnAppControlLayerItem::FindObject(const std::string& Name) const {
  // Names are compared in lower case, so "Board" and "BOARD" find the same entry; the first match
  // in registration order wins.
  const std::string key = Lower(Name);
  for (const auto& entry : FObjects)
    if (entry.first == key) return entry.second;
  return nullptr;
}

void TVnAppControlLayerItem::DoPropertyChanged(const std::string& Name, const TVariant& Value) {
  if (OnPropertyChanged) OnPropertyChanged(this, Name, Value);
}

void TVnAppControlLayerItem::RegisterObject(TObject* Obj, const std::string& Name) {
  if (!Obj) return;
  const std::string key = Lower(Name);
  // A second object under an already used name, in any case, is ignored, so the first registration
  // stays.
  const bool present =
      std::any_of(FObjects.begin(), FObjects.end(), [&](const auto& entry) { return entry.first == key; });
  if (!present) FObjects.emplace_back(key, Obj);
}

void TVnAppControlLayerItem::LayerStarted() {}
void TVnAppControlLayerItem::MouseDown(TMouseButton, TShiftState, int, int, bool&, bool&) {}
void TVnAppControlLayerItem::MouseUp(TMouseButton, TShiftState, int, int, bool&, bool&) {}
void TVnAppControlLayerItem::MouseMove(TShiftState, int, int, bool&, bool&) {}
void TVnAppControlLayerItem::KeyDown(std::uint16_t, TShiftState, bool&, bool&) {}
void TVnAppControlLayerItem::Initialize() {}
void TVnAppControlLayerItem::InitLayer() { FPrepared = true; }

void TVnAppControlLayerItem::StartLayer() {
  // ResetLayer is virtual, so an override's reset runs before the state becomes running.
  ResetLayer();
  FLayerState = kLayerRunning;
}

void TVnAppControlLayerItem::ResetLayer() { FLayerState = kLayerStopped; }
void TVnAppControlLayerItem::PauseLayer() { FLayerState = kLayerPaused; }
void TVnAppControlLayerItem::ResumeLayer() { FLayerState = kLayerRunning; }
void TVnAppControlLayerItem::UnprepareLayer() { FPrepared = false; }

void TVnAppControlLayerItem::Finalize() {
  FLayerState = kLayerStopped;
  FInitialized = false;
}

// --- Control items ------------------------------------------------------------------------

TVnAppControlItem::~TVnAppControlItem() {
  // Leaving the registry on destruction keeps it from holding a dangling pointer.
  if (FItems) FItems->Remove(this);
}

TVnAppControlItems::~TVnAppControlItems() {
  // Without this, an item destroyed later would call Remove on a freed registry.
  for (TVnAppControlItem* item : FItems) item->FItems = nullptr;
}

void TVnAppControlItems::Add(TVnAppControlItem* Item) {
  // Adding an item twice does nothing; an item that belongs to another registry is first removed
  // from it.
  if (!Item || std::find(FItems.begin(), FItems.end(), Item) != FItems.end()) return;
  if (Item->FItems && Item->FItems != this) Item->FItems->Remove(Item);
  FItems.push_back(Item);
  Item->FItems = this;
}

void TVnAppControlItems::Remove(TVnAppControlItem* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FItems = nullptr;
}

void TVnAppControlItems::GameStarted() {
  // Copied: an item may leave the registry from its notification.
  const std::vector<TVnAppControlItem*> items = FItems;
  for (TVnAppControlItem* item : items) item->GameStarted();
}

bool TVnAppControlItems::KeyPress(char Key, bool& Repaint) {
  const std::vector<TVnAppControlItem*> items = FItems;
  for (TVnAppControlItem* item : items) {
    bool handled = false;
    bool repaint = false;
    item->KeyPress(Key, handled, repaint);
    // Repaint requests are ORed in, so the caller's value is never cleared; a repaint asked for by
    // an item that did not handle the key still counts.
    Repaint = Repaint || repaint;
    if (handled) return true;
  }
  return false;
}

void TVnAppControlItems::PropertyChanged(const std::string& PropertyName, const TVariant& Value) {
  // While updating, changes are dropped rather than queued, so nothing is sent later.
  if (FUpdating) return;
  TVnComponent::PropertyChanged(PropertyName, Value);
}

void TVnAppControlItems::PropertiesChanged(TObject* Sender) {
  if (FUpdating) return;
  TVnComponent::PropertiesChanged(Sender);
}

}  // namespace tessellon
