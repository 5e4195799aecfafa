// The control tree: creation order, ownership and destruction, z-order and the active child,
// visibility, geometry.
#include <gtest/gtest.h>

#include "support/GuiTestSupport.h"
#include "gui/uVnGUIWorkspace.h"

using namespace tessellon;
using namespace tessellon::guitest;

namespace {

// Records what its ChildAdded / ChildRemoved saw, and how often Done ran for each name.
struct TTreeLog {
  std::vector<std::string> Lines;
};

class TProbe : public TVnGUIControl {
public:
  explicit TProbe(TTreeLog* Log) : FLog(Log) {}
  std::string ClassName() const override { return "TProbe"; }
  void ChildAdded(int Index, TVnGUIObject* Child) override {
    auto* c = static_cast<TVnGUIControl*>(Child);
    FLog->Lines.push_back("added " + std::to_string(Index) + (c->Visible() ? " visible" : " hidden") +
                          (c->Enabled() ? " enabled" : " disabled"));
    TVnGUIControl::ChildAdded(Index, Child);
  }
  void ChildRemoved(int Index, TVnGUIObject* Child) override {
    FLog->Lines.push_back("removed " + std::to_string(Index) + " " + Child->Name());
    TVnGUIControl::ChildRemoved(Index, Child);
  }
  void Done() override {
    FLog->Lines.push_back("done " + Name());
    TVnGUIControl::Done();
  }

private:
  TTreeLog* FLog;
};

TProbe* AddProbe(TVnGUIObject& Parent, TTreeLog& Log, const std::string& Name) {
  TProbe* p = TVnGUIObject::Create<TProbe>(Parent, &Log);
  p->SetName(Name);
  return p;
}

}  // namespace

TEST(GuiTree, ChildIsAddedBeforeItsInitRuns) {
  TEngineScope scope;
  TTreeLog log;
  auto root = TVnGUIObject::CreateRoot<TProbe>(&log);
  TVnGUIControl* child = TVnGUIObject::Create<TVnGUIControl>(*root);
  ASSERT_EQ(log.Lines.size(), 1u);
  EXPECT_EQ(log.Lines[0], "added 0 hidden disabled");
  // After Init: the initial values, names from the class.
  EXPECT_TRUE(child->Visible());
  EXPECT_TRUE(child->Enabled());
  EXPECT_EQ(child->Name(), "TVnGUIControl");
  EXPECT_EQ(child->Caption(), "TVnGUIControl");
  EXPECT_EQ(child->GetSkinName(), "TVnGUIControl");
  EXPECT_EQ(child->Parent(), root.get());
  EXPECT_TRUE(child->AcceptsMouse());
  // Active, but focus needs a focused parent, and a root is never focused.
  EXPECT_EQ(root->ActiveIndex(), 0);
  EXPECT_FALSE(child->IsFocused());
  EXPECT_EQ(child->GetState(), TVnGUIState::vngsNormal);
}

TEST(GuiTree, DestroyingParentFreesChildrenWithoutUnlinking) {
  TEngineScope scope;
  TTreeLog log;
  {
    auto root = TVnGUIObject::CreateRoot<TProbe>(&log);
    root->SetName("root");
    TProbe* a = AddProbe(*root, log, "a");
    AddProbe(*a, log, "a1");
    AddProbe(*root, log, "b");
    log.Lines.clear();
  }
  // Children go first (in index order, depth first), each Done with full dispatch, and no parent
  // is asked to remove a child that it is freeing.
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"done a1", "done a", "done b", "done root"}));
}

TEST(GuiTree, FreeingOneChildUnlinksItAndRechoosesTheActiveChild) {
  TEngineScope scope;
  TTreeLog log;
  auto root = TVnGUIObject::CreateRoot<TProbe>(&log);
  TProbe* a = AddProbe(*root, log, "a");
  AddProbe(*a, log, "a1");
  TProbe* b = AddProbe(*root, log, "b");
  ASSERT_EQ(root->ActiveIndex(), 0);
  log.Lines.clear();
  a->Free();
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"done a1", "done a", "removed 0 a"}));
  EXPECT_EQ(root->ChildCount(), 1);
  EXPECT_EQ(root->GetChild(0), b);
  EXPECT_EQ(root->ActiveIndex(), 0);  // b, re-chosen
  EXPECT_EQ(root->GetChild(5), nullptr);
  EXPECT_EQ(root->GetChild(-1), nullptr);
  EXPECT_EQ(root->IndexOfChild(nullptr), -1);
}

TEST(GuiTree, ClearFreesEveryChild) {
  TEngineScope scope;
  TLog log;
  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  root->SetEnabled(true);
  root->SetSize(100, 100);
  AddRecorder(*root, log, "a", 0, 0, 10, 10);
  AddRecorder(*root, log, "b", 20, 0, 10, 10);
  root->DispatchMouse({25, 5}, vnmouse::kDown, 1, 0);  // b becomes hot and active
  ASSERT_NE(root->HotChild(), nullptr);
  root->Clear();
  EXPECT_EQ(root->ChildCount(), 0);
  EXPECT_EQ(root->HotChild(), nullptr);
  root->DispatchMouse({5, 5}, vnmouse::kMove, 0, 0);  // no dangling child is reached
}

TEST(GuiTree, ActiveIndexFollowsTheRules) {
  TEngineScope scope;
  TLog log;
  auto root = TVnGUIObject::CreateRoot<TRecorder>(&log);
  TRecorder* a = AddRecorder(*root, log, "a", 0, 0, 10, 10);
  AddRecorder(*root, log, "b", 0, 0, 10, 10);
  AddRecorder(*root, log, "c", 0, 0, 10, 10);
  EXPECT_EQ(root->ActiveIndex(), 0);  // the first child added stays active

  // Moving a child that is not active does not drag the index along with the shift.
  root->BringChildToFront(2);  // c b... order: c, a, b
  EXPECT_EQ(root->GetChild(0)->Name(), "c");
  EXPECT_EQ(root->GetChild(1)->Name(), "a");
  EXPECT_EQ(root->ActiveIndex(), 0);  // now c, not a

  // Moving the active child keeps it active.
  root->SendChildToBack(0);  // a, b, c
  EXPECT_EQ(root->GetChild(2)->Name(), "c");
  EXPECT_EQ(root->ActiveIndex(), 2);
  static_cast<TVnGUIControl*>(root->GetChild(2))->BringToFront();
  EXPECT_EQ(root->GetChild(0)->Name(), "c");
  EXPECT_EQ(root->ActiveIndex(), 0);

  // SetActiveIndex activates the child, or the control itself for -1.
  log.clear();
  root->SetActiveIndex(1);
  root->SetActiveIndex(-1);
  root->SetActiveIndex(7);  // no child there: nothing to activate
  EXPECT_EQ(Only(log, "activate"), (TLog{{"a", "activate", {}, 0}, {"TRecorder", "activate", {}, 0}}));

  // SetFocus makes a control its parent's active child without activating it.
  log.clear();
  root->SetActiveIndex(0);
  log.clear();
  a->SetFocus();
  EXPECT_EQ(root->ActiveIndex(), root->IndexOfChild(a));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(root->IsFocused());  // a root is never focused, so neither are its children
  EXPECT_FALSE(a->IsFocused());
}

TEST(GuiTree, HidingTheActiveChildPicksTheFirstVisibleEnabledOne) {
  TEngineScope scope;
  TLog log;
  auto root = TVnGUIObject::CreateRoot<TRecorder>(&log);
  TRecorder* a = AddRecorder(*root, log, "a", 0, 0, 10, 10);
  TRecorder* b = AddRecorder(*root, log, "b", 0, 0, 10, 10);
  TRecorder* c = AddRecorder(*root, log, "c", 0, 0, 10, 10);
  b->SetEnabled(false);
  a->SetVisible(false);
  EXPECT_EQ(root->ActiveIndex(), 2);  // b is disabled
  c->SetVisible(false);
  EXPECT_EQ(root->ActiveIndex(), -1);
  // Showing a control when nothing is active makes the parent choose again.
  a->SetVisible(true);
  EXPECT_EQ(root->ActiveIndex(), 0);
  // Hiding a control that is not active leaves the index alone.
  b->SetEnabled(true);
  b->SetVisible(false);
  EXPECT_EQ(root->ActiveIndex(), 0);
}

TEST(GuiTree, VisibilityEventsAndTheirOrder) {
  TEngineScope scope;
  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  TVnGUIControl* c = TVnGUIObject::Create<TVnGUIControl>(*root);
  std::vector<std::string> seen;
  c->OnShow = [&](TObject*) { seen.push_back(std::string("show, visible=") + (c->Visible() ? "1" : "0")); };
  c->OnHide = [&](TObject*) { seen.push_back(std::string("hide, visible=") + (c->Visible() ? "1" : "0")); };
  c->OnMove = [&](TObject*) { seen.push_back("move " + std::to_string(c->Left()) + "," + std::to_string(c->Top())); };
  c->SetVisible(true);  // unchanged: nothing
  c->SetVisible(false);
  c->SetVisible(true);
  c->MoveTo(0, 0);  // unchanged: nothing
  c->MoveTo(3, 4);
  c->SetPosition({3, 4});  // SetPosition always reports
  EXPECT_EQ(seen, (std::vector<std::string>{"hide, visible=0", "show, visible=1", "move 3,4", "move 3,4"}));
}

TEST(GuiTree, DrawingStatePrecedence) {
  TEngineScope scope;
  auto root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  TVnGUIControl* c = TVnGUIObject::Create<TVnGUIControl>(*root);
  EXPECT_EQ(c->GetState(), TVnGUIState::vngsNormal);
  c->MouseEnter();
  EXPECT_EQ(c->GetState(), TVnGUIState::vngsHot);
  c->SetPressed(true);
  EXPECT_EQ(c->GetState(), TVnGUIState::vngsPressed);
  c->SetEnabled(false);
  EXPECT_EQ(c->GetState(), TVnGUIState::vngsDisabled);
  c->SetEnabled(true);
  c->SetPressed(false);
  c->MouseLeave();
  EXPECT_EQ(c->GetState(), TVnGUIState::vngsNormal);
}

TEST(GuiTree, HitTestIncludesRightAndBottomEdges) {
  TEngineScope scope;
  TLog log;
  auto root = TVnGUIObject::CreateRoot<TRecorder>(&log);
  TRecorder* c = AddRecorder(*root, log, "c", 0, 0, 10, 10);
  struct TCase {
    TPoint P;
    bool Hit;
  } cases[] = {{{0, 0}, true},   {{10, 10}, true},  {{10, 0}, true},   {{0, 10}, true},
               {{11, 10}, false}, {{10, 11}, false}, {{-1, 0}, false}, {{5, -1}, false}};
  for (const TCase& t : cases) EXPECT_EQ(c->HitTest(t.P), t.Hit) << t.P.X << "," << t.P.Y;
}

TEST(GuiTree, ScreenAndClientRectangles) {
  TEngineScope scope;
  TLog log;
  auto root = TVnGUIObject::CreateRoot<TRecorder>(&log);
  root->Place(5, 7, 300, 200);
  TRecorder* a = AddRecorder(*root, log, "a", 10, 20, 100, 80);
  TRecorder* b = AddRecorder(*a, log, "b", 3, 4, 30, 20);
  EXPECT_EQ(b->GetBoundsRect(), (TRect{3, 4, 33, 24}));
  EXPECT_EQ(b->GetScreenRect(), (TRect{18, 31, 48, 51}));
  EXPECT_EQ(b->GetClientRect(), (TRect{0, 0, 30, 20}));
  // A child sticking out of its parent is kept within the parent's visible width.
  TRecorder* wide = AddRecorder(*a, log, "wide", -5, 0, 200, 10);
  const TRect v = wide->GetVisibleRect();
  EXPECT_EQ(v.Left, 0);
  EXPECT_EQ(v.Right, 100);
}

TEST(GuiTree, SetSizeCallsResizedOnlyOnChangeAndTellsChildren) {
  TEngineScope scope;
  struct TSized : TVnGUIControl {
    int Resizes = 0, ParentResizes = 0;
    void Resized() override {
      ++Resizes;
      TVnGUIControl::Resized();
    }
    void ParentResized() override { ++ParentResizes; }
  };
  auto root = TVnGUIObject::CreateRoot<TSized>();
  TSized* child = TVnGUIObject::Create<TSized>(*root);
  root->SetSize(10, 10);
  root->SetSize(10, 10);
  root->SetSize(10, 11);
  EXPECT_EQ(root->Resizes, 2);
  EXPECT_EQ(child->ParentResizes, 2);
}
