// Mouse and key routing: capture by the active child, search from the top of the z-order,
// fallback to the control itself, hidden and disabled children, hot tracking.
#include <gtest/gtest.h>

#include "support/GuiTestSupport.h"
#include "gui/uVnGUIImage.h"
#include "gui/uVnGUIWorkspace.h"

using namespace tessellon;
using namespace tessellon::guitest;
using namespace tessellon::vnmouse;

namespace {

// A root of 200 x 150 with two children: "top" (index 0) at (10, 10) 50 x 40 and "low" (index 1)
// at (40, 30) 60 x 60, overlapping over (40..60, 30..50).
struct TRoutingFixture : ::testing::Test {
  TEngineScope Scope;
  TLog Log;
  TVnGUIPtr<TRecorder> Root = TVnGUIObject::CreateRoot<TRecorder>(&Log);
  TRecorder* Top = nullptr;
  TRecorder* Low = nullptr;

  void SetUp() override {
    Root->SetName("root");
    Root->SetSize(200, 150);
    Top = AddRecorder(*Root, Log, "top", 10, 10, 50, 40);
    Low = AddRecorder(*Root, Log, "low", 40, 30, 60, 60);
    Log.clear();
  }
  TLog Mouse() const { return Only(Log, "mouse"); }
};

}  // namespace

TEST_F(TRoutingFixture, TopmostChildUnderThePointerTakesThePressInLocalCoordinates) {
  Root->DispatchMouse({50, 40}, kDown, kButtonLeft, 0);
  EXPECT_EQ(Mouse(), (TLog{{"top", "mouse", {40, 30}, kDown}}));
  EXPECT_EQ(Root->ActiveIndex(), 0);
  Log.clear();
  Root->DispatchMouse({90, 80}, kDown, kButtonLeft, 0);
  EXPECT_EQ(Mouse(), (TLog{{"low", "mouse", {50, 50}, kDown}}));
  EXPECT_EQ(Root->ActiveIndex(), 1);
}

TEST_F(TRoutingFixture, ActiveChildCapturesMovesUntilAPressLandsElsewhere) {
  Root->DispatchMouse({90, 80}, kDown, kButtonLeft, 0);  // low active
  Log.clear();
  // Far outside low, and over top: still low's, relative to low.
  Root->DispatchMouse({15, 12}, kMove, kButtonLeft, 0);
  Root->DispatchMouse({199, 149}, kMove, kButtonLeft, 0);
  Root->DispatchMouse({15, 12}, kUp, kButtonLeft, 0);  // releases are hit-tested
  EXPECT_EQ(Mouse(), (TLog{{"low", "mouse", {-25, -18}, kMove},
                           {"low", "mouse", {159, 119}, kMove},
                           {"top", "mouse", {5, 2}, kUp}}));

  // A press on empty space makes the root itself active; moves are hit-tested again.
  Log.clear();
  Root->DispatchMouse({150, 5}, kDown, kButtonLeft, 0);
  EXPECT_EQ(Root->ActiveIndex(), -1);
  Root->DispatchMouse({20, 20}, kMove, 0, 0);
  Root->DispatchMouse({180, 5}, kMove, 0, 0);
  EXPECT_EQ(Mouse(), (TLog{{"root", "mouse", {150, 5}, kDown},
                           {"top", "mouse", {10, 10}, kMove},
                           {"root", "mouse", {180, 5}, kMove}}));
}

TEST_F(TRoutingFixture, HiddenOrDisabledChildrenLetThePressFallThrough) {
  struct TCase {
    const char* Name;
    bool HideTop, DisableTop, HideLow, DisableLow;
    TPoint P;
    TEvent Expected;
  } cases[] = {
      {"hidden top over low", true, false, false, false, {50, 40}, {"low", "mouse", {10, 10}, kDown}},
      {"disabled top over low", false, true, false, false, {50, 40}, {"low", "mouse", {10, 10}, kDown}},
      {"hidden top alone", true, false, false, false, {15, 15}, {"root", "mouse", {15, 15}, kDown}},
      {"both disabled", false, true, false, true, {50, 40}, {"root", "mouse", {50, 40}, kDown}},
      {"hidden low", false, false, true, false, {90, 80}, {"root", "mouse", {90, 80}, kDown}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    Top->SetVisible(!t.HideTop);
    Top->SetEnabled(!t.DisableTop);
    Low->SetVisible(!t.HideLow);
    Low->SetEnabled(!t.DisableLow);
    Root->SetActiveIndex(-1);
    Log.clear();
    Root->DispatchMouse(t.P, kDown, kButtonLeft, 0);
    EXPECT_EQ(Mouse(), TLog{t.Expected});
    Top->SetVisible(true);
    Top->SetEnabled(true);
    Low->SetVisible(true);
    Low->SetEnabled(true);
  }
}

TEST_F(TRoutingFixture, HiddenActiveChildGivesUpTheCapture) {
  Root->DispatchMouse({90, 80}, kDown, kButtonLeft, 0);  // low active
  Low->SetVisible(false);  // hiding the focused child re-chooses: top
  EXPECT_EQ(Root->ActiveIndex(), 0);
  Top->SetVisible(false);  // nothing left
  EXPECT_EQ(Root->ActiveIndex(), -1);
  Log.clear();
  Root->DispatchMouse({90, 80}, kMove, 0, 0);
  EXPECT_EQ(Mouse(), (TLog{{"root", "mouse", {90, 80}, kMove}}));
}

TEST_F(TRoutingFixture, DisabledControlSwallowsEverything) {
  Root->SetEnabled(false);
  for (std::uint8_t kind : {kDown, kUp, kMove, kEnter, kLeave}) Root->DispatchMouse({20, 20}, kind, 1, 0);
  EXPECT_TRUE(Log.empty());

  // A disabled workspace, as made, swallows events before a game starts.
  TVnGUIPtr<TVnGUIWorkspace> workspace = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  EXPECT_FALSE(workspace->Enabled());
  workspace->SetSize(100, 100);
  AddRecorder(*workspace, Log, "w", 0, 0, 100, 100);
  workspace->DispatchMouse({5, 5}, kDown, 1, 0);
  EXPECT_TRUE(Mouse().empty());
  workspace->SetEnabled(true);
  workspace->DispatchMouse({5, 5}, kDown, 1, 0);
  EXPECT_EQ(Mouse().size(), 1u);
}

TEST_F(TRoutingFixture, SurfaceEnterAndLeaveReachTheFirstEligibleChildOnly) {
  // A plain image in front never takes part.
  TVnGUIImage* image = TVnGUIObject::Create<TVnGUIImage>(*Root);
  image->SetSize(200, 150);
  image->BringToFront();
  Root->SetActiveIndex(-1);
  Log.clear();
  Top->SetEnabled(false);
  Root->DispatchMouse({500, 500}, kEnter, 0, 0);
  EXPECT_EQ(Mouse(), (TLog{{"low", "mouse", {500, 500}, kEnter}}));  // unchanged point

  // A hot child does not get the enter; the leave goes to the first hot one.
  Top->SetEnabled(true);
  Top->MouseEnter();
  Log.clear();
  Root->DispatchMouse({1, 1}, kEnter, 0, 0);
  Root->DispatchMouse({1, 1}, kLeave, 0, 0);
  EXPECT_EQ(Mouse(), (TLog{{"low", "mouse", {1, 1}, kEnter}, {"top", "mouse", {1, 1}, kLeave}}));
}

TEST_F(TRoutingFixture, HotChildFollowsHoverAndLeavesOnEmptySpace) {
  Root->SetActiveIndex(-1);
  Root->DispatchMouse({15, 15}, kMove, 0, 0);
  EXPECT_EQ(Root->HotChild(), Top);
  EXPECT_TRUE(Top->Hot());
  Root->DispatchMouse({90, 80}, kMove, 0, 0);
  EXPECT_EQ(Root->HotChild(), Low);
  Root->DispatchMouse({190, 5}, kMove, 0, 0);
  EXPECT_EQ(Root->HotChild(), nullptr);
  EXPECT_FALSE(Low->Hot());
  TLog hover;
  for (const TEvent& e : Log)
    if (e.What == "enter" || e.What == "leave") hover.push_back(e);
  EXPECT_EQ(hover, (TLog{{"top", "enter", {}, 0}, {"top", "leave", {}, 0}, {"low", "enter", {}, 0},
                         {"low", "leave", {}, 0}}));
}

TEST_F(TRoutingFixture, CaptureSwitchesAnEstablishedHotChildToTheActiveOne) {
  Root->SetActiveIndex(-1);
  Root->DispatchMouse({15, 15}, kMove, 0, 0);  // top hot
  Root->SetActiveIndex(1);                      // low active (as after a press on it elsewhere)
  Log.clear();
  Root->DispatchMouse({15, 15}, kMove, 0, 0);
  EXPECT_EQ(Root->HotChild(), Low);
  EXPECT_EQ(Log, (TLog{{"top", "leave", {}, 0}, {"low", "enter", {}, 0}, {"low", "mouse", {-25, -15}, kMove}}));
}

TEST_F(TRoutingFixture, NestedChildrenGetLocalCoordinatesAndTheirOwnActiveChild) {
  TRecorder* inner = AddRecorder(*Low, Log, "inner", 5, 5, 10, 10);
  Log.clear();
  Root->DispatchMouse({50, 40}, kDown, kButtonLeft, 0);  // top wins the overlap
  Root->DispatchMouse({47, 37}, kDown, kButtonLeft, 0);  // top again
  Root->DispatchMouse({95, 85}, kDown, kButtonLeft, 0);  // low, empty part: low's own action
  EXPECT_EQ(Low->ActiveIndex(), -1);
  Root->DispatchMouse({50, 40}, kMove, kButtonLeft, 0);  // captured by low, then hit-tested in low
  EXPECT_EQ(Mouse(), (TLog{{"top", "mouse", {40, 30}, kDown},
                           {"top", "mouse", {37, 27}, kDown},
                           {"low", "mouse", {55, 55}, kDown},
                           {"inner", "mouse", {5, 5}, kMove}}));
  EXPECT_EQ(Low->HotChild(), inner);
}

TEST_F(TRoutingFixture, KeysGoOneLevelToTheActiveChildElseToTheControlAndItsEvent) {
  std::vector<std::string> events;
  Top->OnKey = [&](TObject*, std::uint16_t Key, std::uint8_t, std::uint8_t) { events.push_back("top " + std::to_string(Key)); };
  Root->OnKey = [&](TObject*, std::uint16_t Key, std::uint8_t, std::uint8_t) { events.push_back("root " + std::to_string(Key)); };
  AddRecorder(*Top, Log, "deep", 0, 0, 5, 5);
  Log.clear();
  Root->DispatchKey(65, vnkey::kKeyDown, 0);  // top is active: only its KeyAction, not deeper, no event
  Root->SetActiveIndex(-1);
  Root->DispatchKey(66, vnkey::kChar, 0);
  EXPECT_EQ(Only(Log, "key"), (TLog{{"top", "key", {65, 0}, vnkey::kKeyDown}, {"root", "key", {66, 0}, vnkey::kChar}}));
  EXPECT_EQ(events, (std::vector<std::string>{"root 66"}));
}

TEST_F(TRoutingFixture, ChildFreedFromItsOwnClickDoesNotBreakRouting) {
  struct TSelfFreeing : TVnGUIControl {
    void MouseAction(TPoint, std::uint8_t Kind, std::uint8_t, std::uint8_t) override {
      if (Kind == kDown) Free();
    }
  };
  TSelfFreeing* f = TVnGUIObject::Create<TSelfFreeing>(*Root);
  f->SetSize(200, 150);
  f->BringToFront();
  Root->DispatchMouse({5, 5}, kDown, kButtonLeft, 0);
  EXPECT_EQ(Root->ChildCount(), 2);
  EXPECT_EQ(Root->HotChild(), nullptr);
  Root->DispatchMouse({15, 15}, kMove, 0, 0);
  EXPECT_FALSE(Mouse().empty());
}
