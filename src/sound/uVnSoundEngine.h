#pragma once
// Sound events: file images (WAV, MIDI, WMA, MP3) kept by a 16-bit ID, written once into a
// temporary file and played through a media player, once or looping until stopped.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Component.h"
#include "core/Errors.h"
#include "core/Streams.h"
#include "services/uVnTemporaryFile.h"
#include "sound/uVnMediaPlayer.h"

namespace tessellon {

// The format of an event's data (note: WMA before MP3, unlike the player's codes).
enum class TVnSoundFormat { vnsfUnknown, vnsfWAV, vnsfMIDI, vnsfWMA, vnsfMP3 };

// A programming error caught by a guard of the engine; the message names the guard's place.
class ESoundEngineError : public EVnError {
public:
  using EVnError::EVnError;
};

// A Loop value of Play: repeat until stopped. Any other value plays once.
constexpr int kLoopForever = -1;
// An ID that selects every event.
constexpr int kAllEvents = -1;

class TVnSoundEventCollection;

// One sound's bytes and the temporary file they are played from, shared by every event that
// plays the same sound: a sound is held and written once whatever the number of its roles.
struct TVnSoundSource {
  TMemoryStream Data;
  // Written by the first event prepared; empty until then.
  std::string FileName;
  TVnTemporaryFiles TempFiles;
  // The stream the bytes were copied from, to find them again (not owned; only compared).
  const TStream* Origin = nullptr;
};

class TVnSoundEventItem {
public:
  explicit TVnSoundEventItem(TVnSoundEventCollection* Collection);
  // Release.
  ~TVnSoundEventItem();
  TVnSoundEventItem(const TVnSoundEventItem&) = delete;
  TVnSoundEventItem& operator=(const TVnSoundEventItem&) = delete;

  std::uint16_t EventID() const { return FEventID; }
  void SetEventID(std::uint16_t Value) { FEventID = Value; }
  TVnSoundFormat SoundFormat() const { return FSoundFormat; }
  void SetSoundFormat(TVnSoundFormat Value) { FSoundFormat = Value; }

  TVnMediaPlayer* Player() const { return FPlayer.get(); }
  TMemoryStream& Data() { return FSource->Data; }
  bool Prepared() const { return FPrepared; }
  bool Looping() const { return FLooping; }
  TVnTemporaryFiles& TempFiles() { return FSource->TempFiles; }
  const std::shared_ptr<TVnSoundSource>& Source() const { return FSource; }
  // Plays the bytes of Source (already loaded) instead of a copy of its own.
  void ShareSource(std::shared_ptr<TVnSoundSource> Source) { FSource = std::move(Source); }
  TVnSoundEventCollection* Collection() const { return FCollection; }

  // Copies the whole stream. Throws ESoundEngineError for an unknown format.
  void LoadData(TStream& Stream);
  // Writes the temporary file and opens the player on it; once.
  void Prepare();
  // Loop kLoopForever repeats until Stop; anything else plays once.
  void Play(int Loop);
  // Pause, Resume and Stop touch looping sounds only: an effect always plays to its end.
  void Pause();
  void Resume();
  void Stop();
  // Closes and frees the player and deletes the temporary file.
  void Release();

private:
  TVnSoundEventCollection* FCollection;
  std::uint16_t FEventID = 0;
  TVnSoundFormat FSoundFormat = TVnSoundFormat::vnsfUnknown;
  std::unique_ptr<TVnMediaPlayer> FPlayer;
  std::shared_ptr<TVnSoundSource> FSource = std::make_shared<TVnSoundSource>();
  bool FPrepared = false;
  bool FLooping = false;
};

class TVnSoundEventCollection {
public:
  TVnSoundEventCollection() = default;
  TVnSoundEventCollection(const TVnSoundEventCollection&) = delete;
  TVnSoundEventCollection& operator=(const TVnSoundEventCollection&) = delete;

  // The main window: parent of every player. Play needs it.
  TComponent* OwnerControl() const { return FOwnerControl; }
  void SetOwnerControl(TComponent* Value) { FOwnerControl = Value; }
  bool Enabled() const { return FEnabled; }
  // Switching on resumes what was paused; switching off stops everything.
  void SetEnabled(bool Value);

  int Count() const { return static_cast<int>(FItems.size()); }
  TVnSoundEventItem& Items(int Index) const { return *FItems.at(static_cast<std::size_t>(Index)); }
  // Destroys every item (their players and temporary files with them).
  void Clear() { FItems.clear(); }

  // Nothing when an event with ID exists (ID kAllEvents: when any exists). The item is added
  // before its data is loaded, so an unknown format leaves a silent item and throws. An item
  // added from the same stream as an earlier one shares that one's bytes and temporary file.
  void Add(int ID, TStream& Stream, TVnSoundFormat Format);
  // The last item with EventID ID (kAllEvents: the last item), or null.
  TVnSoundEventItem* FindByID(int ID) const;
  // Prepares every item in order; the first failure ends the loop silently.
  void PrepareAll();
  // Throws ESoundEngineError without an OwnerControl; nothing while not Enabled.
  void Play(int ID, int Loop);
  void Pause(int ID);
  void Resume(int ID);
  void Stop(int ID);
  void PauseAll();
  void ResumeAll();
  void StopAll();

private:
  template <class Fn>
  void ForEach(int ID, Fn&& Action);

  TComponent* FOwnerControl = nullptr;
  bool FEnabled = true;
  std::vector<std::unique_ptr<TVnSoundEventItem>> FItems;
};

}  // namespace tessellon
