/*
 * Plays one sound file through a device taken from a process-wide factory, and decides itself
 * whether playback loops and what counts as finished. SetFilename or Open gets a device opened on
 * the file. Play and Stop drive it, and the device's notifications come back through DeviceNotify,
 * which updates the open and playing flags, restarts a looping play or reports completion. While
 * looping is on, a 10 ms timer also watches the position and seeks back to the start at the end.
 */
#include "sound/uVnMediaPlayer.h"

#include <mutex>
#include <sys/stat.h>

namespace tessellon {

namespace {

std::mutex gFactoryMutex;
TMediaDeviceFactory gFactory;

bool FileExists(const std::string& Name) {
  struct stat st {};
  return !Name.empty() && ::stat(Name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

TMediaDeviceFactory SetMediaDeviceFactory(TMediaDeviceFactory Factory) {
  std::lock_guard<std::mutex> lock(gFactoryMutex);
  std::swap(gFactory, Factory);
  return Factory;
}

// The factory is copied under the lock and called outside it, so a factory that itself calls
// SetMediaDeviceFactory does not deadlock on the non-recursive mutex.
std::unique_ptr<IVnMediaDevice> CreateMediaDevice() {
  TMediaDeviceFactory factory;
  {
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    factory = gFactory;
  }
  if (!factory) return nullptr;
  return factory();
}

TVnMediaPlayer::TVnMediaPlayer() : FTimer(std::make_unique<TVnThreadTimer>()) {
  FTimer->SetInterval(10);
  FTimer->SetEnabled(false);
  // The timer stays disabled until SetContinue(true), so a player that does not loop costs no
  // ticks.
  FTimer->SetOnTimer([this](TObject*) { TimerTick(); });
}

TVnMediaPlayer::~TVnMediaPlayer() {
  // The timer goes first so that no tick reaches a half-destroyed player.
  FTimer.reset();
  if (FDevice) FDevice->SetOnNotify(nullptr);
}

void TVnMediaPlayer::CreateDevice() {
  FDevice = CreateMediaDevice();
  if (FDevice) FDevice->SetOnNotify([this] { DeviceNotify(); });
}

void TVnMediaPlayer::SetFilename(const std::string& Value) {
  FFilename = Value;
  // A name that is not an existing regular file is only stored; the device already open stays as
  // it is.
  if (!FileExists(FFilename)) return;
  if (FDevice) FDevice->Close();
  // A fresh device each time; FIsOpen stays false until Open checks the device or an mpOpen
  // notification arrives.
  FIsOpen = false;
  CreateDevice();
  if (FDevice) FDevice->Open(FFilename);
}

void TVnMediaPlayer::SetContinue(bool Value) {
  FContinue = Value;
  FTimer->SetEnabled(Value);
}

std::int64_t TVnMediaPlayer::Position() const {
  if (!FDevice || FSoundFormat == TSoundFormat::sfWAV || FSoundFormat == TSoundFormat::sfUnknown) return 0;
  return FDevice->Position();
}

std::int64_t TVnMediaPlayer::Length() const {
  if (!FDevice || FSoundFormat == TSoundFormat::sfWAV || FSoundFormat == TSoundFormat::sfUnknown) return 0;
  return FDevice->Length();
}

void TVnMediaPlayer::Open() {
  if (!FDevice) {
    CreateDevice();
    if (FDevice) FDevice->Close();
  }
  // Without a file (the temporary file could not be written) there is nothing to open.
  if (FDevice && !FIsOpen && FParent && !FFilename.empty()) {
    // A device already opened on the file by SetFilename stays as it is.
    if (!FDevice->IsOpen()) FDevice->Open(FFilename);
    FIsOpen = FDevice->IsOpen();
  }
}

void TVnMediaPlayer::Play() {
  // Stopping first rewinds the device, so Play always starts from the beginning; the request is
  // recorded even when nothing is open.
  Stop();
  if (FIsOpen) FDevice->Play();
  FPlayRequested = true;
}

void TVnMediaPlayer::Stop() {
  FPlayRequested = false;
  if (FIsOpen) FDevice->Stop();
  FIsPlaying = false;
}

void TVnMediaPlayer::Pause() {
  if (!FIsOpen) return;
  const TMediaMode mode = FDevice->Mode();
  if (mode == TMediaMode::mpPlaying)
    FDevice->Pause();
  else if (mode == TMediaMode::mpPaused)
    FDevice->Resume();
}

void TVnMediaPlayer::Resume() {
  if (FIsOpen) FDevice->Resume();
}

void TVnMediaPlayer::Close() {
  Stop();
  if (FDevice) FDevice->Close();
  FIsOpen = false;
}

void TVnMediaPlayer::DeviceNotify() {
  if (!FDevice) return;
  switch (FDevice->Mode()) {
    case TMediaMode::mpNotReady:
      FIsOpen = false;
      break;
    case TMediaMode::mpStopped:
      FIsPlaying = false;
      // Only a play that was requested loops; after Stop has cleared the request, the stop is
      // simply reported.
      if (FPlayRequested && FContinue) {
        FDevice->Stop();  // back to the start; unlike a seek it does not notify again
        FDevice->Play();
        FIsPlaying = true;
        FPlayRequested = true;
      }
      if (FOnFinished) FOnFinished(this);
      break;
    case TMediaMode::mpPlaying:
      if (FIsPlaying) {
        // For WAV both values are 0, so any playing notification after the first counts as the
        // end.
        const bool atEnd = Position() >= Length();
        FIsPlaying = !atEnd;
        if (atEnd) {
          if (FContinue)
            Play();
          else if (FOnFinished)
            FOnFinished(this);
        }
      } else {
        FIsPlaying = true;
      }
      break;
    case TMediaMode::mpPaused:
      FIsPlaying = false;
      break;
    case TMediaMode::mpOpen:
      FIsOpen = true;
      break;
    case TMediaMode::mpSeeking:
      break;
  }
}

void TVnMediaPlayer::TimerTick() {
  if (!FIsOpen || !FDevice || FSoundFormat == TSoundFormat::sfWAV) return;
  const std::int64_t length = Length();
  // A length not yet known is no end.
  if (length > 0 && Position() >= length) FDevice->Seek(0);
}

}  // namespace tessellon
