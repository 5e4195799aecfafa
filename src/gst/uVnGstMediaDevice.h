#pragma once
// The audio device over GStreamer: a playbin per opened file, its decoder chosen from the
// file (so the temporary file's extension and contents decide). Bus messages are taken on
// the main thread by a 10 ms thread timer (running while something can arrive: preroll,
// playback, a pending notification), so the main thread never waits for GStreamer.
// The audio sink is the system default, or the pipeline description in the environment
// variable TESSELLON_AUDIO_SINK (e.g. "fakesink sync=true"). Anything missing (GStreamer,
// a plugin, the sink) leaves the sound silent with one message on standard error.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "services/uVnThreadTimer.h"
#include "sound/uVnMediaPlayer.h"

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace tessellon {

class TVnGstMediaDevice : public IVnMediaDevice {
public:
  TVnGstMediaDevice();
  ~TVnGstMediaDevice() override;

  bool Open(const std::string& FileName) override;
  void Close() override;
  bool IsOpen() const override { return FPipeline != nullptr || FDeferred; }
  void Play() override;
  void Stop() override;
  void Pause() override;
  void Resume() override;
  void Seek(std::int64_t Position) override;
  TMediaMode Mode() const override { return FMode; }
  std::int64_t Position() const override;
  std::int64_t Length() const override;

  // Takes the waiting bus messages now.
  void PollBus();
  // The pipeline, once made (for measuring what reaches the sink).
  GstElement* Pipeline() const { return FPipeline; }

  // Whether GStreamer could be initialised and has a playbin (reports once when not).
  static bool Available();

  // Until StartDeferredDevices, Open only notes its file: the pipeline is made when the sound is
  // first used, or by StartDeferredDevices. The program defers its sounds past its first frame,
  // so that GStreamer, its plugins and their threads do not slow the start.
  static void DeferOpening();
  // Ends the deferring: starts GStreamer on a thread of its own and, once it is there, makes the
  // pipelines of the devices opened meanwhile (MIDI ones wait for their first use: the
  // synthesiser and its sound font are large) and plays those asked to play meanwhile.
  static void StartDeferredDevices();
  // Before the program ends: stops waiting to start sounds and waits for GStreamer's start.
  static void FinishStarting();

private:
  bool OpenNow();
  // Whether a Play now is only noted (deferred, or GStreamer still starting).
  bool Waits() const;
  static void RealiseWaiting();
  // Makes a deferred pipeline now; false when there is none.
  bool Realise();
  void SeekTo(std::int64_t Milliseconds);
  void DropStaleEndOfStream();
  void Fail(const std::string& Message);
  void UpdatePolling();

  GstElement* FPipeline = nullptr;
  GstBus* FBus = nullptr;
  std::deque<GstMessage*> FKept;  // taken off the bus early, not yet handled
  std::string FFileName;
  TMediaMode FMode = TMediaMode::mpNotReady;
  bool FAtEnd = false;
  bool FNotifyPending = false;
  bool FPrerolled = false;
  bool FDeferred = false;
  bool FPlayPending = false;  // asked to play while waiting
  mutable std::int64_t FLength = 0;
  std::unique_ptr<TVnThreadTimer> FPoll;
};

// Makes new media players use GStreamer devices.
void InstallGstMediaDevice();

}  // namespace tessellon
