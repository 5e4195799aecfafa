// The layer item's life cycle and object registry, and the control-item registry.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/GuiTestSupport.h"
#include "gui/uVnAppControlLayer.h"
#include "gui/uVnGUIWorkspace.h"

using namespace tessellon;
using namespace tessellon::guitest;

namespace {

// Test layer whose Initialize throws when Fail is set and whose Finalize bumps a counter the test
// owns, so the test can check that teardown reached this override after the layer is gone.
class TLayer : public TVnAppControlLayerItem {
public:
  TLayer(bool Fail, int* Finalized) : FFail(Fail), FFinalized(Finalized) {}
  void Initialize() override {
    if (FFail) throw std::runtime_error("no");
  }
  void Finalize() override {
    ++*FFinalized;
    // The base Finalize still runs after the count, so the layer's own teardown is not skipped.
    TVnAppControlLayerItem::Finalize();
  }

private:
  bool FFail;
  // Points at a counter in the test; it is read after the tree is destroyed, so it must outlive
  // the layer.
  int* FFinalized;
};

}  // namespace

TEST(GuiLayer, LifeCycleStates) {
  TEngineScope scope;
  int finalized = 0;
  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  TLayer* layer = TVnGUIObject::Create<TLayer>(*root, false, &finalized);
  EXPECT_TRUE(layer->Initialized());
  EXPECT_FALSE(layer->AcceptsMouse());  // an image, unless a descendant says otherwise
  EXPECT_EQ(layer->LayerState(), kLayerStopped);
  // The calls follow the lifecycle in order: prepare, start, pause, resume, reset to stopped, then
  // unprepare.
  layer->InitLayer();
  EXPECT_TRUE(layer->Prepared());
  layer->StartLayer();
  EXPECT_EQ(layer->LayerState(), kLayerRunning);
  layer->PauseLayer();
  EXPECT_EQ(layer->LayerState(), kLayerPaused);
  layer->ResumeLayer();
  EXPECT_EQ(layer->LayerState(), kLayerRunning);
  layer->ResetLayer();
  EXPECT_EQ(layer->LayerState(), kLayerStopped);
  layer->UnprepareLayer();
  EXPECT_FALSE(layer->Prepared());
  // Resizing the control gives the picture the same 30 x 20 size.
  layer->SetSize(30, 20);
  EXPECT_EQ(layer->Picture().Width(), 30);
  EXPECT_EQ(layer->Picture().Height(), 20);
  // Destruction reaches the descendant's Finalize.
  root.reset();
  EXPECT_EQ(finalized, 1);
}

TEST(GuiLayer, FailingInitializeIsSwallowed) {
  TEngineScope scope;
  int finalized = 0;
  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  // Initialize throws here, yet Create returns the layer, marked not initialized and still a child
  // of the root.
  TLayer* layer = TVnGUIObject::Create<TLayer>(*root, true, &finalized);
  EXPECT_FALSE(layer->Initialized());
  EXPECT_EQ(root->ChildCount(), 1);
}

TEST(GuiLayer, ObjectsAreRegisteredOnceUnderLowerCaseNames) {
  TEngineScope scope;
  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  auto* layer = TVnGUIObject::Create<TVnAppControlLayerItem>(*root);
  TObject a, b;
  layer->RegisterObject(&a, "Timer");
  // "TIMER" lower-cases to the same key as "Timer", so the first object, a, is the one kept; the
  // null object is not registered at all.
  layer->RegisterObject(&b, "TIMER");
  layer->RegisterObject(nullptr, "none");
  ASSERT_EQ(layer->Objects().size(), 1u);
  EXPECT_EQ(layer->Objects()[0].first, "timer");
  EXPECT_EQ(layer->FindObject("tImEr"), &a);
  EXPECT_EQ(layer->FindObject("none"), nullptr);

  std::string seen;
  layer->OnPropertyChanged = [&](TObject*, const std::string& Name, const TVariant& Value) {
    seen = Name + "=" + std::to_string(std::get<std::int64_t>(Value));
  };
  // The value arrives as a TVariant that holds std::int64_t, which the handler reads with
  // std::get.
  layer->DoPropertyChanged("Pieces", std::int64_t(12));
  EXPECT_EQ(seen, "Pieces=12");
}

TEST(GuiLayer, ControlItemsAreOfferedKeysInOrderAndForgetTheRegistry) {
  struct TItem : TVnAppControlItem {
    char Takes;
    int Starts = 0;
    explicit TItem(char T) : Takes(T) {}
    void GameStarted() override { ++Starts; }
    void KeyPress(char Key, bool& Handled, bool& Repaint) override {
      Handled = Key == Takes;
      Repaint = Handled;
    }
  };
  TItem a('a'), b('b');
  {
    TVnAppControlItems items;
    items.Add(&a);
    items.Add(&b);
    // Adding a again does not add a second entry, so the count stays at 2.
    items.Add(&a);
    EXPECT_EQ(items.Count(), 2);
    items.GameStarted();
    EXPECT_EQ(a.Starts, 1);
    EXPECT_EQ(b.Starts, 1);
    bool repaint = false;
    // Only b's key matches, and it both handles the press and asks for a repaint.
    EXPECT_TRUE(items.KeyPress('b', repaint));
    EXPECT_TRUE(repaint);
    repaint = false;
    EXPECT_FALSE(items.KeyPress('z', repaint));
    EXPECT_FALSE(repaint);

    int changes = 0;
    items.OnPropertyChanged = [&](TObject*, const std::string&, const TVariant&) { ++changes; };
    // While updating, the change is not passed on, so only the second call counts.
    items.SetUpdating(true);
    items.PropertyChanged("Count", std::int64_t(2));
    items.SetUpdating(false);
    items.PropertyChanged("Count", std::int64_t(2));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(a.Items(), &items);
  }
  // Once the collection is destroyed, neither item points back at it.
  EXPECT_EQ(a.Items(), nullptr);
  EXPECT_EQ(b.Items(), nullptr);
}
