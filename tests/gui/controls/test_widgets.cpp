// The widgets: skinned form (close button, dragging, Escape), button, label, shape.
#include <gtest/gtest.h>

#include "support/GuiTestSupport.h"
#include "gui/uVnGUIButton.h"
#include "gui/uVnGUIForm.h"
#include "gui/uVnGUILabel.h"
#include "gui/uVnGUIShapeControl.h"
#include "gui/uVnGUIWorkspace.h"

using namespace tessellon;
using namespace tessellon::guitest;
using namespace tessellon::vnmouse;

namespace {

// Records one HandleMessage call; the defaulted equality lets a whole list of calls be checked in
// a single EXPECT_EQ.
struct TMessage {
  std::uint32_t Number;
  std::int32_t P1, P2;
  friend bool operator==(const TMessage&, const TMessage&) = default;
};

// Stores every message a form sends, in order, instead of acting on it. P1 and P2 arrive by
// reference and are stored with the values they have at the call.
class TFakeApplication : public IVnGUIApplication {
public:
  void HandleMessage(std::uint32_t Number, std::int32_t& P1, std::int32_t& P2) override {
    Messages.push_back({Number, P1, P2});
  }
  std::vector<TMessage> Messages;
};

// An enabled workspace of 400 x 300 as the game sets it up.
struct TWidgetFixture : ::testing::Test {
  // Declared before Root, so the engine scope is constructed before the workspace and destroyed
  // after it (members are built in declaration order and torn down in reverse).
  TEngineScope Scope{400, 300};
  TVnGUIPtr<TVnGUIWorkspace> Root = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  // The root is enabled and given the same 400 x 300 as the engine scope, and every test starts
  // from this state.
  void SetUp() override {
    Root->SetEnabled(true);
    Root->SetSize(400, 300);
  }
};

}  // namespace

TEST_F(TWidgetFixture, NewFormAndItsCloseButton) {
  TVnGUIForm* form = TVnGUIObject::Create<TVnGUIForm>(*Root);
  // A new form is 300 x 210. Its close button is 19 x 19, placed 4 px from the top with its right
  // edge 8 px inside the form's right edge: 300 - 27 = 273.
  EXPECT_EQ(form->GetBoundsRect(), (TRect{0, 0, 300, 210}));
  ASSERT_NE(form->CloseButton(), nullptr);
  EXPECT_EQ(form->GetChild(0), form->CloseButton());
  // The close button, being child 0, is also the form's active child from the start.
  EXPECT_EQ(form->ActiveIndex(), 0);
  EXPECT_EQ(form->CloseButton()->GetBoundsRect(), (TRect{273, 4, 292, 23}));
  EXPECT_EQ(form->CloseButton()->SkinName, "window_buttons");
  EXPECT_EQ(form->CloseButton()->Caption(), "");
  EXPECT_EQ(form->GetSkinName(), "window");
  form->SetSize(250, 125);
  // The button follows a resize: 250 - 27 = 223 and 250 - 8 = 242, with the top unchanged.
  EXPECT_EQ(form->CloseButton()->GetBoundsRect(), (TRect{223, 4, 242, 23}));
}

TEST_F(TWidgetFixture, DraggingAFormMovesItByExactlyThePointerMovement) {
  TVnGUIForm* form = TVnGUIObject::Create<TVnGUIForm>(*Root);
  form->SetPosition({20, 20});
  // The press at (100, 50) lands inside the form, whose bounds are (20, 20) to (320, 230).
  Root->DispatchMouse({100, 50}, kDown, kButtonLeft, 0);
  EXPECT_TRUE(form->Dragging());
  // A move without the left button held does not drag.
  Root->DispatchMouse({130, 70}, kMove, kButtonNone, 0);
  EXPECT_EQ(form->GetBoundsRect(), (TRect{20, 20, 320, 230}));
  Root->DispatchMouse({110, 55}, kMove, kButtonLeft, 0);
  // The drag moves by the pointer's change since the press: (110, 55) - (100, 50) = (10, 5), so
  // the form's left-top goes from (20, 20) to (30, 25).
  EXPECT_EQ(form->GetBoundsRect(), (TRect{30, 25, 330, 235}));
  // The pointer may leave the form while dragging: the form holds the capture.
  Root->DispatchMouse({390, 290}, kMove, kButtonLeft, 0);
  // Measured from (110, 55), the move is (280, 235), giving (310, 260). The bounds are not clamped
  // to the 400 x 300 root.
  EXPECT_EQ(form->GetBoundsRect(), (TRect{310, 260, 610, 470}));
  Root->DispatchMouse({390, 290}, kUp, kButtonLeft, 0);
  EXPECT_FALSE(form->Dragging());
  Root->DispatchMouse({395, 295}, kMove, kButtonLeft, 0);
  // After the release, even a move with the left button held leaves the form where it was.
  EXPECT_EQ(form->Left(), 310);
}

// An earlier hover on another child must not take the drag: the form at (10, 60), pressed at (100,
// 100) and moved by (5, 3), ends at (15, 63).
TEST_F(TWidgetFixture, DraggingAFormKeepsGoingAfterAnotherChildWasHovered) {
  TVnGUIButton* button = TVnGUIObject::Create<TVnGUIButton>(*Root);
  button->SetPosition({330, 10});
  TVnGUIForm* form = TVnGUIObject::Create<TVnGUIForm>(*Root);
  form->SetPosition({10, 60});
  Root->SetActiveIndex(-1);
  Root->DispatchMouse({340, 20}, kMove, kButtonNone, 0);  // the button becomes hot
  ASSERT_EQ(Root->HotChild(), button);
  Root->DispatchMouse({100, 100}, kDown, kButtonLeft, 0);
  Root->DispatchMouse({105, 103}, kMove, kButtonLeft, 0);
  EXPECT_EQ(form->GetBoundsRect().Left, 15);
  EXPECT_EQ(form->GetBoundsRect().Top, 63);
}

TEST_F(TWidgetFixture, PressOnTheCloseButtonHidesTheFormAtOnceWithoutDragging) {
  TVnGUIForm* form = TVnGUIObject::Create<TVnGUIForm>(*Root);
  form->SetPosition({50, 40});
  const TRect close = form->CloseButton()->GetScreenRect();
  // The close button's screen rectangle already includes the form's offset of (50, 40). The press
  // lands 5 px inside it.
  Root->DispatchMouse({close.Left + 5, close.Top + 5}, kDown, kButtonLeft, 0);
  // The form hides on the press itself, with no release needed.
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->Dragging());
  // ShowForm brings it back as the active child.
  TVnGUIObject::Create<TVnGUIControl>(*Root);
  Root->SetActiveIndex(1);
  form->ShowForm();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(Root->ActiveIndex(), 0);
}

TEST_F(TWidgetFixture, EscapeOnTheActiveFormSendsTheCloseCommand) {
  TFakeApplication app;
  TVnGUIForm* box = TVnGUIObject::Create<TVnGUIForm>(*Root);
  box->SetApplication(&app);
  box->SetCaption("Confirm");
  // Only a key-down of Escape counts. The kChar event with the same code and a Return key-down
  // send nothing.
  Root->DispatchKey(vkEscape, vnkey::kChar, 0);  // a typed character 27 is not the key
  Root->DispatchKey(vkReturn, vnkey::kKeyDown, 0);
  EXPECT_TRUE(app.Messages.empty());
  Root->DispatchKey(vkEscape, vnkey::kKeyDown, 0);
  // Exactly one message, with the number and parameters the form passes for its close command.
  EXPECT_EQ(app.Messages, (std::vector<TMessage>{{1024, 16, 0}}));
  // Not active: the key does not reach it.
  TVnGUIObject::Create<TVnGUIControl>(*Root);
  Root->SetActiveIndex(1);
  Root->DispatchKey(vkEscape, vnkey::kKeyDown, 0);
  EXPECT_EQ(app.Messages.size(), 1u);
  // Without an application the command goes nowhere.
  box->SetApplication(nullptr);
  Root->SetActiveIndex(0);
  Root->DispatchKey(vkEscape, vnkey::kKeyDown, 0);
  EXPECT_EQ(app.Messages.size(), 1u);
}

TEST_F(TWidgetFixture, FormDrawsItsFrameAndShadowedCaption) {
  TVnGUIForm* form = TVnGUIObject::Create<TVnGUIForm>(*Root);
  form->SetPosition({30, 20});
  form->SetSize(200, 120);
  form->SetCaption("Preview");
  Scope.Engine().Clear(clAppWorkSpace);
  // The expected picture repeats the form's drawing order. First comes the skin over the form's
  // bounds (30, 20) to (230, 140).
  Scope.Engine().DrawSkin({30, 20, 230, 140}, "window", false);
  // The caption goes 15 px right and 8 px below the form's origin. Its black copy, 1 px further
  // right and down, is drawn first so the white copy lies on top.
  Scope.Engine().TextOut(45, 28, "Preview", clBlack);
  Scope.Engine().TextOut(44, 27, "Preview", clWhite);
  // The close button is 200 - 27 + 30 = 203 from the left and 20 + 4 = 24 from the top, and it
  // shows skin piece 0.
  Scope.Engine().DrawSkinPiece({203, 24, 222, 43}, "window_buttons", 0);
  const Bitmap32 expected = Scope.Buffer();
  Scope.Engine().Clear(clAppWorkSpace);
  Root->RepaintAll();
  EXPECT_EQ(Scope.Buffer(), expected);
  // White caption pixels exist (the text was drawn).
  bool white = false;
  // This searches a small area from the caption's origin for pure white, so two pictures that both
  // lack text cannot pass the equality above.
  for (int x = 44; x < 100 && !white; ++x)
    for (int y = 27; y < 37 && !white; ++y) white = Scope.Buffer().Pixel(x, y) == 0xFFFFFFFFu;
  EXPECT_TRUE(white);
}

TEST_F(TWidgetFixture, DraggedFormCarriesADropShadow) {
  TVnGUIForm* form = TVnGUIObject::Create<TVnGUIForm>(*Root);
  form->SetPosition({10, 10});
  form->SetSize(200, 120);
  Scope.Engine().Clear(clWhite);
  Root->RepaintAll();
  const Bitmap32 still = Scope.Buffer();
  Root->DispatchMouse({100, 100}, kDown, kButtonLeft, 0);
  Root->RepaintAll();
  // Below and right of the frame: untouched while still, shadowed while dragged.
  EXPECT_EQ(still.Pixel(212, 100), ColorToColor32(clWhite));
  EXPECT_NE(Scope.Buffer().Pixel(212, 100), ColorToColor32(clWhite));
  Root->DispatchMouse({100, 100}, kUp, kButtonLeft, 0);
  EXPECT_FALSE(form->Dragging());
  Scope.Engine().Clear(clWhite);  // nothing behind the form repaints the background here
  Root->RepaintAll();
  // Once the drag ends, the repaint matches the still picture exactly, with no shadow left behind.
  EXPECT_EQ(Scope.Buffer(), still);
}

TEST_F(TWidgetFixture, ButtonClickFiresOnThePress) {
  TVnGUIButton* button = TVnGUIObject::Create<TVnGUIButton>(*Root);
  // A new button is 64 x 28 with the "@button" skin.
  EXPECT_EQ(button->GetBoundsRect(), (TRect{0, 0, 64, 28}));
  EXPECT_EQ(button->GetSkinName(), "@button");
  button->SetPosition({10, 10});
  int clicks = 0;
  button->OnClick = [&](TObject* Sender) {
    EXPECT_EQ(Sender, button);
    ++clicks;
  };
  // The click fires on the press, before any release.
  Root->DispatchMouse({20, 20}, kDown, kButtonLeft, 0);
  EXPECT_EQ(clicks, 1);
  Root->DispatchMouse({20, 20}, kUp, kButtonLeft, 0);
  // At (10, 10) a 64 x 28 button spans to (74, 38), and a press on that exact corner still hits. A
  // button other than the left one also clicks.
  Root->DispatchMouse({74, 38}, kDown, kButtonOther, 0);  // the bottom-right edge counts
  EXPECT_EQ(clicks, 2);
}

TEST_F(TWidgetFixture, ButtonCaptionSitsOnePixelRightOfTheCentre) {
  TVnGUIButton* button = TVnGUIObject::Create<TVnGUIButton>(*Root);
  button->SetPosition({100, 50});
  button->SetCaption("OK");

  TVnBufferGraphicEngine& e = Scope.Engine();
  const int w = e.TextWidth("OK");
  ASSERT_GT(w, 0);
  auto reference = [&](int X) {
    e.Clear(clAppWorkSpace);
    e.DrawSkin({100, 50, 164, 78}, "@button", false);
    e.TextOut(X, 57, "OK", clBlack);
    return Scope.Buffer();
  };
  e.Clear(clAppWorkSpace);
  Root->RepaintAll();
  const Bitmap32 actual = Scope.Buffer();
  // The caption's x is the centred position plus one. For example, a text width of 14 gives 100 +
  // 25 + 1 = 126. Its y is the top plus 7.
  EXPECT_EQ(actual, reference(100 + (64 - w) / 2 + 1));
  // Exact centring must give a different picture, so the extra pixel is really checked.
  EXPECT_NE(actual, reference(100 + (64 - w) / 2));
}

TEST_F(TWidgetFixture, ButtonHoverShowsItsHoverPieceAndKeepsIt) {
  TVnGUIButton* button = TVnGUIObject::Create<TVnGUIButton>(*Root);
  button->SkinName = "window_buttons";
  button->SetCaption("");
  button->SetSize(19, 19);
  button->SetPosition({5, 5});
  TVnBufferGraphicEngine& e = Scope.Engine();
  auto reference = [&](int Index) {
    e.Clear(clAppWorkSpace);
    e.DrawSkinPiece({5, 5, 24, 24}, "window_buttons", Index);
    return Scope.Buffer();
  };
  e.Clear(clAppWorkSpace);
  Root->RepaintAll();
  // At rest the button draws skin piece 0 over its 19 x 19 rectangle at (5, 5).
  EXPECT_EQ(Scope.Buffer(), reference(0));
  EXPECT_EQ(button->HoverState(), 0);
  Root->SetActiveIndex(-1);
  // The buffer is cleared before the move, so the comparison below sees only what the enter event
  // repainted.
  e.Clear(clAppWorkSpace);
  Root->DispatchMouse({10, 10}, kMove, kButtonNone, 0);  // enter repaints
  EXPECT_EQ(button->HoverState(), 1);
  // Hovering switches the drawing to piece 2, and the next line checks that the two pieces
  // actually differ.
  EXPECT_EQ(Scope.Buffer(), reference(2));
  EXPECT_NE(reference(2), reference(0));
  Root->DispatchMouse({200, 200}, kMove, kButtonNone, 0);  // leave: the hover look stays
  EXPECT_FALSE(button->Hot());
  EXPECT_EQ(button->HoverState(), 1);
}

TEST_F(TWidgetFixture, LabelWritesBlackTextAtItsTopLeft) {
  TVnGUIControl* panel = TVnGUIObject::Create<TVnGUIControl>(*Root);
  panel->SetPosition({10, 20});
  TVnGUILabel* label = TVnGUIObject::Create<TVnGUILabel>(*panel);
  label->SetPosition({5, 6});
  label->SetSize(80, 12);
  label->SetCaption("Hello");
  // This is captured right after SetCaption with no RepaintAll, so setting the caption must itself
  // draw the label.
  const Bitmap32 actual = Scope.Buffer();
  Scope.Engine().Clear(clAppWorkSpace);
  // The label's screen origin is the panel's (10, 20) plus its own (5, 6).
  Scope.Engine().TextOut(15, 26, "Hello", clBlack);
  EXPECT_EQ(actual, Scope.Buffer());
}

TEST_F(TWidgetFixture, ShapeDrawsAnOpaqueFrameAroundABlendedInside) {
  struct TCase {
    TColor32 Color;
    bool Blended;
  } cases[] = {{0x80FF0000u, true}, {0xFF7F7F7Fu, false}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Color);
    // Clear removes the previous case's shape, so each case starts with an empty root.
    Root->Clear();
    TVnGUIShapeControl* shape = TVnGUIObject::Create<TVnGUIShapeControl>(*Root);
    shape->SetPosition({10, 10});
    shape->SetSize(20, 10);
    shape->BackgroundColor = t.Color;
    Scope.Engine().Clear(clBlack);
    Root->RepaintAll();
    const Bitmap32& b = Scope.Buffer();
    // The frame is drawn with the colour's alpha forced to 255.
    const TColor32 opaque = t.Color | 0xFF000000u;
    EXPECT_EQ(b.Pixel(10, 10), opaque);
    // (10, 10) and (29, 19) are opposite corners of the 20 x 10 shape. (30, 20), just past it,
    // keeps the black background.
    EXPECT_EQ(b.Pixel(29, 19), opaque);
    EXPECT_EQ(b.Pixel(30, 20), ColorToColor32(clBlack));
    const TColor32 inside = b.Pixel(15, 15);
    if (t.Blended) {
      // A red of alpha 0x80 over black gives about 255 * 128 / 255 = 128 for red, and the result
      // is opaque.
      EXPECT_NEAR(RedComponent(inside), 128, 1);
      EXPECT_EQ(AlphaComponent(inside), 255);
    } else {
      EXPECT_EQ(inside, opaque);
    }
  }
}
