#pragma once
// The games application: takes over the input events of the client area (the graphic engine's
// paint box) and routes them into the in-game control tree, plays the game's sound events,
// reports progress, and shows a small in-game confirmation box.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Geometry.h"
#include "core/PaintBox.h"
#include "core/Streams.h"
#include "gui/uVnAppControlLayer.h"
#include "gui/uVnGUIForm.h"
#include "gui/uVnGameMessages.h"
#include "gui/uVnGUIWorkspace.h"
#include "jigsaw/uVnApplicationClient.h"
#include "sound/uVnSoundEngine.h"

namespace tessellon {

enum class TProgressStage : std::uint8_t { psStarting, psRunning, psEnding };
using TProgressEvent = std::function<void(TObject* Sender, TProgressStage Stage, std::uint8_t PercentDone,
                                          bool RedrawNow, const TRect& R, const std::string& Msg)>;

// The player cancelled a long piece of work (building a big game) from the progress window:
// whatever it had made is gone when this leaves it.
class EProgressCancelled : public EVnError {
public:
  using EVnError::EVnError;
};

// Repeat values of PlaySoundEvent.
constexpr std::int32_t kSoundLoop = -1;
constexpr std::int32_t kSoundOnce = 1;

class TVnCustomGamesApplication : public TVnCustomApplicationClient {
public:
  TVnCustomGamesApplication() = default;
  // Gives the client area its own handlers back.
  ~TVnCustomGamesApplication() override;

  IPaintBox* ClientArea() const { return FClientArea; }
  // Saves the control's input handlers and installs the game's, which feed the workspace first
  // and then call the saved ones. A previous control gets its own handlers back.
  void SetClientArea(IPaintBox* Control);

  TVnAppControlItems& ControlItems() { return *FControlItems; }
  TVnGUIWorkspace* Workspace() const { return FWorkspace.get(); }
  TVnGUIForm* ConfirmForm() const { return FConfirmForm; }
  bool SoundOn() const { return FSoundOn; }
  std::int32_t MusicEvent() const { return FMusicEvent; }
  void SetMusicEvent(std::int32_t Value) { FMusicEvent = Value; }
  // The owner window of the sound players (the shell's main window).
  TComponent* MainForm() const { return FMainForm; }
  TVnSoundEventCollection& Sounds() { return *FSounds; }

  TProgressEvent OnProgress;
  // Called when the confirmation box's OK is pressed.
  TNotifyEvent OnConfirm;
  // Game command 16: asks the main window to close (through its own close confirmation).
  TNotifyEvent OnCloseRequest;

  // --- Overrides.
  void CreateObjects() override;
  void FreeObjects() override;
  void HandleMessage(std::uint32_t Number, std::int32_t& P1, std::int32_t& P2) override;
  // Raises EVnError "ClientArea not defined" without a client area; tells the control items and
  // the workspace's children that a game starts; prepares the sounds.
  void NewGame() override;
  void Start() override;
  void Pause() override;
  void Resume() override;
  void Stop() override;
  void CloseGame() override;

  // --- Added here.
  virtual void ProgressBegin(const std::string& Text);
  // Raises EProgressCancelled when CancelProgress was called since ProgressBegin (the window
  // calls it from OnProgress, while it shows the step).
  virtual void ProgressStep(const std::string& Text, std::uint8_t Percent);
  virtual void ProgressEnd(const std::string& Text);
  // Whether the work in progress offers a cancel (a big game's build); set before ProgressBegin.
  bool ProgressCancellable() const { return FProgressCancellable; }
  void CancelProgress() { FProgressCancelled = true; }
  virtual void ConfirmOK(TObject* Sender);
  virtual void ConfirmCancel();
  // Shows the box (250 x 125, centred in the client area, with OK and Cancel); when it exists
  // already it is only shown again, keeping its caption, text and OK action.
  virtual void ShowConfirm(const std::string& Caption, const std::string& Text, TNotifyEvent OKAction);

  // --- Sounds. IDs without a sound event are ignored.
  virtual void SetSoundOn(bool On);
  virtual void SetMainForm(TComponent* Form);
  // Adds a sound event from the stream (Format 0 unknown, 1 WAV, 2 MIDI, 3 WMA, 4 MP3); an ID
  // that exists already keeps its sound.
  virtual void LoadSoundEvent(std::int32_t ID, TStream& Stream, std::uint8_t Format);
  virtual void PlaySoundEvent(std::int32_t ID, std::int32_t Repeat);
  virtual void StopSounds();
  virtual void PauseSounds();
  virtual void ResumeSounds();
  virtual void ClearSoundEvents();
  // Every sound event ready to play (a new game starts).
  virtual void PrepareSounds();

protected:
  // The descendant creates the workspace (a root control) and frees it.
  TVnGUIPtr<TVnGUIWorkspace> FWorkspace;
  void SetObjectProperty(const std::string& LowerName, TComponent* Value) override;
  bool FProgressCancellable = false;

private:
  bool FProgressCancelled = false;
  struct TSavedHandlers {
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TMouseWheelEvent OnMouseWheel;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
  };
  void RestoreHandlers();
  void DoMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void DoMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void DoMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void DoKeyPress(TObject* Sender, char& Key);
  void DoKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void DoKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
  void DoMouseWheel(TObject* Sender, TShiftState Shift, double Steps, int X, int Y);
  void DoMouseEnter(TObject* Sender);
  void DoMouseLeave(TObject* Sender);

  IPaintBox* FClientArea = nullptr;
  TSavedHandlers FSaved;
  std::unique_ptr<TVnAppControlItems> FControlItems;
  TComponent* FMainForm = nullptr;
  std::unique_ptr<TVnSoundEventCollection> FSounds;
  bool FSoundOn = true;
  std::int32_t FMusicEvent = -1;
  TVnGUIForm* FConfirmForm = nullptr;
};

// Shift state -> in-game modifier flags (1 Shift, 2 Ctrl, 4 Alt).
std::uint8_t ShiftToGUIFlags(TShiftState Shift);

}  // namespace tessellon
