#include "gst/uVnGstMediaDevice.h"

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>
#include <sys/stat.h>

namespace tessellon {

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// playbin flags: only the audio stream is wanted.
constexpr int kPlayFlagVideo = 1 << 0;
constexpr int kPlayFlagText = 1 << 2;

// Each distinct problem is told once per run: a missing plugin must not flood the terminal
// every time a sound is asked for.
void Report(const std::string& Message) {
  static std::mutex mutex;
  static std::set<std::string> told;
  std::lock_guard<std::mutex> lock(mutex);
  if (!told.insert(Message).second) return;
  std::fprintf(stderr, "Tessellon sound: %s; sound is silent.\n", Message.c_str());
}

std::string TakeError(GError* Error) {
  std::string text = Error && Error->message ? Error->message : "unknown error";
  if (Error) g_error_free(Error);
  while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
  return text;
}

bool InitGst() {
  static bool ok = false;
  static std::once_flag once;
  std::call_once(once, [] {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      Report("GStreamer cannot start: " + TakeError(error));
      return;
    }
    ok = true;
    // Of the installed MIDI decoders, fluidsynth has a General MIDI sound font to play with.
    if (GstPluginFeature* fluid = gst_registry_lookup_feature(gst_registry_get(), "fluiddec")) {
      gst_plugin_feature_set_rank(fluid, GST_RANK_PRIMARY + 1);
      gst_object_unref(fluid);
    }
  });
  return ok;
}

void OnElementSetup(GstElement*, GstElement* Element, gpointer) {
  GstElementFactory* factory = gst_element_get_factory(Element);
  if (!factory) return;
  const gchar* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
  struct stat st {};
  if (name && g_str_equal(name, "fluiddec") && ::stat(kSoundFont, &st) == 0)
    g_object_set(Element, "soundfont", kSoundFont, nullptr);
}

// With no usable sound output the automatic sink quietly falls back to a fake sink; say so.
void OnDeepElementAdded(GstBin*, GstBin* Parent, GstElement* Element, gpointer) {
  GstElementFactory* factory = gst_element_get_factory(Element);
  GstElementFactory* parentFactory = Parent ? gst_element_get_factory(GST_ELEMENT(Parent)) : nullptr;
  if (!factory || !parentFactory) return;
  if (g_str_equal(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fakesink") &&
      g_str_equal(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(parentFactory)), "autoaudiosink"))
    Report("no audio output device was found");
}

bool gDeferring = false;
constexpr std::uint32_t kLongestWaitMs = 500;
// Set by the thread that starts GStreamer once it has (or has failed to).
std::atomic<bool> gGstStarted{false};
// Devices opened while deferring, in the order they were opened (main thread only).
std::vector<TVnGstMediaDevice*>& Waiting() {
  static std::vector<TVnGstMediaDevice*> devices;
  return devices;
}

// The thread that starts GStreamer; joined before the program ends (see FinishStarting), so an
// early end never unloads libraries under it.
// Never destroyed: a program that does not join it (the tests) must not end in std::terminate.
std::thread& GstStarting() {
  static std::thread* thread = new std::thread;
  return *thread;
}

void StartGstInBackground() {
  // Starting GStreamer reads (for a new user: builds) its plugin registry, up to a second; done on
  // a thread of its own. A device that asks meanwhile waits for it through the same once-flag.
  std::thread& starting = GstStarting();
  if (starting.joinable()) return;
  starting = std::thread([] {
    if (InitGst()) {
      if (GstElementFactory* factory = gst_element_factory_find("playbin")) {
        if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory))) gst_object_unref(loaded);
        gst_object_unref(factory);
      }
    }
    gGstStarted = true;
  });
}

// Realises the waiting devices once GStreamer has started, from a main-thread tick, so the main
// thread never waits for the registry (a new user's takes about a second to build).
std::unique_ptr<TVnThreadTimer>& Starter() {
  static std::unique_ptr<TVnThreadTimer> timer;
  return timer;
}

bool IsMidiFile(const std::string& FileName) {
  const std::size_t dot = FileName.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string extension = FileName.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".mid" || extension == ".midi" || extension == ".rmi";
}

}  // namespace

void TVnGstMediaDevice::DeferOpening() { gDeferring = true; }

void TVnGstMediaDevice::FinishStarting() {
  Starter().reset();
  if (GstStarting().joinable()) GstStarting().join();
}

void TVnGstMediaDevice::StartDeferredDevices() {
  if (!gDeferring) return;
  gDeferring = false;
  StartGstInBackground();
  auto& starter = Starter();
  starter = std::make_unique<TVnThreadTimer>();
  starter->SetInterval(10);
  starter->SetOnTimer([](TObject*) {
    if (!gGstStarted) return;
    Starter().reset();  // freeing a timer from its own tick is allowed
    RealiseWaiting();
  });
  starter->SetEnabled(true);
}

void TVnGstMediaDevice::RealiseWaiting() {
  // Realising may close or reopen devices; work on a copy and check each is still waiting.
  const std::vector<TVnGstMediaDevice*> devices = Waiting();
  for (TVnGstMediaDevice* device : devices) {
    auto& waiting = Waiting();
    if (std::find(waiting.begin(), waiting.end(), device) == waiting.end()) continue;
    if (device->FPlayPending) {
      device->FPlayPending = false;
      device->Play();
    } else if (!IsMidiFile(device->FFileName)) {
      device->Realise();
    }
  }
}

bool TVnGstMediaDevice::Realise() {
  if (!FDeferred) return FPipeline != nullptr;
  FDeferred = false;
  auto& waiting = Waiting();
  waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
  // A sound that cannot open stays silent, as a failed Open leaves it.
  return OpenNow();
}

bool TVnGstMediaDevice::Available() {
  if (!InitGst()) return false;
  GstElementFactory* factory = gst_element_factory_find("playbin");
  if (!factory) {
    Report("the GStreamer element \"playbin\" is missing (plugins-base)");
    return false;
  }
  gst_object_unref(factory);
  return true;
}

TVnGstMediaDevice::TVnGstMediaDevice() : FPoll(std::make_unique<TVnThreadTimer>()) {
  FPoll->SetInterval(10);
  FPoll->SetOnTimer([this](TObject*) { PollBus(); });
}

TVnGstMediaDevice::~TVnGstMediaDevice() {
  FPoll.reset();
  Close();
}

bool TVnGstMediaDevice::Open(const std::string& FileName) {
  Close();
  FFileName = FileName;
  if (gDeferring) {
    FDeferred = true;
    FMode = TMediaMode::mpStopped;
    Waiting().push_back(this);
    return true;
  }
  return OpenNow();
}

bool TVnGstMediaDevice::OpenNow() {
  if (!Available()) return false;
  const std::string& FileName = FFileName;
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(FileName.c_str(), &error);
  if (!uri) {
    Report("cannot name \"" + FileName + "\": " + TakeError(error));
    return false;
  }
  GstElement* pipeline = gst_element_factory_make("playbin", nullptr);
  if (!pipeline) {
    g_free(uri);
    Report("the GStreamer element \"playbin\" cannot be made");
    return false;
  }
  gint flags = 0;
  g_object_get(pipeline, "flags", &flags, nullptr);
  flags &= ~(kPlayFlagVideo | kPlayFlagText);
  g_object_set(pipeline, "uri", uri, "flags", flags, nullptr);
  g_free(uri);
  g_signal_connect(pipeline, "element-setup", G_CALLBACK(OnElementSetup), nullptr);
  g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(OnDeepElementAdded), nullptr);

  const char* sinkDescription = std::getenv("TESSELLON_AUDIO_SINK");
  if (sinkDescription && *sinkDescription) {
    GstElement* sink = gst_parse_bin_from_description(sinkDescription, TRUE, &error);
    if (!sink) {
      gst_object_unref(pipeline);
      Report(std::string("the audio sink \"") + sinkDescription + "\" cannot be made: " + TakeError(error));
      return false;
    }
    if (error) g_error_free(error);  // a recoverable complaint (e.g. an unknown property)
    g_object_set(pipeline, "audio-sink", sink, nullptr);
  }

  FPipeline = pipeline;
  FBus = gst_element_get_bus(pipeline);
  // Prerolls in the background; problems come back as bus errors.
  if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    std::string reason = "cannot open \"" + FileName + "\"";
    if (GstMessage* message = gst_bus_pop_filtered(FBus, GST_MESSAGE_ERROR)) {
      GError* failure = nullptr;
      gst_message_parse_error(message, &failure, nullptr);
      gst_message_unref(message);
      reason += ": " + TakeError(failure);
    }
    Fail(reason);
    return false;
  }
  FMode = TMediaMode::mpStopped;
  FAtEnd = false;
  FLength = 0;
  FPrerolled = false;
  UpdatePolling();
  return true;
}

void TVnGstMediaDevice::Close() {
  FPlayPending = false;
  if (FDeferred) {
    FDeferred = false;
    auto& waiting = Waiting();
    waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
  }
  if (FPoll) FPoll->SetEnabled(false);
  if (FPipeline) {
    gst_element_set_state(FPipeline, GST_STATE_NULL);
    gst_object_unref(FPipeline);
    FPipeline = nullptr;
  }
  if (FBus) {
    gst_object_unref(FBus);
    FBus = nullptr;
  }
  for (GstMessage* message : FKept) gst_message_unref(message);
  FKept.clear();
  FMode = TMediaMode::mpNotReady;
  FAtEnd = false;
  FNotifyPending = false;
  FLength = 0;
}

void TVnGstMediaDevice::UpdatePolling() {
  // An idle, prerolled pipeline has nothing to say; a timer per sound ticking for nothing
  // would only load the main thread.
  FPoll->SetEnabled(FPipeline && (FMode == TMediaMode::mpPlaying || FNotifyPending || !FPrerolled));
}

void TVnGstMediaDevice::Fail(const std::string& Message) {
  Report(Message);
  Close();
}

void TVnGstMediaDevice::DropStaleEndOfStream() {
  if (!FBus) return;
  // Filtered pops would discard everything else (errors too): keep the rest for PollBus.
  while (GstMessage* message = gst_bus_pop(FBus)) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
      gst_message_unref(message);
    else
      FKept.push_back(message);
  }
}

void TVnGstMediaDevice::SeekTo(std::int64_t Milliseconds) {
  gst_element_seek_simple(FPipeline, GST_FORMAT_TIME,
                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                          Milliseconds * GST_MSECOND);
  DropStaleEndOfStream();
  FAtEnd = false;
  FPrerolled = false;  // a flushing seek prerolls again
}

bool TVnGstMediaDevice::Waits() const {
  return FDeferred && (gDeferring || !gGstStarted);
}

void TVnGstMediaDevice::Play() {
  // Before the first frame (or while GStreamer is still starting) a sound is noted and plays as
  // soon as its pipeline is there: making it now would hold up the start.
  if (Waits()) {
    FPlayPending = true;
    FMode = TMediaMode::mpPlaying;
    // A first frame that does not come soon (a start script's pages, a dialog) must not keep
    // the sound waiting: it starts at the latest this long after it was asked for.
    if (gDeferring && !Starter()) {
      Starter() = std::make_unique<TVnThreadTimer>();
      Starter()->SetInterval(kLongestWaitMs);
      Starter()->SetOnTimer([](TObject*) { StartDeferredDevices(); });
      Starter()->SetEnabled(true);
    }
    return;
  }
  Realise();
  if (!FPipeline) return;
  if (FAtEnd) SeekTo(0);
  DropStaleEndOfStream();
  gst_element_set_state(FPipeline, GST_STATE_PLAYING);
  FMode = TMediaMode::mpPlaying;
  UpdatePolling();
}

void TVnGstMediaDevice::Stop() {
  if (FPlayPending) {
    FPlayPending = false;
    FMode = TMediaMode::mpStopped;
  }
  if (!FPipeline) return;
  gst_element_set_state(FPipeline, GST_STATE_PAUSED);
  SeekTo(0);
  FMode = TMediaMode::mpStopped;
  UpdatePolling();
}

void TVnGstMediaDevice::Pause() {
  if (FPlayPending) {
    FPlayPending = false;
    FMode = TMediaMode::mpPaused;
  }
  if (!FPipeline || FMode != TMediaMode::mpPlaying) return;
  gst_element_set_state(FPipeline, GST_STATE_PAUSED);
  FMode = TMediaMode::mpPaused;
  UpdatePolling();
}

void TVnGstMediaDevice::Resume() {
  if (Waits()) {
    Play();
    return;
  }
  Realise();
  if (!FPipeline) return;
  if (FMode == TMediaMode::mpPaused) {
    gst_element_set_state(FPipeline, GST_STATE_PLAYING);
    FMode = TMediaMode::mpPlaying;
    UpdatePolling();
  } else if (FMode != TMediaMode::mpPlaying) {
    Play();
  }
}

void TVnGstMediaDevice::Seek(std::int64_t Position) {
  FPlayPending = false;
  Realise();
  if (!FPipeline) return;
  gst_element_set_state(FPipeline, GST_STATE_PAUSED);
  SeekTo(Position < 0 ? 0 : Position);
  FMode = TMediaMode::mpStopped;
  FNotifyPending = true;  // told from the next bus poll, never from inside the call
  UpdatePolling();
}

std::int64_t TVnGstMediaDevice::Length() const {
  if (!FPipeline) return 0;
  if (FLength <= 0) {
    gint64 duration = 0;
    if (gst_element_query_duration(FPipeline, GST_FORMAT_TIME, &duration) && duration > 0)
      FLength = duration / GST_MSECOND;
  }
  return FLength;
}

std::int64_t TVnGstMediaDevice::Position() const {
  if (!FPipeline) return 0;
  if (FAtEnd) return Length();
  gint64 position = 0;
  if (!gst_element_query_position(FPipeline, GST_FORMAT_TIME, &position) || position < 0) return 0;
  const std::int64_t ms = position / GST_MSECOND;
  const std::int64_t length = Length();
  return length > 0 && ms > length ? length : ms;
}

void TVnGstMediaDevice::PollBus() {
  bool notify = FNotifyPending;
  FNotifyPending = false;
  while (FBus) {
    GstMessage* message = nullptr;
    if (!FKept.empty()) {
      message = FKept.front();
      FKept.pop_front();
    } else {
      message = gst_bus_pop(FBus);
    }
    if (!message) break;
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_EOS:
        FAtEnd = true;
        FMode = TMediaMode::mpStopped;
        notify = true;
        break;
      case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        gst_message_unref(message);
        message = nullptr;
        std::string extension = FFileName.substr(FFileName.find_last_of('.') == std::string::npos
                                                     ? FFileName.size()
                                                     : FFileName.find_last_of('.'));
        Fail("cannot play " + (extension.empty() ? std::string("a sound") : extension + " sounds") + ": " +
             TakeError(error));
        notify = true;
        break;
      }
      case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(FPipeline)) FPrerolled = true;
        break;
      case GST_MESSAGE_DURATION_CHANGED:
        FLength = 0;
        break;
      default:
        break;
    }
    if (message) gst_message_unref(message);
  }
  if (FPipeline) UpdatePolling();
  // Last: the handler may close or free this device.
  if (notify) Notify();
}

void InstallGstMediaDevice() {
  SetMediaDeviceFactory([]() -> std::unique_ptr<IVnMediaDevice> { return std::make_unique<TVnGstMediaDevice>(); });
  // While deferring, GStreamer starts with the deferred devices instead.
  if (!gDeferring) StartGstInBackground();
}

}  // namespace tessellon
