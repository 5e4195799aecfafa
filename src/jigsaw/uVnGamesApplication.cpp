/*
 * Connects a paint box's input events to the game's workspace and runs the game's life cycle,
 * sounds, progress reports and confirmation box. SetClientArea takes over the control's nine
 * handlers and keeps the old ones in FSaved. Each Do handler dispatches to FWorkspace and then
 * calls the saved handler, and RestoreHandlers gives them back. HandleMessage turns game commands
 * into sound, cursor and close actions, while NewGame and Start walk the workspace's children to
 * attach controls and start layers. CreateObjects must have run before any handler, sound method
 * or NewGame is used.
 */
#include "jigsaw/uVnGamesApplication.h"

#include <algorithm>

#include "core/Errors.h"
#include "gui/uVnGUIButton.h"
#include "gui/uVnGUILabel.h"
#include "gui/uVnGraphicEngine.h"
#include "sound/uVnSoundEvents.h"

namespace tessellon {

// Each modifier is mapped on its own; the mouse-button bits of Shift are not carried over.
std::uint8_t ShiftToGUIFlags(TShiftState Shift) {
  std::uint8_t flags = 0;
  if (Shift & ssShift) flags |= vnmouse::kShift;
  if (Shift & ssCtrl) flags |= vnmouse::kCtrl;
  if (Shift & ssAlt) flags |= vnmouse::kAlt;
  return flags;
}

namespace {
std::uint8_t ButtonOf(TMouseButton Button) {
  // Only the left button is told apart; right and middle both count as other, and PressFlags marks
  // the middle one with kMiddle.
  return Button == TMouseButton::mbLeft ? vnmouse::kButtonLeft : vnmouse::kButtonOther;
}
std::uint8_t PressFlags(TMouseButton Button, TShiftState Shift) {
  return static_cast<std::uint8_t>(ShiftToGUIFlags(Shift) | (Button == TMouseButton::mbMiddle ? vnmouse::kMiddle : 0));
}
}  // namespace

TVnCustomGamesApplication::~TVnCustomGamesApplication() {
  // The timer is disabled first, so its tick stops calling Tick while the object is being
  // destroyed.
  Timer().SetEnabled(false);
  // Our handlers capture this object; the paint box may well outlive us.
  RestoreHandlers();
  // FreeObjectsOnce rather than FreeObjects, so objects a descendant's destructor already freed
  // are not freed again.
  FreeObjectsOnce();
}

void TVnCustomGamesApplication::CreateObjects() {
  // Later methods use FControlItems and FSounds without a null check, so both must exist before
  // input arrives or sounds are used.
  FControlItems = std::make_unique<TVnAppControlItems>();
  FSounds = std::make_unique<TVnSoundEventCollection>();
}

void TVnCustomGamesApplication::FreeObjects() {
  // Only the sound list is emptied; the unique pointers themselves are released when the members
  // are destroyed.
  if (FSounds) FSounds->Clear();
}

// --- Client area ---------------------------------------------------------------------------

void TVnCustomGamesApplication::RestoreHandlers() {
  if (!FClientArea) return;
  FClientArea->OnMouseDown = std::move(FSaved.OnMouseDown);
  FClientArea->OnMouseUp = std::move(FSaved.OnMouseUp);
  FClientArea->OnMouseMove = std::move(FSaved.OnMouseMove);
  FClientArea->OnKeyPress = std::move(FSaved.OnKeyPress);
  FClientArea->OnKeyDown = std::move(FSaved.OnKeyDown);
  FClientArea->OnKeyUp = std::move(FSaved.OnKeyUp);
  FClientArea->OnMouseWheel = std::move(FSaved.OnMouseWheel);
  FClientArea->OnMouseEnter = std::move(FSaved.OnMouseEnter);
  FClientArea->OnMouseLeave = std::move(FSaved.OnMouseLeave);
  // Reset after the moves so that no moved-from handler is left behind in FSaved.
  FSaved = {};
}

void TVnCustomGamesApplication::SetClientArea(IPaintBox* Control) {
  // Setting the same control again does nothing; otherwise our own lambdas would be saved as its
  // old handlers.
  if (Control == FClientArea) return;
  // The previous control gets its own handlers back before the new one is taken over.
  RestoreHandlers();
  FClientArea = Control;
  if (Control) {
    FSaved.OnMouseDown = std::move(Control->OnMouseDown);
    FSaved.OnMouseUp = std::move(Control->OnMouseUp);
    FSaved.OnMouseMove = std::move(Control->OnMouseMove);
    FSaved.OnKeyPress = std::move(Control->OnKeyPress);
    FSaved.OnKeyDown = std::move(Control->OnKeyDown);
    FSaved.OnKeyUp = std::move(Control->OnKeyUp);
    FSaved.OnMouseWheel = std::move(Control->OnMouseWheel);
    FSaved.OnMouseEnter = std::move(Control->OnMouseEnter);
    FSaved.OnMouseLeave = std::move(Control->OnMouseLeave);
    // Each lambda captures this, which is why the destructor must give the control its handlers
    // back.
    Control->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
      DoMouseDown(S, B, Sh, X, Y);
    };
    Control->OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
      DoMouseUp(S, B, Sh, X, Y);
    };
    Control->OnMouseMove = [this](TObject* S, TShiftState Sh, int X, int Y) { DoMouseMove(S, Sh, X, Y); };
    Control->OnKeyPress = [this](TObject* S, char& Key) { DoKeyPress(S, Key); };
    Control->OnKeyDown = [this](TObject* S, std::uint16_t& Key, TShiftState Sh) { DoKeyDown(S, Key, Sh); };
    Control->OnKeyUp = [this](TObject* S, std::uint16_t& Key, TShiftState Sh) { DoKeyUp(S, Key, Sh); };
    Control->OnMouseWheel = [this](TObject* S, TShiftState Sh, double Steps, int X, int Y) {
      DoMouseWheel(S, Sh, Steps, X, Y);
    };
    Control->OnMouseEnter = [this](TObject* S) { DoMouseEnter(S); };
    Control->OnMouseLeave = [this](TObject* S) { DoMouseLeave(S); };
    // Registered under the name that SetObjectProperty matches in lowercase.
    RegisterReference(Control, "ClientArea");
  }
  PropertyChanged("ClientArea", TVariant{});
}

void TVnCustomGamesApplication::SetObjectProperty(const std::string& LowerName, TComponent* Value) {
  if (LowerName == "clientarea") {
    // The control is going away: its handlers go with it.
    if (!Value) {
      // Nothing is restored here: the saved handlers are dropped with the control instead of being
      // written back into it.
      FClientArea = nullptr;
      FSaved = {};
    }
    return;
  }
  TVnCustomApplicationClient::SetObjectProperty(LowerName, Value);
}

void TVnCustomGamesApplication::DoMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The workspace sees the press first, then the handler that was on the control before.
  if (FWorkspace) FWorkspace->DispatchMouse({X, Y}, vnmouse::kDown, ButtonOf(Button), PressFlags(Button, Shift));
  if (FSaved.OnMouseDown) FSaved.OnMouseDown(Sender, Button, Shift, X, Y);
}

void TVnCustomGamesApplication::DoMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FWorkspace) FWorkspace->DispatchMouse({X, Y}, vnmouse::kUp, ButtonOf(Button), PressFlags(Button, Shift));
  if (FSaved.OnMouseUp) FSaved.OnMouseUp(Sender, Button, Shift, X, Y);
}

void TVnCustomGamesApplication::DoMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  std::int32_t x = X;
  std::int32_t y = Y;
  // x and y are copies, so a handler may change them to claim the move without touching X and Y.
  HandleMessage(kGameMessageMouseMove, x, y);
  // A handler that changed x has taken the move: the in-game controls do not see it.
  if (x == X && FWorkspace) {
    // Left wins when both buttons are held; a drag with only the middle button counts as no
    // button.
    const std::uint8_t button = (Shift & ssLeft)    ? vnmouse::kButtonLeft
                                : (Shift & ssRight) ? vnmouse::kButtonOther
                                                    : vnmouse::kButtonNone;
    FWorkspace->DispatchMouse({X, Y}, vnmouse::kMove, button, ShiftToGUIFlags(Shift));
  }
  if (FSaved.OnMouseMove) FSaved.OnMouseMove(Sender, Shift, X, Y);
}

void TVnCustomGamesApplication::DoKeyPress(TObject* Sender, char& Key) {
  bool repaint = false;
  // Control items get the key before the workspace does; repaint tells whether they changed what
  // is drawn.
  FControlItems->KeyPress(Key, repaint);
  if (repaint && FClientArea) FClientArea->Invalidate();
  // The char goes through unsigned char, so codes above 127 reach the workspace as 128..255 and
  // not as negative values.
  if (FWorkspace) FWorkspace->DispatchKey(static_cast<unsigned char>(Key), vnkey::kChar, 0);
  if (FSaved.OnKeyPress) FSaved.OnKeyPress(Sender, Key);
}

void TVnCustomGamesApplication::DoKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift) {
  if (FWorkspace) FWorkspace->DispatchKey(Key, vnkey::kKeyDown, ShiftToGUIFlags(Shift));
  if (FSaved.OnKeyDown) FSaved.OnKeyDown(Sender, Key, Shift);
}

void TVnCustomGamesApplication::DoKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift) {
  // The board needs to know when a held key (Space, for panning) is let go.
  if (FWorkspace) FWorkspace->DispatchKey(Key, vnkey::kKeyUp, ShiftToGUIFlags(Shift));
  if (FSaved.OnKeyUp) FSaved.OnKeyUp(Sender, Key, Shift);
}

void TVnCustomGamesApplication::DoMouseWheel(TObject* Sender, TShiftState Shift, double Steps, int X, int Y) {
  if (FWorkspace) FWorkspace->DispatchWheel({X, Y}, Steps, ShiftToGUIFlags(Shift));
  if (FSaved.OnMouseWheel) FSaved.OnMouseWheel(Sender, Shift, Steps, X, Y);
}

void TVnCustomGamesApplication::DoMouseEnter(TObject* Sender) {
  // Enter and leave carry no position, so -1,-1 is passed.
  if (FWorkspace) FWorkspace->DispatchMouse({-1, -1}, vnmouse::kEnter, vnmouse::kButtonNone, 0);
  if (FSaved.OnMouseEnter) FSaved.OnMouseEnter(Sender);
}

void TVnCustomGamesApplication::DoMouseLeave(TObject* Sender) {
  if (FWorkspace) FWorkspace->DispatchMouse({-1, -1}, vnmouse::kLeave, vnmouse::kButtonNone, 0);
  if (FSaved.OnMouseLeave) FSaved.OnMouseLeave(Sender);
}

// --- Messages and life cycle -----------------------------------------------------------------

void TVnCustomGamesApplication::HandleMessage(std::uint32_t Number, std::int32_t& P1, std::int32_t& P2) {
  // The base call clears ErrorCode; after it, only command messages are acted on, and P1 selects
  // the command.
  TVnCustomApplicationClient::HandleMessage(Number, P1, P2);
  if (Number != kGameMessageCommand) return;
  switch (P1) {
    case kCmdStopSounds: StopSounds(); break;
    case kCmdBackgroundMusic: PlaySoundEvent(kSoundMusic, kSoundLoop); break;
    case kCmdPauseSounds: PauseSounds(); break;
    case kCmdCursor:
      // P2 is passed to the control unchanged as the cursor value.
      if (FClientArea) FClientArea->SetCursor(P2);
      break;
    case kCmdCloseRequest:
      if (OnCloseRequest) OnCloseRequest(this);
      break;
    case kCmdPlaySoundRepeated: PlaySoundEvent(P2, kSoundLoop); break;
    case kCmdPlaySoundOnce: PlaySoundEvent(P2, kSoundOnce); break;
    default: break;
  }
}

void TVnCustomGamesApplication::NewGame() {
  TVnCustomApplicationClient::NewGame();
  // The check comes after the base NewGame, so the base's work is already done when this throws.
  if (!FClientArea) throw EVnError("ClientArea not defined");
  FControlItems->GameStarted();
  if (FWorkspace) {
    // Only direct children of the workspace are visited; a control nested deeper does not get
    // SetApplication here.
    for (int i = 0; i < FWorkspace->ChildCount(); ++i) {
      TVnGUIObject* child = FWorkspace->GetChild(i);
      if (auto* control = dynamic_cast<TVnGUIControl*>(child)) control->SetApplication(this);
      // The two casts are independent, so a child that is both a control and a layer item gets
      // both calls.
      if (auto* layer = dynamic_cast<TVnAppControlLayerItem*>(child)) layer->InitLayer();
    }
  }
  PrepareSounds();
}

void TVnCustomGamesApplication::Start() {
  TVnCustomApplicationClient::Start();
  if (FWorkspace) {
    for (int i = 0; i < FWorkspace->ChildCount(); ++i)
      if (auto* layer = dynamic_cast<TVnAppControlLayerItem*>(FWorkspace->GetChild(i))) layer->StartLayer();
  }
}

void TVnCustomGamesApplication::Pause() { TVnCustomApplicationClient::Pause(); }

void TVnCustomGamesApplication::Resume() {
  TVnCustomApplicationClient::Resume();
  // The sounds resume after the base Resume has run.
  ResumeSounds();
}

void TVnCustomGamesApplication::Stop() {
  TVnCustomApplicationClient::Stop();
  StopSounds();
}

void TVnCustomGamesApplication::CloseGame() {
  TVnCustomApplicationClient::CloseGame();
  ClearSoundEvents();
  // Sound is switched back on, and the music event and confirm box are forgotten, so the next game
  // starts from these defaults.
  FSoundOn = true;
  FMusicEvent = -1;
  FConfirmForm = nullptr;
}

// --- Progress and confirmation ---------------------------------------------------------------

void TVnCustomGamesApplication::ProgressBegin(const std::string& Text) {
  // Clears any earlier cancel request so that it does not stop the new run.
  FProgressCancelled = false;
  if (OnProgress) OnProgress(this, TProgressStage::psStarting, 0, true, TRect{}, Text);
}

void TVnCustomGamesApplication::ProgressStep(const std::string& Text, std::uint8_t Percent) {
  if (OnProgress) OnProgress(this, TProgressStage::psRunning, Percent, true, TRect{}, Text);
  // A cancel that is pending after the report makes this step throw EProgressCancelled; the flag
  // is cleared first, so only one step throws.
  if (FProgressCancelled) {
    FProgressCancelled = false;
    throw EProgressCancelled("Cancelled");
  }
}

void TVnCustomGamesApplication::ProgressEnd(const std::string& Text) {
  FProgressCancelled = false;
  if (OnProgress) OnProgress(this, TProgressStage::psEnding, 100, true, TRect{}, Text);
}

void TVnCustomGamesApplication::ConfirmOK(TObject* Sender) {
  if (FConfirmForm) FConfirmForm->HideForm();
  // OnConfirm runs after the box is hidden, with the OK button as Sender.
  if (OnConfirm) OnConfirm(Sender);
}

void TVnCustomGamesApplication::ConfirmCancel() {
  if (FConfirmForm) FConfirmForm->HideForm();
}

void TVnCustomGamesApplication::ShowConfirm(const std::string& Caption, const std::string& Text,
                                            TNotifyEvent OKAction) {
  // Only one box is ever built: a later call shows the old box again and keeps the earlier
  // OnConfirm, ignoring the new Caption, Text and OKAction.
  if (FConfirmForm) {
    FConfirmForm->BringToFront();
    FConfirmForm->ShowForm();
    return;
  }
  if (!FWorkspace) return;
  constexpr int kMinWidth = 250;
  constexpr int kHeight = 125;
  constexpr int kTextMargin = 16;
  auto& engine = GraphicEngine();
  const int textW = engine.TextWidth(Text);
  // The box grows for a text wider than it (a game's own quit text, say), so none of it is cut.
  const int width = std::max(kMinWidth, textW + 2 * kTextMargin);
  // Half of the extra width moves the buttons so they stay centred: a text 300 wide gives width
  // 332 and shift 41.
  const int shift = (width - kMinWidth) / 2;
  auto* form = TVnGUIObject::Create<TVnGUIForm>(*FWorkspace);
  form->SetApplication(this);
  form->SetCaption(Caption);
  form->SetSize(width, kHeight);
  // Without a client area both sizes are 0, so the box is centred on the origin at negative
  // coordinates.
  const int clientW = FClientArea ? FClientArea->ClientWidth() : 0;
  const int clientH = FClientArea ? FClientArea->ClientHeight() : 0;
  form->SetPosition({(clientW - width) / 2, (clientH - kHeight) / 2});

  auto* label = TVnGUIObject::Create<TVnGUILabel>(*form);
  label->SetCaption(Text);
  label->SetSize(textW, engine.TextHeight(Text));
  // The label is centred across the form at a fixed y of 40.
  label->SetPosition({(width - textW) / 2, 40});

  auto* ok = TVnGUIObject::Create<TVnGUIButton>(*form);
  ok->SetCaption("OK");
  ok->SetPosition({50 + shift, 70});
  ok->OnClick = [this](TObject* Sender) { ConfirmOK(Sender); };
  auto* cancel = TVnGUIObject::Create<TVnGUIButton>(*form);
  cancel->SetCaption("Cancel");
  cancel->SetPosition({130 + shift, 70});
  cancel->OnClick = [this](TObject*) { ConfirmCancel(); };

  FConfirmForm = form;
  // A new child is the bottom one: the box must be above the game.
  form->BringToFront();
  form->ShowForm();
  OnConfirm = std::move(OKAction);
}

// --- Sounds ----------------------------------------------------------------------------------

void TVnCustomGamesApplication::SetSoundOn(bool On) {
  FSoundOn = On;
  FSounds->SetEnabled(On);
  // Music is restarted only when sound is turned on and a music event is known; -1 means none.
  if (!On || FMusicEvent == -1) return;
  const TVnSoundEventItem* music = FSounds->FindByID(FMusicEvent);
  // The music is not started again while it is still looping, so turning sound on twice does not
  // play it twice.
  if (music && !music->Looping()) FSounds->Play(FMusicEvent, kSoundLoop);
}

void TVnCustomGamesApplication::SetMainForm(TComponent* Form) {
  FMainForm = Form;
  FSounds->SetOwnerControl(Form);
  // Sounds are prepared only once there is an owner form; a null form detaches them without
  // preparing.
  if (Form) FSounds->PrepareAll();
}

void TVnCustomGamesApplication::LoadSoundEvent(std::int32_t ID, TStream& Stream, std::uint8_t Format) {
  // A format byte above vnsfMP3 becomes vnsfUnknown instead of an enum value the type does not
  // name.
  const TVnSoundFormat format = Format <= static_cast<std::uint8_t>(TVnSoundFormat::vnsfMP3)
                                    ? static_cast<TVnSoundFormat>(Format)
                                    : TVnSoundFormat::vnsfUnknown;
  FSounds->Add(ID, Stream, format);
}

void TVnCustomGamesApplication::PlaySoundEvent(std::int32_t ID, std::int32_t Repeat) {
  // An ID without a sound is silence, also before the owner window is known.
  if (!FSounds->FindByID(ID)) return;
  FSounds->Play(ID, Repeat);
}

void TVnCustomGamesApplication::StopSounds() { FSounds->StopAll(); }
void TVnCustomGamesApplication::PauseSounds() { FSounds->PauseAll(); }
void TVnCustomGamesApplication::ResumeSounds() { FSounds->ResumeAll(); }
void TVnCustomGamesApplication::ClearSoundEvents() { FSounds->Clear(); }
void TVnCustomGamesApplication::PrepareSounds() { FSounds->PrepareAll(); }

}  // namespace tessellon
