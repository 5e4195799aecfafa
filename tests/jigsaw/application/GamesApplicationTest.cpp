/*
 * Tests of the games application base: how lifecycle calls turn into command messages and sound
 * calls, the tick timer, command dispatch, error reporting, routing of paint box input into the
 * GUI workspace, giving the paint box its handlers back, the confirmation form, progress events
 * and stored sound events. TTestApp records every message and sound call instead of acting on it,
 * TProbe records the mouse and key events that reach a workspace control, and TRecordingBox
 * records message box texts. Each fixture test installs a simple main loop as the main thread
 * before the application is created, and restores the previous one only after the application is
 * destroyed, because the application's timer runs on that loop.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "core/Dialogs.h"
#include "core/MainThread.h"
#include "core/PaintBox.h"
#include "gui/uVnGUIButton.h"
#include "gui/uVnGUIForm.h"
#include "gui/uVnGUILabel.h"
#include "gui/uVnGraphicEngine.h"
#include "jigsaw/uVnGamesApplication.h"

namespace tessellon {
namespace {

using TMsg = std::tuple<std::uint32_t, std::int32_t, std::int32_t>;

// Owns a 400 x 300 enabled workspace, created after the base objects and released after them. The
// destructor calls FreeObjectsOnce itself because a virtual call made from the base destructor
// would no longer reach this FreeObjects override.
class TTestApp : public TVnCustomGamesApplication {
public:
  ~TTestApp() override { FreeObjectsOnce(); }
  void CreateObjects() override {
    TVnCustomGamesApplication::CreateObjects();
    FWorkspace = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
    FWorkspace->SetSize(400, 300);
    FWorkspace->SetEnabled(true);
  }
  void FreeObjects() override {
    TVnCustomGamesApplication::FreeObjects();
    FWorkspace.reset();
  }
  // Records the message before the base sees it. TakeMoves sets P1 of a mouse move to -1, which
  // the later test shows keeps the move away from the controls. FailWith is set only after the
  // base has handled the message, so SendGameMessage finds the code and reports it.
  void HandleMessage(std::uint32_t Number, std::int32_t& P1, std::int32_t& P2) override {
    Messages.emplace_back(Number, P1, P2);
    if (Number == kGameMessageMouseMove && TakeMoves) P1 = -1;
    TVnCustomGamesApplication::HandleMessage(Number, P1, P2);
    if (FailWith) SetErrorCode(FailWith);
  }
  void PlaySoundEvent(std::int32_t ID, std::int32_t Repeat) override {
    Sounds.push_back("play " + std::to_string(ID) + " " + std::to_string(Repeat));
  }
  void StopSounds() override { Sounds.push_back("stop"); }
  void PauseSounds() override { Sounds.push_back("pause"); }
  void ResumeSounds() override { Sounds.push_back("resume"); }
  void ClearSoundEvents() override { Sounds.push_back("clear"); }
  void PrepareSounds() override { Sounds.push_back("prepare"); }
  void TerminateProgram() override { ++Terminated; }

  // Keeps only the command messages, so tests compare (1024, P1, P2) triples and ignore mouse
  // traffic.
  std::vector<TMsg> Commands() const {
    std::vector<TMsg> out;
    for (const auto& m : Messages)
      if (std::get<0>(m) == kGameMessageCommand) out.push_back(m);
    return out;
  }

  std::vector<TMsg> Messages;
  std::vector<std::string> Sounds;
  bool TakeMoves = false;
  std::int32_t FailWith = 0;
  int Terminated = 0;
};

// Records what reaches it and keeps the default behaviour (hot tracking).
class TProbe : public TVnGUIControl {
public:
  // One recorded mouse event, with the point already in workspace terms and the kind, button and
  // shift codes that the routing produced.
  struct TEvent {
    TPoint P;
    std::uint8_t Kind, Button, Shift;
  };
  void Init() override {
    TVnGUIControl::Init();
    SetAcceptsMouse(true);
    SetSize(400, 300);
  }
  // The base call keeps the control's default hot tracking working while the event is recorded.
  void MouseAction(TPoint P, std::uint8_t Kind, std::uint8_t Button, std::uint8_t Shift) override {
    Mouse.push_back({P, Kind, Button, Shift});
    TVnGUIControl::MouseAction(P, Kind, Button, Shift);
  }
  void KeyAction(std::uint16_t Key, std::uint8_t Kind, std::uint8_t Shift) override {
    Keys.emplace_back(Key, Kind, Shift);
  }
  std::vector<TEvent> Mouse;
  std::vector<std::tuple<std::uint16_t, std::uint8_t, std::uint8_t>> Keys;
};

class TRecordingBox : public IMessageBox {
public:
  // Always answers OK, so no test waits on a dialog.
  TModalResult Show(const std::string& Text, TMsgDlgType Kind, TMsgDlgButtons) override {
    Texts.push_back(Text);
    Kinds.push_back(Kind);
    return TModalResult::mrOk;
  }
  std::vector<std::string> Texts;
  std::vector<TMsgDlgType> Kinds;
};

class GamesApplication : public ::testing::Test {
protected:
  void SetUp() override {
    FPrevLoop = SetMainThread(&FLoop);
    FPaintBox.SetWidth(400);
    FPaintBox.SetHeight(300);
    FApp = TVnCustomApplicationClient::Create<TTestApp>();
  }
  void TearDown() override {
    FApp.reset();
    SetMainThread(FPrevLoop);
  }
  // The workspace exists as soon as the application is created, so probes can be added before a
  // client area is set.
  TProbe* AddProbe() { return TVnGUIObject::Create<TProbe>(*FApp->Workspace()); }

  TSimpleMainLoop FLoop;
  IMainThread* FPrevLoop = nullptr;
  THeadlessPaintBox FPaintBox;
  std::unique_ptr<TTestApp> FApp;
};

TEST_F(GamesApplication, StateChangesAreCommandsOnlyWhenTheStateChanges) {
  TTestApp& app = *FApp;
  app.SetClientArea(&FPaintBox);
  app.Start();
  app.Pause();
  app.Pause();
  EXPECT_EQ(app.State(), kGamePaused);
  app.Resume();
  app.Resume();
  app.Stop();
  app.Stop();
  // The second Pause, Resume and Stop send no command because the state is already set: command 1
  // for Start and Resume, 2 for Pause, 0 for Stop.
  const std::vector<TMsg> expected{{1024, 1, 0}, {1024, 2, 0}, {1024, 1, 0}, {1024, 0, 0}};
  EXPECT_EQ(app.Commands(), expected);
  // Command 1 starts the music, 2 pauses, Resume resumes, 0 and Stop stop.
  const std::vector<std::string> sounds{"play 1 -1", "pause", "play 1 -1", "resume", "resume", "stop", "stop", "stop"};
  // Resume and Stop call ResumeSounds and StopSounds even when they send no command, so "resume"
  // and "stop" show up more often than the commands that carry them.
  EXPECT_EQ(app.Sounds, sounds);
}

TEST_F(GamesApplication, TicksRunOnTheMainThreadOnlyWhileRunning) {
  TTestApp& app = *FApp;
  // Before Start the 10 ms timer is off; Start works here without a client area.
  EXPECT_FALSE(app.Timer().Enabled());
  EXPECT_EQ(app.Timer().Interval(), 10u);
  app.Start();
  // Drives the loop until three ticks have run, giving up after ten seconds instead of hanging.
  ASSERT_TRUE(FLoop.ProcessUntil([&] { return app.Ticks() >= 3; }, std::chrono::seconds(10)));
  app.Pause();
  EXPECT_FALSE(app.Timer().Enabled());
  const int paused = app.Ticks();
  // At 10 ms a running timer would tick about four times in 40 ms; the count must not move.
  FLoop.ProcessFor(std::chrono::milliseconds(40));
  EXPECT_EQ(app.Ticks(), paused);
  app.Resume();
  EXPECT_TRUE(app.Timer().Enabled());

  // Closing a running game stops the timer, stops the sounds and forgets the ticks.
  app.Sounds.clear();
  app.Messages.clear();
  app.CloseGame();
  EXPECT_FALSE(app.Timer().Enabled());
  EXPECT_EQ(app.State(), kGameStopped);
  EXPECT_EQ(app.Ticks(), 0);
  EXPECT_EQ(app.Commands(), (std::vector<TMsg>{{1024, 0, 0}}));
  // The two stops come before the clear of the sound events, and afterwards sound is back on and
  // no music event is set.
  EXPECT_EQ(app.Sounds, (std::vector<std::string>{"stop", "stop", "clear"}));
  EXPECT_TRUE(app.SoundOn());
  EXPECT_EQ(app.MusicEvent(), -1);
}

TEST_F(GamesApplication, GameCommands) {
  TTestApp& app = *FApp;
  app.SetClientArea(&FPaintBox);
  int closeRequests = 0;
  app.OnCloseRequest = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &app);
    ++closeRequests;
  };
  struct TCase {
    std::int32_t P1, P2;
    std::vector<std::string> Sounds;
  };
  // P1 picks the command: 0 stops, 1 loops event 1 whatever P2 holds, 2 pauses, 0xFFFE loops event
  // P2, 0xFFFF plays event P2 once, while 4 and -1 make no sound.
  const TCase cases[] = {
      {0, 0, {"stop"}},           {1, 7, {"play 1 -1"}},         {2, 0, {"pause"}},
      {0xFFFE, 101, {"play 101 -1"}}, {0xFFFF, 106, {"play 106 1"}}, {4, 0, {}},
      {-1, 0, {}},
  };
  for (const TCase& c : cases) {
    app.Sounds.clear();
    app.SendGameMessage(1024, c.P1, c.P2);
    EXPECT_EQ(app.Sounds, c.Sounds) << c.P1;
  }
  // Command 3 sets the client area's cursor to the value in P2.
  app.SendGameMessage(1024, 3, crHandPoint);
  EXPECT_EQ(FPaintBox.Cursor(), crHandPoint);
  EXPECT_EQ(closeRequests, 0);
  // Command 16 raises OnCloseRequest once, with the application as sender.
  app.SendGameMessage(1024, 16, 0);
  EXPECT_EQ(closeRequests, 1);
  // Other message numbers are no commands.
  app.Sounds.clear();
  app.SendGameMessage(1025, 0, 0);
  EXPECT_TRUE(app.Sounds.empty());
  // None of these commands ends the program.
  EXPECT_EQ(app.Terminated, 0);
}

TEST_F(GamesApplication, FailedMessageShowsTheErrorAndEndsTheProgram) {
  TRecordingBox box;
  // The box is put back before the assertions so that a failing ASSERT, which returns at once,
  // leaves no local box installed.
  IMessageBox* prev = SetMessageBox(&box);
  FApp->FailWith = 42;
  FApp->SendGameMessage(1024, 77, 0);
  SetMessageBox(prev);
  ASSERT_EQ(box.Texts.size(), 1u);
  // The text is "Error : " with the code and two carriage returns, shown as an error, after which
  // TerminateProgram runs once.
  EXPECT_EQ(box.Texts[0], "Error : 42\r\r");
  EXPECT_EQ(box.Kinds[0], TMsgDlgType::mtError);
  EXPECT_EQ(FApp->Terminated, 1);

  // Every message resets the code; a plain HandleMessage never reports.
  FApp->FailWith = 0;
  std::int32_t a = 0, b = 0;
  // Calling HandleMessage directly skips the reporting that SendGameMessage adds; the code stays
  // 0.
  FApp->HandleMessage(7, a, b);
  EXPECT_EQ(FApp->ErrorCode(), 0);
}

TEST_F(GamesApplication, NewGameNeedsAClientAreaAndPreparesTheWorkspace) {
  TTestApp& app = *FApp;
  // The inner try checks the exact text and rethrows, so EXPECT_THROW still sees the EVnError
  // type.
  EXPECT_THROW(
      {
        try {
          app.NewGame();
        } catch (const EVnError& e) {
          EXPECT_STREQ(e.what(), "ClientArea not defined");
          throw;
        }
      },
      EVnError);

  struct TItem : TVnAppControlItem {
    int Started = 0;
    void GameStarted() override { ++Started; }
  } item;
  // The item lives on the stack, so it is removed at the end to keep the list from holding its
  // address after the test.
  app.ControlItems().Add(&item);
  TProbe* probe = AddProbe();
  auto* layer = TVnGUIObject::Create<TVnAppControlLayerItem>(*app.Workspace());
  app.SetClientArea(&FPaintBox);
  app.Sounds.clear();
  // NewGame calls GameStarted on each control item, hands the application to every workspace
  // control, prepares the layer and calls PrepareSounds once.
  app.NewGame();
  EXPECT_EQ(item.Started, 1);
  EXPECT_EQ(probe->Application(), &app);
  EXPECT_EQ(layer->Application(), &app);
  EXPECT_TRUE(layer->Prepared());
  EXPECT_EQ(app.Sounds, (std::vector<std::string>{"prepare"}));
  app.Start();
  // Start moves the prepared layer to the running state.
  EXPECT_EQ(layer->LayerState(), kLayerRunning);
  app.ControlItems().Remove(&item);
}

TEST_F(GamesApplication, InputIsRoutedIntoTheWorkspaceThenToTheSavedHandlers) {
  std::vector<std::string> own;
  // These handlers are set before SetClientArea, which saves them and calls them after its own
  // routing.
  FPaintBox.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) {
    own.push_back("down " + std::to_string(X) + "," + std::to_string(Y));
  };
  FPaintBox.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { own.push_back("up"); };
  FPaintBox.OnMouseMove = [&](TObject*, TShiftState, int, int) { own.push_back("move"); };
  FPaintBox.OnKeyPress = [&](TObject*, char& Key) { own.push_back(std::string("press ") + Key); };
  FPaintBox.OnKeyDown = [&](TObject*, std::uint16_t& Key, TShiftState) { own.push_back("key " + std::to_string(Key)); };
  FPaintBox.OnMouseEnter = [&](TObject*) { own.push_back("enter"); };
  FPaintBox.OnMouseLeave = [&](TObject*) { own.push_back("leave"); };
  bool keyUp = false;
  FPaintBox.OnKeyUp = [&](TObject*, std::uint16_t&, TShiftState) { keyUp = true; };

  TTestApp& app = *FApp;
  TProbe* probe = AddProbe();
  app.SetClientArea(&FPaintBox);

  // From here the paint box's handlers are the application's; calling them does what the shell
  // does.
  FPaintBox.OnMouseEnter(&FPaintBox);
  FPaintBox.OnMouseDown(&FPaintBox, TMouseButton::mbLeft, ssShift | ssLeft, 10, 20);
  FPaintBox.OnMouseMove(&FPaintBox, ssLeft | ssCtrl, 11, 21);
  FPaintBox.OnMouseMove(&FPaintBox, ssRight | ssAlt, 12, 22);
  FPaintBox.OnMouseMove(&FPaintBox, 0, 13, 23);
  FPaintBox.OnMouseUp(&FPaintBox, TMouseButton::mbRight, ssCtrl | ssAlt, 14, 24);
  FPaintBox.OnMouseUp(&FPaintBox, TMouseButton::mbMiddle, 0, 15, 25);
  FPaintBox.OnMouseLeave(&FPaintBox);

  // Eight events: enter, down, three moves, two ups and leave.
  ASSERT_EQ(probe->Mouse.size(), 8u);
  struct TWant {
    int X, Y;
    std::uint8_t Kind, Button, Shift;
  };
  // Kind 5 is enter, 0 down, 2 move, 1 up and 6 leave, with enter and leave at (-1, -1). Button 1
  // is left and 2 is right or middle. Shift keeps ssShift as 1, ssCtrl as 2 and ssAlt as 4 and
  // drops the button flags, so ssCtrl | ssAlt gives 6.
  const TWant want[] = {{-1, -1, 5, 0, 0}, {10, 20, 0, 1, 1}, {11, 21, 2, 1, 2}, {12, 22, 2, 2, 4},
                        {13, 23, 2, 0, 0}, {14, 24, 1, 2, 6}, {15, 25, 1, 2, vnmouse::kMiddle}, {-1, -1, 6, 0, 0}};
  // The middle button is one of the other buttons; its own flag lets a zoomed board pan with it.
  for (std::size_t i = 0; i < 8; ++i) {
    const auto& e = probe->Mouse[i];
    EXPECT_EQ(e.P.X, want[i].X) << i;
    EXPECT_EQ(e.P.Y, want[i].Y) << i;
    EXPECT_EQ(e.Kind, want[i].Kind) << i;
    EXPECT_EQ(e.Button, want[i].Button) << i;
    EXPECT_EQ(e.Shift, want[i].Shift) << i;
  }
  // Every move is reported as message 512 first.
  int moves = 0;
  for (const auto& m : app.Messages)
    if (std::get<0>(m) == kGameMessageMouseMove) ++moves;
  // Each of the three moves also went through HandleMessage as a mouse-move message.
  EXPECT_EQ(moves, 3);

  char c = 'q';
  FPaintBox.OnKeyPress(&FPaintBox, c);
  std::uint16_t key = 37;
  FPaintBox.OnKeyDown(&FPaintBox, key, ssCtrl);
  using TKey = std::tuple<std::uint16_t, std::uint8_t, std::uint8_t>;
  // A key press arrives as kind 2 and a key down as kind 0; ssCtrl becomes shift 2.
  EXPECT_EQ(probe->Keys, (std::vector<TKey>{{'q', 2, 0}, {37, 0, 2}}));

  const std::vector<std::string> ownWant{"enter", "down 10,20", "move", "move", "move", "up", "up",
                                         "leave", "press q", "key 37"};
  // Every saved handler still runs after the routing, in order, including both ups.
  EXPECT_EQ(own, ownWant);
  // Key-up is not the game's.
  ASSERT_TRUE(FPaintBox.OnKeyUp);
  // The application left OnKeyUp alone, so the test's own handler is reached directly.
  FPaintBox.OnKeyUp(&FPaintBox, key, 0);
  EXPECT_TRUE(keyUp);
}

TEST_F(GamesApplication, AMoveTakenByAMessageHandlerDoesNotReachTheControls) {
  TProbe* probe = AddProbe();
  int own = 0;
  FPaintBox.OnMouseMove = [&](TObject*, TShiftState, int, int) { ++own; };
  FApp->SetClientArea(&FPaintBox);
  FApp->TakeMoves = true;
  // The move that the message handler took never reaches the probe, yet the paint box's own
  // handler still runs.
  FPaintBox.OnMouseMove(&FPaintBox, 0, 5, 5);
  EXPECT_TRUE(probe->Mouse.empty());
  EXPECT_EQ(own, 1);
}

TEST_F(GamesApplication, ControlItemsSeeKeysFirstAndMayAskForARepaint) {
  struct TItem : TVnAppControlItem {
    bool Handle = false, Repaint = false;
    std::string Seen;
    void KeyPress(char Key, bool& Handled, bool& R) override {
      Seen += Key;
      Handled = Handle;
      R = Repaint;
    }
  } first, second;
  first.Handle = true;
  first.Repaint = true;
  FApp->ControlItems().Add(&first);
  FApp->ControlItems().Add(&second);
  TProbe* probe = AddProbe();
  FApp->SetClientArea(&FPaintBox);
  // The counter is reset after SetClientArea so that only the repaint asked for by the key press
  // is counted.
  FPaintBox.ResetInvalidateCount();
  char c = 'x';
  FPaintBox.OnKeyPress(&FPaintBox, c);
  EXPECT_EQ(first.Seen, "x");
  // The first item sets Handled, so the second item is never asked.
  EXPECT_EQ(second.Seen, "");
  EXPECT_EQ(FPaintBox.InvalidateCount(), 1);
  // An item that handles the key still lets it reach the workspace control.
  EXPECT_EQ(probe->Keys.size(), 1u);
  FApp->ControlItems().Remove(&first);
  FApp->ControlItems().Remove(&second);
}

TEST_F(GamesApplication, HandlersGoBackWhenTheClientAreaChangesOrTheApplicationGoes) {
  int own = 0;
  FPaintBox.OnMouseEnter = [&](TObject*) { ++own; };
  THeadlessPaintBox other;
  FApp->SetClientArea(&FPaintBox);
  // Moving to another box gives the first box back its own handlers, so its events no longer reach
  // the application.
  FApp->SetClientArea(&other);
  EXPECT_EQ(FApp->ClientArea(), &other);
  FPaintBox.OnMouseEnter(&FPaintBox);
  EXPECT_EQ(own, 1);
  EXPECT_TRUE(FApp->Messages.empty());
  // The application goes first: the paint box keeps working with its own handlers.
  FApp->SetClientArea(&FPaintBox);
  // Destroying the application while it is attached restores the box's handlers; the other box,
  // which never had any, is left with none.
  FApp.reset();
  FPaintBox.OnMouseEnter(&FPaintBox);
  EXPECT_EQ(own, 2);
  EXPECT_FALSE(other.OnMouseEnter);
}

TEST_F(GamesApplication, AClientAreaThatGoesAwayIsForgotten) {
  auto box = std::make_unique<THeadlessPaintBox>();
  FApp->SetClientArea(box.get());
  // Destroying the paint box clears the application's pointer to it, so NewGame throws again.
  box.reset();
  EXPECT_EQ(FApp->ClientArea(), nullptr);
  EXPECT_THROW(FApp->NewGame(), EVnError);
}

TEST_F(GamesApplication, ConfirmationBox) {
  TTestApp& app = *FApp;
  FPaintBox.SetWidth(640);
  FPaintBox.SetHeight(481);
  app.SetClientArea(&FPaintBox);
  int oks = 0;
  TObject* okSender = nullptr;
  app.ShowConfirm("Quit", "Really quit?", [&](TObject* Sender) {
    ++oks;
    okSender = Sender;
  });
  TVnGUIForm* form = app.ConfirmForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Parent(), app.Workspace());
  EXPECT_EQ(form->Application(), &app);
  EXPECT_EQ(form->Caption(), "Quit");
  EXPECT_EQ(form->Width(), 250);
  EXPECT_EQ(form->Height(), 125);
  // With a 640 x 481 area the 250 x 125 box sits at (195, 178), using integer halves.
  EXPECT_EQ(form->Left(), (640 - 250) / 2);
  EXPECT_EQ(form->Top(), (481 - 125) / 2);
  EXPECT_TRUE(form->Visible());

  TVnGUILabel* label = nullptr;
  TVnGUIButton* ok = nullptr;
  TVnGUIButton* cancel = nullptr;
  // The children are found by type and caption, so the test does not depend on their order.
  for (int i = 0; i < form->ChildCount(); ++i) {
    auto* child = form->GetChild(i);
    if (auto* l = dynamic_cast<TVnGUILabel*>(child)) label = l;
    if (auto* b = dynamic_cast<TVnGUIButton*>(child)) {
      if (b->Caption() == "OK") ok = b;
      if (b->Caption() == "Cancel") cancel = b;
    }
  }
  ASSERT_TRUE(label && ok && cancel);
  EXPECT_EQ(label->Caption(), "Really quit?");
  EXPECT_EQ(label->Left(), (250 - GraphicEngine().TextWidth("Really quit?")) / 2);
  EXPECT_EQ(label->Top(), 40);
  EXPECT_EQ(ok->Left(), 50);
  EXPECT_EQ(ok->Top(), 70);
  EXPECT_EQ(cancel->Left(), 130);
  EXPECT_EQ(cancel->Top(), 70);

  // Cancel only hides the form; the OK action does not run.
  cancel->OnClick(cancel);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(oks, 0);

  // A second request shows the same box with its first caption, text and action.
  int secondAction = 0;
  // While the form exists, a new request only shows it again and keeps the first caption, text and
  // action.
  app.ShowConfirm("Other", "Other text", [&](TObject*) { ++secondAction; });
  EXPECT_EQ(app.ConfirmForm(), form);
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->Caption(), "Quit");
  EXPECT_EQ(label->Caption(), "Really quit?");
  ok->OnClick(ok);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(oks, 1);
  // OK hides the form and calls the first action with the OK button as sender.
  EXPECT_EQ(okSender, ok);
  EXPECT_EQ(secondAction, 0);

  // Closing the game forgets the box.
  app.CloseGame();
  EXPECT_EQ(app.ConfirmForm(), nullptr);

  // A text wider than the box widens it, centred, with the buttons kept together in the middle.
  const std::string longText(60, 'W');
  const int textW = GraphicEngine().TextWidth(longText);
  ASSERT_GT(textW, 250);
  app.ShowConfirm("Quit", longText, [](TObject*) {});
  TVnGUIForm* wide = app.ConfirmForm();
  ASSERT_NE(wide, nullptr);
  // The form is at least two pixels wider than the text, and every child stays inside it.
  EXPECT_GE(wide->Width(), textW + 2);
  EXPECT_EQ(wide->Left(), (640 - wide->Width()) / 2);
  for (int i = 0; i < wide->ChildCount(); ++i) {
    auto* child = dynamic_cast<TVnGUIControl*>(wide->GetChild(i));
    ASSERT_NE(child, nullptr);
    EXPECT_GE(child->Left(), 0);
    EXPECT_LE(child->Left() + child->Width(), wide->Width());
  }
}

TEST_F(GamesApplication, ProgressEvents) {
  std::vector<std::tuple<TProgressStage, int, bool, std::string>> seen;
  FApp->OnProgress = [&](TObject* Sender, TProgressStage Stage, std::uint8_t Percent, bool Redraw, const TRect& R,
                         const std::string& Msg) {
    EXPECT_EQ(Sender, FApp.get());
    EXPECT_EQ(R, TRect{});
    seen.emplace_back(Stage, Percent, Redraw, Msg);
  };
  // Begin reports 0 percent and End 100; every stage asks for a redraw with an empty rectangle.
  FApp->ProgressBegin("a");
  FApp->ProgressStep("b", 42);
  FApp->ProgressEnd("c");
  using T = std::tuple<TProgressStage, int, bool, std::string>;
  EXPECT_EQ(seen, (std::vector<T>{{TProgressStage::psStarting, 0, true, "a"},
                                  {TProgressStage::psRunning, 42, true, "b"},
                                  {TProgressStage::psEnding, 100, true, "c"}}));
}

}  // namespace
}  // namespace tessellon

namespace tessellon {
namespace {

// Keeps the base class's real sound handling, so the stored sound events can be checked.
class TPlainApp : public TVnCustomGamesApplication {
public:
  ~TPlainApp() override { FreeObjectsOnce(); }
  void CreateObjects() override {
    TVnCustomGamesApplication::CreateObjects();
    FWorkspace = TVnGUIObject::CreateRoot<TVnGUIWorkspace>();
  }
  void FreeObjects() override {
    TVnCustomGamesApplication::FreeObjects();
    FWorkspace.reset();
  }
};

TEST(GamesApplicationSounds, EventsByIDKeepTheFirstAndUnknownIDsAreSilent) {
  TSimpleMainLoop loop;
  IMainThread* prev = SetMainThread(&loop);
  {
    auto app = TVnCustomApplicationClient::Create<TPlainApp>();
    TMemoryStream a, b;
    const char wav[] = "RIFFxxxxWAVE";
    a.WriteBuffer(wav, 12);
    b.WriteBuffer(wav, 6);
    app->LoadSoundEvent(100, a, 1);
    // A second load under the same ID is dropped: the 12-byte first stream stays and reports the
    // WAV format.
    app->LoadSoundEvent(100, b, 2);
    ASSERT_EQ(app->Sounds().Count(), 1);
    EXPECT_EQ(app->Sounds().Items(0).Data().Size(), 12);
    EXPECT_EQ(app->Sounds().Items(0).SoundFormat(), TVnSoundFormat::vnsfWAV);
    // No event 5 and no owner window yet: nothing happens, nothing fails.
    app->PlaySoundEvent(5, 1);
    std::int32_t p1 = 0xFFFF, p2 = 7;
    // Command 0xFFFF for event 7, which does not exist, also passes quietly.
    app->HandleMessage(1024, p1, p2);

    // SetSoundOn switches the sound collection's Enabled along with it.
    app->SetSoundOn(false);
    EXPECT_FALSE(app->SoundOn());
    EXPECT_FALSE(app->Sounds().Enabled());
    app->SetSoundOn(true);
    EXPECT_TRUE(app->Sounds().Enabled());

    app->CloseGame();
    // CloseGame drops every loaded sound event.
    EXPECT_EQ(app->Sounds().Count(), 0);
  }
  // The inner block destroys the application before the previous main thread comes back.
  SetMainThread(prev);
}

}  // namespace
}  // namespace tessellon
