// The GStreamer device playing real WAV, MIDI, MP3 and WMA files (made here) into the sink
// named by TESSELLON_AUDIO_SINK (a synchronised fakesink), with bus messages taken on the
// main thread.
#include <gtest/gtest.h>

#include <gst/gst.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/MainThread.h"
#include "gst/uVnGstMediaDevice.h"
#include "sound/uVnSoundEngine.h"
#include "support/Bytes.h"

#if defined(__SANITIZE_ADDRESS__)
// GLib's library constructor keeps a buffer for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }
#endif

namespace tessellon {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 20s;  // a loaded machine may be slow; a hang still fails

using testsupport::Put16;
using testsupport::Put32;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Writes big-endian, as MIDI chunk lengths require, so Put32BE(out, 6) appends 00 00 00 06.
void Put32BE(std::vector<std::uint8_t>& Out, std::uint32_t V) {
  for (int shift = 24; shift >= 0; shift -= 8) Out.push_back(static_cast<std::uint8_t>(V >> shift));
}

// 16-bit mono PCM, a 440 Hz tone.
std::vector<std::uint8_t> MakeWav(double Seconds) {
  const std::uint32_t rate = 22050;
  // At 22050 Hz, a 0.3 s tone is 6615 samples and 13230 data bytes, giving a RIFF size of 36 +
  // 13230 = 13266. The 36 covers "WAVE", the 24-byte fmt chunk and the 8-byte data header.
  const auto samples = static_cast<std::uint32_t>(Seconds * rate);
  std::vector<std::uint8_t> out;
  const std::string riff = "RIFF", wave = "WAVEfmt ", data = "data";
  out.insert(out.end(), riff.begin(), riff.end());
  Put32(out, 36 + samples * 2);
  out.insert(out.end(), wave.begin(), wave.end());
  Put32(out, 16);
  Put16(out, 1);  // PCM
  Put16(out, 1);  // mono
  Put32(out, rate);
  // The byte rate and block align follow from one 16-bit channel at two bytes per sample.
  Put32(out, rate * 2);
  Put16(out, 2);
  Put16(out, 16);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, samples * 2);
  for (std::uint32_t i = 0; i < samples; ++i)
    Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / rate))));
  return out;
}

// Format 0, one track: piano, middle C held for Seconds at 120 beats per minute.
std::vector<std::uint8_t> MakeMidi(double Seconds) {
  const std::uint16_t division = 96;  // ticks per quarter note = 0.5 s
  // There are two quarter notes per second, so 0.3 s gives 57 ticks and 1.0 s gives 192.
  const auto ticks = static_cast<std::uint32_t>(Seconds * 2 * division);
  std::vector<std::uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo 500000 us
                                     0x00, 0xC0, 0x00,                          // program 0
                                     0x00, 0x90, 60,   100};                    // note on
  // delta time as a variable-length quantity (ticks < 2^14 here)
  if (ticks >= 0x80) track.push_back(static_cast<std::uint8_t>(0x80 | (ticks >> 7)));
  // 57 fits in a single byte. 192 first needs 0x81, with the continuation bit set, and then 0x40.
  track.push_back(static_cast<std::uint8_t>(ticks & 0x7F));
  const std::uint8_t rest[] = {0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};  // note off, end of track
  track.insert(track.end(), std::begin(rest), std::end(rest));
  std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd'};
  Put32BE(out, 6);
  // The header fields are format 0 and one track, then the division split high byte first.
  out.insert(out.end(), {0, 0, 0, 1, static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division)});
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  Put32BE(out, static_cast<std::uint32_t>(track.size()));
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

// Encodes about 0.3 s of tone with GStreamer's own encoders; "" when that fails.
std::string Encode(const std::string& Encoder, const std::string& FileName) {
  // Returns the parse error text when the pipeline cannot be built. Otherwise it returns "timed
  // out" if no message arrives within 20 seconds, "encoder error" on an error message, and "" on
  // end of stream, so callers compare the result against "".
  const std::string description = "audiotestsrc num-buffers=13 samplesperbuffer=1024 ! audioconvert ! " + Encoder +
                                   " ! filesink location=\"" + FileName + "\"";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (!pipeline) {
    std::string text = error ? error->message : "?";
    if (error) g_error_free(error);
    return text;
  }
  // gst_parse_launch can return a pipeline and still set a recoverable error, which has to be
  // freed here as well.
  if (error) g_error_free(error);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // This blocks the calling thread, not the main loop, until the first end-of-stream or error
  // message arrives.
  GstMessage* message = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  std::string result = "timed out";
  if (message) {
    result = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS ? "" : "encoder error";
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  // The pipeline is brought down to NULL before its last reference is dropped.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return result;
}

// These are shared by every test in the suite, filled once in SetUpTestSuite and deleted in
// TearDownTestSuite. The keys are extensions, except "long".
std::string gFolder;
std::map<std::string, std::string> gFiles;  // extension -> file

class GstDeviceTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // A sink chosen from outside is kept; otherwise a fakesink synchronised to the clock stands in
    // for sound hardware.
    if (!std::getenv("TESSELLON_AUDIO_SINK")) ::setenv("TESSELLON_AUDIO_SINK", "fakesink sync=true", 1);
    ASSERT_TRUE(TVnGstMediaDevice::Available());
    char pattern[] = "/tmp/tessellon-gst-XXXXXX";
    // mkdtemp rewrites the array in place, so gFolder takes the generated name.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    gFolder = pattern;
    gFiles[".wav"] = gFolder + "/tone.wav";
    WriteBytes(gFiles[".wav"], MakeWav(0.3));
    // Long enough that a stalled test thread cannot miss the middle of it.
    gFiles["long"] = gFolder + "/long.wav";
    WriteBytes(gFiles["long"], MakeWav(1.0));
    gFiles[".mid"] = gFolder + "/tone.mid";
    WriteBytes(gFiles[".mid"], MakeMidi(0.3));
    gFiles[".mp3"] = gFolder + "/tone.mp3";
    // Both encoders must be present for the suite to run; if a plugin is missing, the assertion
    // fails and prints Encode's message.
    ASSERT_EQ(Encode("lamemp3enc", gFiles[".mp3"]), "");
    gFiles[".wma"] = gFolder + "/tone.wma";
    ASSERT_EQ(Encode("avenc_wmav2 ! asfmux", gFiles[".wma"]), "");
  }
  static void TearDownTestSuite() {
    for (const auto& [ext, name] : gFiles) ::unlink(name.c_str());
    ::rmdir(gFolder.c_str());
  }
  // Bus messages are taken on the main thread, so each test makes its own Loop current and
  // TearDown puts the previous one back.
  void SetUp() override { FPrevious = SetMainThread(&Loop); }
  void TearDown() override { SetMainThread(FPrevious); }

  // Runs the loop until Done holds or kPatience passes, and callers assert on the result.
  bool Wait(const std::function<bool()>& Done) { return Loop.ProcessUntil(Done, kPatience); }

  TSimpleMainLoop Loop;

private:
  IMainThread* FPrevious = nullptr;
};

const char* const kExtensions[] = {".wav", ".mid", ".mp3", ".wma"};

// For each format, the test expects one notify at the natural end, with the device still open,
// stopped and positioned at Length. A 0.3 s file must report a Length between 150 and 2000, and
// Play from the end must notify a second time.
TEST_F(GstDeviceTest, EveryFormatPlaysToItsEnd) {
  for (const char* ext : kExtensions) {
    SCOPED_TRACE(ext);
    TVnGstMediaDevice device;
    int notified = 0;
    device.SetOnNotify([&] { ++notified; });
    ASSERT_TRUE(device.Open(gFiles[ext]));
    device.Play();
    EXPECT_EQ(device.Mode(), TMediaMode::mpPlaying);
    ASSERT_TRUE(Wait([&] { return notified > 0; }));
    // A device that fails closes itself, so IsOpen tells a real end apart from an error.
    EXPECT_TRUE(device.IsOpen()) << "failed instead of finishing";
    EXPECT_EQ(device.Mode(), TMediaMode::mpStopped);
    EXPECT_GT(device.Length(), 150);
    EXPECT_LT(device.Length(), 2000);
    EXPECT_EQ(device.Position(), device.Length());
    // Playing again at the end starts over.
    device.Play();
    ASSERT_TRUE(Wait([&] { return notified > 1; }));
    EXPECT_EQ(device.Mode(), TMediaMode::mpStopped);
  }
}

// The program opens its sounds before its first frame and makes their pipelines after it: a sound
// played before then is noted and plays once StartDeferredDevices has GStreamer running, one
// stopped meanwhile never plays, the others wait (MIDI for its first play), and a device closed
// while waiting is forgotten.
TEST_F(GstDeviceTest, DeferredDevicesPlayWhenStarted) {
  // From here on, Open records the file without building a pipeline until StartDeferredDevices
  // runs.
  TVnGstMediaDevice::DeferOpening();
  TVnGstMediaDevice early, later, music, closed, cancelled;
  int earlyDone = 0, laterDone = 0, musicDone = 0, cancelledDone = 0;
  early.SetOnNotify([&] { ++earlyDone; });
  later.SetOnNotify([&] { ++laterDone; });
  music.SetOnNotify([&] { ++musicDone; });
  cancelled.SetOnNotify([&] { ++cancelledDone; });
  for (auto [device, file] :
       {std::pair{&early, ".wav"}, {&later, ".wav"}, {&music, ".mid"}, {&closed, ".wav"}, {&cancelled, ".wav"}}) {
    ASSERT_TRUE(device->Open(gFiles[file]));
    EXPECT_TRUE(device->IsOpen());
    EXPECT_EQ(device->Mode(), TMediaMode::mpStopped);
  }
  closed.Close();
  EXPECT_FALSE(closed.IsOpen());
  later.Stop();  // nothing to stop yet, and nothing made for it
  early.Play();
  EXPECT_EQ(early.Mode(), TMediaMode::mpPlaying);
  cancelled.Play();
  // Play followed by Stop before starting cancels the noted play, as cancelledDone staying at 0
  // later confirms.
  cancelled.Stop();
  EXPECT_EQ(cancelled.Mode(), TMediaMode::mpStopped);
  // Pumps the loop for 100 ms with a predicate that never holds, to show that nothing plays while
  // opening is deferred.
  Loop.ProcessUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(early.Pipeline(), nullptr);  // nothing made before the first frame
  EXPECT_EQ(earlyDone, 0);

  TVnGstMediaDevice::StartDeferredDevices();
  ASSERT_TRUE(Wait([&] { return earlyDone > 0; }));
  EXPECT_EQ(early.Mode(), TMediaMode::mpStopped);
  EXPECT_EQ(early.Position(), early.Length());
  EXPECT_GT(early.Length(), 150);
  EXPECT_NE(later.Pipeline(), nullptr);  // made once GStreamer was there
  EXPECT_EQ(music.Pipeline(), nullptr);  // MIDI waits for its first play
  later.Play();
  music.Play();
  ASSERT_TRUE(Wait([&] { return laterDone > 0 && musicDone > 0; }));
  EXPECT_EQ(later.Mode(), TMediaMode::mpStopped);
  EXPECT_EQ(music.Mode(), TMediaMode::mpStopped);
  EXPECT_GT(music.Length(), 150);
  EXPECT_EQ(cancelledDone, 0);
  EXPECT_EQ(cancelled.Mode(), TMediaMode::mpStopped);
  // Deferring has ended: a new device opens at once.
  TVnGstMediaDevice after;
  ASSERT_TRUE(after.Open(gFiles[".wav"]));
  EXPECT_TRUE(after.IsOpen());
}

TEST_F(GstDeviceTest, LoopingPlayerRestartsEveryFormat) {
  for (const char* ext : kExtensions) {
    SCOPED_TRACE(ext);
    TComponent window;
    TVnMediaPlayer player;
    player.SetParent(&window);
    const std::string name = gFiles[ext];
    // Only .wav is given sfWAV; every other file, MIDI and WMA included, is set to sfMP3.
    player.SetSoundFormat(std::string(ext) == ".wav" ? TSoundFormat::sfWAV : TSoundFormat::sfMP3);
    // The GStreamer factory is installed before SetFilename and Open, and cleared with
    // SetMediaDeviceFactory(nullptr) at the end of each round, so later tests do not inherit it.
    InstallGstMediaDevice();
    player.SetFilename(name);
    player.Open();
    ASSERT_TRUE(player.isOpen());
    int rounds = 0;
    player.SetOnFinished([&](TObject*) { ++rounds; });
    player.SetContinue(true);
    player.Play();
    // With SetContinue(true), each finish fires OnFinished and playback goes on, so after two
    // rounds the device must still report mpPlaying.
    ASSERT_TRUE(Wait([&] { return rounds >= 2; }));
    EXPECT_EQ(player.Device()->Mode(), TMediaMode::mpPlaying);
    player.Stop();
    player.Close();
    SetMediaDeviceFactory(nullptr);
  }
}

TEST_F(GstDeviceTest, PauseHoldsThePositionAndResumeFinishes) {
  TVnGstMediaDevice device;
  int notified = 0;
  device.SetOnNotify([&] { ++notified; });
  ASSERT_TRUE(device.Open(gFiles["long"]));
  device.Play();
  // Waits until Position reaches 60, so the pause lands partway into the 1 s file.
  ASSERT_TRUE(Wait([&] { return device.Position() >= 60; }));
  device.Pause();
  EXPECT_EQ(device.Mode(), TMediaMode::mpPaused);
  Loop.ProcessFor(50ms);  // let the pause settle
  const std::int64_t held = device.Position();
  Loop.ProcessFor(400ms);
  EXPECT_EQ(notified, 0);
  // Across 400 ms the held position may drift by at most 30, and no notify may arrive.
  EXPECT_NEAR(static_cast<double>(device.Position()), static_cast<double>(held), 30.0);
  EXPECT_LT(held, device.Length());
  device.Resume();
  EXPECT_EQ(device.Mode(), TMediaMode::mpPlaying);
  ASSERT_TRUE(Wait([&] { return notified > 0; }));
  EXPECT_EQ(device.Mode(), TMediaMode::mpStopped);
}

TEST_F(GstDeviceTest, StopGoesBackToTheStartWithoutNotifying) {
  TVnGstMediaDevice device;
  int notified = 0;
  device.SetOnNotify([&] { ++notified; });
  ASSERT_TRUE(device.Open(gFiles["long"]));
  device.Play();
  Loop.ProcessFor(100ms);
  // Stop returns to near the start (Position below 30) and, unlike reaching the end, never
  // notifies.
  device.Stop();
  EXPECT_EQ(device.Mode(), TMediaMode::mpStopped);
  Loop.ProcessFor(400ms);
  EXPECT_EQ(notified, 0);
  EXPECT_LT(device.Position(), 30);
  // A seek stops too, and notifies from the next bus poll.
  device.Seek(0);
  // The notify is not sent from within Seek; it arrives only once the loop polls the bus.
  EXPECT_EQ(notified, 0);
  ASSERT_TRUE(Wait([&] { return notified > 0; }));
  EXPECT_EQ(device.Mode(), TMediaMode::mpStopped);
}

TEST_F(GstDeviceTest, UnplayableDataFailsQuietlyWithOneMessage) {
  const std::string name = gFolder + "/noise.wav";
  // 4000 bytes of 0x11 under a .wav name serve as data that GStreamer cannot play.
  WriteBytes(name, std::vector<std::uint8_t>(4000, 0x11));
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    TVnGstMediaDevice device;
    int notified = 0;
    device.SetOnNotify([&] { ++notified; });
    // Open may already reject the data; either way the device must end closed and in mpNotReady.
    if (device.Open(name)) {
      // The second time the error is already waiting on the bus when Play comes.
      if (i == 1) std::this_thread::sleep_for(300ms);
      device.Play();
      ASSERT_TRUE(Wait([&] { return notified > 0; }));
    }
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.Mode(), TMediaMode::mpNotReady);
    device.Play();  // harmless now
  }
  const std::string told = testing::internal::GetCapturedStderr();
  ::unlink(name.c_str());
  EXPECT_NE(told.find("sound is silent"), std::string::npos) << told;
  // find equals rfind only when the text appears exactly once, so the warning is printed once
  // across both devices.
  EXPECT_EQ(told.find("sound is silent"), told.rfind("sound is silent")) << "told twice: " << told;
}

TEST_F(GstDeviceTest, MissingSinkLeavesSoundSilent) {
  // SetUpTestSuite has set this variable, so getenv returns non-null here.
  const std::string saved = std::getenv("TESSELLON_AUDIO_SINK");
  ::setenv("TESSELLON_AUDIO_SINK", "no_such_sink_element", 1);
  testing::internal::CaptureStderr();
  TVnGstMediaDevice device;
  // The bad sink is in place only around Open, and the variable is restored before the output is
  // checked.
  const bool opened = device.Open(gFiles[".wav"]);
  ::setenv("TESSELLON_AUDIO_SINK", saved.c_str(), 1);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(opened);
  EXPECT_FALSE(device.IsOpen());
  device.Play();
  device.Stop();
  // The error output must name the element that could not be made.
  EXPECT_NE(told.find("no_such_sink_element"), std::string::npos) << told;
}

// A sink that cannot start stands in for an audio device that is gone.
TEST_F(GstDeviceTest, SinkThatCannotStartLeavesSoundSilent) {
  const std::string saved = std::getenv("TESSELLON_AUDIO_SINK");
  ::setenv("TESSELLON_AUDIO_SINK", "fakesink state-error=ready-to-paused", 1);
  testing::internal::CaptureStderr();
  {
    TVnGstMediaDevice device;
    int notified = 0;
    device.SetOnNotify([&] { ++notified; });
    // Open may succeed, with the failure coming only when Play moves the sink past READY, so the
    // test waits for the device to close itself.
    if (device.Open(gFiles[".wav"])) {
      device.Play();
      EXPECT_TRUE(Wait([&] { return !device.IsOpen(); }));
    }
    // After the failure the device reports mpNotReady, and the further Play and Pause calls must
    // return without effect.
    EXPECT_EQ(device.Mode(), TMediaMode::mpNotReady);
    device.Play();
    device.Pause();
  }
  ::setenv("TESSELLON_AUDIO_SINK", saved.c_str(), 1);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("sound is silent"), std::string::npos) << told;
}

TEST_F(GstDeviceTest, SoundEventsPlayThroughGStreamer) {
  InstallGstMediaDevice();
  TComponent window;
  TVnSoundEventCollection sounds;
  sounds.SetOwnerControl(&window);
  // IDs 100 to 102 are one-shot effects, while ID 1, the WMA, is the music looped with
  // kLoopForever.
  const std::pair<int, TVnSoundFormat> events[] = {{100, TVnSoundFormat::vnsfWAV},
                                                    {101, TVnSoundFormat::vnsfMIDI},
                                                    {102, TVnSoundFormat::vnsfMP3},
                                                    {1, TVnSoundFormat::vnsfWMA}};
  const char* const files[] = {".wav", ".mid", ".mp3", ".wma"};
  for (int i = 0; i < 4; ++i) {
    // Each sound is added from its bytes in memory, not from a path.
    TMemoryStream data(ReadBytes(gFiles[files[i]]));
    sounds.Add(events[i].first, data, events[i].second);
  }
  // After PrepareAll, each effect's player must already be open before it is played.
  sounds.PrepareAll();
  int effectsDone = 0;
  for (int id : {100, 101, 102}) {
    ASSERT_TRUE(sounds.FindByID(id)->Player()->isOpen()) << id;
    sounds.FindByID(id)->Player()->SetOnFinished([&](TObject*) { ++effectsDone; });
    sounds.Play(id, 1);
  }
  int musicRounds = 0;
  sounds.FindByID(1)->Player()->SetOnFinished([&](TObject*) { ++musicRounds; });
  sounds.Play(1, kLoopForever);
  // Waits for all three effects to finish once and for the music to finish at least twice, which
  // shows that the loop restarts.
  ASSERT_TRUE(Wait([&] { return effectsDone >= 3 && musicRounds >= 2; }));
  sounds.PauseAll();
  EXPECT_EQ(sounds.FindByID(1)->Player()->Device()->Mode(), TMediaMode::mpPaused);
  // Disabling the collection moves the paused music to mpStopped, not just leaving it paused.
  sounds.SetEnabled(false);
  EXPECT_EQ(sounds.FindByID(1)->Player()->Device()->Mode(), TMediaMode::mpStopped);
  sounds.Clear();
  // The factory is cleared so that later tests start without the GStreamer device installed.
  SetMediaDeviceFactory(nullptr);
}

}  // namespace
}  // namespace tessellon
