#pragma once
// A media player over an exchangeable audio device. The player keeps the rules (once or
// looping, what a completion means); the device only opens a file, plays, stops, pauses,
// seeks and reports. Devices come from the installed factory; without one the player has
// no device and stays silent.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Component.h"
#include "services/uVnThreadTimer.h"

namespace tessellon {

// The player's own format codes (note: MP3 before WMA).
enum class TSoundFormat { sfUnknown, sfWAV, sfMIDI, sfMP3, sfWMA };

// What a device is doing, as its status query reports it.
enum class TMediaMode { mpNotReady, mpStopped, mpPlaying, mpSeeking, mpPaused, mpOpen };

// An audio device playing one file. Times are milliseconds. All calls and the notification
// happen on the main thread.
class IVnMediaDevice {
public:
  virtual ~IVnMediaDevice() = default;
  // Opens FileName (the decoder chosen from its extension and contents); false when the
  // device cannot play it. Reopening closes what was open.
  virtual bool Open(const std::string& FileName) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Plays from the current position (from the start when at the end).
  virtual void Play() = 0;
  // Stops and goes back to the start.
  virtual void Stop() = 0;
  // Keeps the position.
  virtual void Pause() = 0;
  // Continues a paused device; any other state starts playing.
  virtual void Resume() = 0;
  // Moves to Position; the device is stopped afterwards and notifies.
  virtual void Seek(std::int64_t Position) = 0;
  virtual TMediaMode Mode() const = 0;
  virtual std::int64_t Position() const = 0;
  // 0 while unknown.
  virtual std::int64_t Length() const = 0;
  // Called (later, on the main thread) when playback reaches the end or a seek completes,
  // and when the device fails.
  void SetOnNotify(std::function<void()> Handler) { FOnNotify = std::move(Handler); }

protected:
  void Notify() {
    if (FOnNotify) FOnNotify();
  }

private:
  std::function<void()> FOnNotify;
};

using TMediaDeviceFactory = std::function<std::unique_ptr<IVnMediaDevice>()>;
// Installs the factory new players take their devices from; an empty one means silence.
// Returns the factory installed before.
TMediaDeviceFactory SetMediaDeviceFactory(TMediaDeviceFactory Factory);
// A new device from the installed factory, or null.
std::unique_ptr<IVnMediaDevice> CreateMediaDevice();

class TVnMediaPlayer : public TComponent {
public:
  TVnMediaPlayer();
  ~TVnMediaPlayer() override;

  const TNotifyEvent& OnFinished() const { return FOnFinished; }
  void SetOnFinished(TNotifyEvent Value) { FOnFinished = std::move(Value); }
  // The window the player belongs to; a player without one is never opened.
  TComponent* Parent() const { return FParent; }
  void SetParent(TComponent* Value) { FParent = Value; }
  const std::string& Filename() const { return FFilename; }
  // Stores the name and, when the file exists, gets a device opened on it.
  void SetFilename(const std::string& Value);
  TSoundFormat SoundFormat() const { return FSoundFormat; }
  void SetSoundFormat(TSoundFormat Value) { FSoundFormat = Value; }
  bool Continue() const { return FContinue; }
  // Looping; the end-of-play check runs exactly while this is set.
  void SetContinue(bool Value);
  bool isPlaying() const { return FIsPlaying; }
  bool isOpen() const { return FIsOpen; }
  // The device's values for MIDI, MP3 and WMA; 0 otherwise.
  std::int64_t Position() const;
  std::int64_t Length() const;

  IVnMediaDevice* Device() const { return FDevice.get(); }
  TVnThreadTimer& Timer() { return *FTimer; }

  void Open();
  void Play();
  void Stop();
  // Pauses when playing, resumes when paused.
  void Pause();
  void Resume();
  void Close();

  // The device's completion notification.
  void DeviceNotify();
  // The 10 ms end-of-play check while looping.
  void TimerTick();

private:
  void CreateDevice();

  TNotifyEvent FOnFinished;
  TComponent* FParent = nullptr;
  std::string FFilename;
  TSoundFormat FSoundFormat = TSoundFormat::sfUnknown;
  bool FContinue = false;
  bool FIsPlaying = false;
  bool FIsOpen = false;
  bool FPlayRequested = false;
  std::unique_ptr<IVnMediaDevice> FDevice;
  std::unique_ptr<TVnThreadTimer> FTimer;
};

}  // namespace tessellon
