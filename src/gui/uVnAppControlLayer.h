#pragma once
// Controls that take part in the game's life cycle (the puzzle board derives from the layer
// item), and the application's registry of control items.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/PaintBox.h"
#include "core/Variant.h"
#include "data/uVnComponent.h"
#include "gui/uVnGUIImage.h"

namespace tessellon {

using TVnLayerPropertyChangedEvent =
    std::function<void(TObject* Sender, const std::string& Name, const TVariant& Value)>;

// LayerState values.
constexpr std::uint8_t kLayerStopped = 0;
constexpr std::uint8_t kLayerRunning = 1;
constexpr std::uint8_t kLayerPaused = 2;

class TVnAppControlLayerItem : public TVnGUIImage {
public:
  std::string ClassName() const override { return "TVnAppControlLayerItem"; }

  TVnLayerPropertyChangedEvent OnPropertyChanged;

  // Names (lower case) with the objects registered under them, in order.
  const std::vector<std::pair<std::string, TObject*>>& Objects() const { return FObjects; }
  // The object registered under Name (any case), null if none.
  TObject* FindObject(const std::string& Name) const;
  bool Initialized() const { return FInitialized; }
  std::uint8_t LayerState() const { return FLayerState; }
  bool Prepared() const { return FPrepared; }

  // Creates the object list, stops the layer, then Initialize; an error raised there is
  // swallowed and leaves Initialized false.
  void Init() override;
  // Frees the object list, then Finalize (which descendants may override: Done runs before any
  // destructor, so the override is the one called).
  void Done() override;
  // Inherited; the picture gets the control's size; repaint.
  void Resized() override;

  virtual void DoPropertyChanged(const std::string& Name, const TVariant& Value);
  // Nothing for a null Obj; otherwise Name in lower case is appended with Obj unless present.
  virtual void RegisterObject(TObject* Obj, const std::string& Name);
  virtual void LayerStarted();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y, bool& Handled, bool& Repaint);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y, bool& Handled, bool& Repaint);
  virtual void MouseMove(TShiftState Shift, int X, int Y, bool& Handled, bool& Repaint);
  virtual void KeyDown(std::uint16_t Key, TShiftState Shift, bool& Handled, bool& Repaint);
  virtual void Initialize();
  // Prepared := true.
  virtual void InitLayer();
  // ResetLayer, then running.
  virtual void StartLayer();
  virtual void ResetLayer();   // stopped
  virtual void PauseLayer();   // paused
  virtual void ResumeLayer();  // running
  virtual void UnprepareLayer();  // Prepared := false
  // Stopped, not initialised.
  virtual void Finalize();

private:
  std::vector<std::pair<std::string, TObject*>> FObjects;
  bool FInitialized = false;
  std::uint8_t FLayerState = kLayerStopped;
  bool FPrepared = false;
};

class TVnAppControlItems;

// An item of the registry: told when a new game starts, offered typed characters.
class TVnAppControlItem : public TVnComponent {
public:
  ~TVnAppControlItem() override;
  TVnAppControlItems* Items() const { return FItems; }

  virtual void GameStarted() {}
  virtual void KeyPress(char Key, bool& Handled, bool& Repaint) {
    (void)Key;
    Handled = false;
    Repaint = false;
  }

private:
  friend class TVnAppControlItems;
  TVnAppControlItems* FItems = nullptr;
};

using TVnExecuteScriptEvent = std::function<void(TObject* Sender, const std::vector<std::string>& Script)>;

// The application's control items (not owned; nothing in the game adds any). While its own
// update flag is set its property-change notifications are held back.
class TVnAppControlItems : public TVnComponent {
public:
  TVnAppControlItems() = default;
  // Every item's back reference is cleared.
  ~TVnAppControlItems() override;

  const std::vector<TVnAppControlItem*>& Items() const { return FItems; }
  int Count() const { return static_cast<int>(FItems.size()); }
  void Add(TVnAppControlItem* Item);
  void Remove(TVnAppControlItem* Item);

  TVnExecuteScriptEvent OnExecuteScript;

  bool Updating() const { return FUpdating; }
  void SetUpdating(bool Value) { FUpdating = Value; }

  // Every item's GameStarted, in order.
  void GameStarted();
  // Offers Key to each item in order until one handles it; returns whether one did (and ors the
  // repaint requests into Repaint).
  bool KeyPress(char Key, bool& Repaint);

  void PropertyChanged(const std::string& PropertyName, const TVariant& Value) override;
  void PropertiesChanged(TObject* Sender) override;

private:
  std::vector<TVnAppControlItem*> FItems;
  bool FUpdating = false;
};

}  // namespace tessellon
