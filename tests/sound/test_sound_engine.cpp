// The sound engine's rules against a scripted device that records its commands.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/Dialogs.h"
#include "sound/uVnSoundEngine.h"
#include "support/Bytes.h"

namespace tessellon {
namespace {

// Shared by all fake devices of one test: commands in call order, the file name passed to each
// Open, and a live count raised by each constructor and lowered by each destructor, so zero means
// every device was destroyed.
struct TDeviceLog {
  std::vector<std::string> Commands;
  std::vector<std::string> OpenedFiles;
  int Alive = 0;
};

// Scripted device with a fixed length of 300; Playable decides whether Open succeeds, and nothing
// is played, so position changes only through these methods and the Advance, Finish and RunToEnd
// helpers.
class TFakeDevice : public IVnMediaDevice {
public:
  explicit TFakeDevice(TDeviceLog& Log, bool Playable) : FLog(Log), FPlayable(Playable) { ++FLog.Alive; }
  ~TFakeDevice() override { --FLog.Alive; }

  // Each Open is logged and rewinds to 0; the mode becomes stopped when Playable, otherwise
  // not-ready, and IsOpen stays false.
  bool Open(const std::string& FileName) override {
    FLog.Commands.push_back("open");
    FLog.OpenedFiles.push_back(FileName);
    FOpen = FPlayable;
    FMode = FOpen ? TMediaMode::mpStopped : TMediaMode::mpNotReady;
    FPosition = 0;
    return FOpen;
  }
  void Close() override {
    FLog.Commands.push_back("close");
    FOpen = false;
    FMode = TMediaMode::mpNotReady;
  }
  bool IsOpen() const override { return FOpen; }
  void Play() override {
    FLog.Commands.push_back("play");
    // Play at or past the end rewinds to 0 first, so a finished sound starts over while a paused
    // one continues from where it was.
    if (FPosition >= FLength) FPosition = 0;
    FMode = TMediaMode::mpPlaying;
  }
  void Stop() override {
    FLog.Commands.push_back("stop");
    // Stop always rewinds to 0, which tests use to tell a stop from a pause.
    FPosition = 0;
    FMode = TMediaMode::mpStopped;
  }
  void Pause() override {
    FLog.Commands.push_back("pause");
    FMode = TMediaMode::mpPaused;
  }
  void Resume() override {
    FLog.Commands.push_back("resume");
    // Resume plays only when not already playing; through Play it keeps the paused position unless
    // that position is at the end.
    if (FMode != TMediaMode::mpPlaying) Play();
  }
  void Seek(std::int64_t Position) override {
    FLog.Commands.push_back("seek");
    FPosition = Position;
    FMode = TMediaMode::mpStopped;
    // Seek leaves the device stopped and holds back a completion notification until
    // DeliverPending, so a test decides when it arrives.
    FNotifyPending = true;
  }
  TMediaMode Mode() const override { return FMode; }
  std::int64_t Position() const override { return FPosition; }
  std::int64_t Length() const override { return FLength; }

  // The sound reaches its end: stopped at the end, completion notified.
  void Finish() {
    FPosition = FLength;
    FMode = TMediaMode::mpStopped;
    Notify();
  }
  // Reaches its end without the device stopping (as some decoders leave it).
  void RunToEnd() { FPosition = FLength; }
  // Clamped at the length: for example, at 250 an Advance of 100 ends at 300, not 350.
  void Advance(std::int64_t Ms) { FPosition = std::min(FLength, FPosition + Ms); }
  // Delivers the held-back notification at most once per Seek; without a pending Seek it does
  // nothing.
  void DeliverPending() {
    if (FNotifyPending) {
      FNotifyPending = false;
      Notify();
    }
  }

private:
  TDeviceLog& FLog;
  bool FPlayable;
  bool FOpen = false;
  bool FNotifyPending = false;
  TMediaMode FMode = TMediaMode::mpNotReady;
  std::int64_t FPosition = 0;
  // Every fake sound is 300 long; the positions 100, 120 and 300 that tests check refer to this.
  std::int64_t FLength = 300;
};

// Records the text of each message and answers OK at once, so tests can check what would have been
// shown.
class TQuietBox : public IMessageBox {
public:
  TModalResult Show(const std::string& Text, TMsgDlgType, TMsgDlgButtons) override {
    Shown.push_back(Text);
    return TModalResult::mrOk;
  }
  std::vector<std::string> Shown;
};

// A memory stream holding the characters of Text as bytes.
TMemoryStream Bytes(const std::string& Text) { return TMemoryStream(std::vector<std::uint8_t>(Text.begin(), Text.end())); }

// True when stat succeeds on Name, used to see whether a temporary file still exists.
bool Exists(const std::string& Name) {
  struct stat st {};
  return ::stat(Name.c_str(), &st) == 0;
}

class SoundEngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    FPreviousBox = SetMessageBox(&Box);
    // The factory reads Playable on each call, so a test that sets it before preparing controls
    // every device made; the raw pointers in Devices stay valid only while the items own their
    // devices.
    FPreviousFactory = SetMediaDeviceFactory([this] {
      auto device = std::make_unique<TFakeDevice>(Log, Playable);
      Devices.push_back(device.get());
      return device;
    });
    Sounds.SetOwnerControl(&Window);
  }
  void TearDown() override {
    // The items are released while the fake factory and box are still installed and before the log
    // they report to goes away.
    Sounds.Clear();
    SetMediaDeviceFactory(FPreviousFactory);
    SetMessageBox(FPreviousBox);
  }

  // The data is "sound <ID>", so the file written for each item can be matched to its ID.
  void AddAndPrepare(int ID, TVnSoundFormat Format = TVnSoundFormat::vnsfMIDI) {
    auto data = Bytes("sound " + std::to_string(ID));
    Sounds.Add(ID, data, Format);
    Sounds.FindByID(ID)->Prepare();
  }
  // The static_cast holds only because every device here comes from the fixture's factory; it
  // dereferences the device, so the item must be prepared with a device.
  TFakeDevice& DeviceOf(int ID) { return *static_cast<TFakeDevice*>(Sounds.FindByID(ID)->Player()->Device()); }
  TMediaMode ModeOf(int ID) { return DeviceOf(ID).Mode(); }

  TComponent Window;
  TQuietBox Box;
  TDeviceLog Log;
  bool Playable = true;
  std::vector<TFakeDevice*> Devices;
  TVnSoundEventCollection Sounds;

private:
  IMessageBox* FPreviousBox = nullptr;
  TMediaDeviceFactory FPreviousFactory;
};

TEST_F(SoundEngineTest, AddKeepsTheFirstDataForAnId) {
  auto first = Bytes("first");
  auto second = Bytes("second");
  // Adding the same ID again keeps the first data and format, and the second stream is copied
  // whole from position 0 no matter where it stands; kAllEvents then finds the last item,
  // Items(1).
  second.SetPosition(3);  // the whole stream is taken, wherever it stands
  Sounds.Add(100, first, TVnSoundFormat::vnsfWAV);
  Sounds.Add(100, second, TVnSoundFormat::vnsfMP3);
  Sounds.Add(101, second, TVnSoundFormat::vnsfMP3);
  ASSERT_EQ(Sounds.Count(), 2);
  EXPECT_EQ(Sounds.Items(0).SoundFormat(), TVnSoundFormat::vnsfWAV);
  EXPECT_EQ(std::string(Sounds.Items(0).Data().Bytes().begin(), Sounds.Items(0).Data().Bytes().end()), "first");
  EXPECT_EQ(std::string(Sounds.Items(1).Data().Bytes().begin(), Sounds.Items(1).Data().Bytes().end()), "second");
  EXPECT_EQ(Sounds.Items(1).Data().Position(), 0);
  EXPECT_EQ(Sounds.FindByID(kAllEvents), &Sounds.Items(1));
  EXPECT_EQ(Sounds.FindByID(7), nullptr);
  // ID -1 adds nothing while any event exists.
  Sounds.Add(kAllEvents, first, TVnSoundFormat::vnsfWAV);
  EXPECT_EQ(Sounds.Count(), 2);
}

TEST_F(SoundEngineTest, UnknownFormatLeavesASilentItemAndThrows) {
  auto data = Bytes("x");
  try {
    // An unknown format still adds an item with empty data before the error, and that item is
    // never prepared, gets no device and ignores Play.
    Sounds.Add(5, data, TVnSoundFormat::vnsfUnknown);
    FAIL() << "no error";
  } catch (const ESoundEngineError& e) {
    EXPECT_NE(std::string(e.what()).find("Unknown media format"), std::string::npos);
  }
  ASSERT_EQ(Sounds.Count(), 1);
  EXPECT_EQ(Sounds.Items(0).Data().Size(), 0);
  Sounds.PrepareAll();
  EXPECT_FALSE(Sounds.Items(0).Prepared());
  EXPECT_TRUE(Devices.empty());
  Sounds.Play(5, 1);  // silently nothing
}

TEST_F(SoundEngineTest, PrepareWritesOneFileWithTheFormatsExtension) {
  struct {
    TVnSoundFormat Format;
    TSoundFormat PlayerFormat;
    const char* Extension;
  } const cases[] = {
      {TVnSoundFormat::vnsfWAV, TSoundFormat::sfWAV, ".wav"},
      {TVnSoundFormat::vnsfMIDI, TSoundFormat::sfMIDI, ".mid"},
      {TVnSoundFormat::vnsfWMA, TSoundFormat::sfWMA, ".wma"},
      {TVnSoundFormat::vnsfMP3, TSoundFormat::sfMP3, ".mp3"},
  };
  int id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Extension);
    AddAndPrepare(id, c.Format);
    TVnSoundEventItem& item = *Sounds.FindByID(id);
    // A second Prepare makes no new device, so four formats, each prepared twice, give exactly
    // four devices below.
    item.Prepare();  // once only
    ASSERT_TRUE(item.Prepared());
    EXPECT_EQ(item.Player()->SoundFormat(), c.PlayerFormat);
    EXPECT_EQ(item.Player()->Parent(), &Window);
    EXPECT_TRUE(item.Player()->isOpen());
    const std::string name = item.Player()->Filename();
    ASSERT_GE(name.size(), 4u);
    // Each temporary file name ends in its format's extension and holds the item's bytes, and each
    // item lists exactly one file for deletion.
    EXPECT_EQ(name.substr(name.size() - 4), c.Extension);
    EXPECT_EQ(testsupport::ReadText(name), "sound " + std::to_string(id));
    EXPECT_EQ(item.TempFiles().DeleteList().size(), 1u);
    ++id;
  }
  EXPECT_EQ(Devices.size(), 4u);
  // Clearing the collection closes the devices and deletes the files.
  std::vector<std::string> names;
  for (int i = 0; i < Sounds.Count(); ++i) names.push_back(Sounds.Items(i).Player()->Filename());
  Sounds.Clear();
  // A live count of zero shows Clear destroyed every device; the files named before Clear must be
  // gone as well.
  EXPECT_EQ(Log.Alive, 0);
  for (const auto& name : names) EXPECT_FALSE(Exists(name)) << name;
}

TEST_F(SoundEngineTest, ASoundInSeveralRolesIsHeldAndWrittenOnce) {
  TMemoryStream music(Bytes("one sound for every role"));
  // One stream added under three IDs becomes one shared source written to one file, which each of
  // the three devices opens.
  for (int id : {1, 100, 107}) Sounds.Add(id, music, TVnSoundFormat::vnsfWAV);
  Sounds.PrepareAll();
  ASSERT_EQ(Sounds.Count(), 3);
  const std::string name = Sounds.Items(0).Player()->Filename();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Sounds.Items(i).Source(), Sounds.Items(0).Source()) << i;
    EXPECT_EQ(Sounds.Items(i).Player()->Filename(), name) << i;
  }
  EXPECT_EQ(Log.OpenedFiles, (std::vector<std::string>{name, name, name}));
  EXPECT_EQ(testsupport::ReadText(name), "one sound for every role");
  // Each role still plays on its own.
  Sounds.Play(100, kLoopForever);
  EXPECT_EQ(ModeOf(100), TMediaMode::mpPlaying);
  EXPECT_NE(ModeOf(1), TMediaMode::mpPlaying);

  // Other bytes from another stream are a sound of their own; the shared file goes with the last
  // role that plays it.
  TMemoryStream other(Bytes("another"));
  Sounds.Add(2, other, TVnSoundFormat::vnsfWAV);
  EXPECT_NE(Sounds.FindByID(2)->Source(), Sounds.Items(0).Source());
  // Releasing one role leaves the file in place for the roles still using it; only Clear, which
  // releases the last, deletes it.
  Sounds.Items(0).Release();
  EXPECT_TRUE(Exists(name));
  Sounds.Clear();
  EXPECT_FALSE(Exists(name));
}

TEST_F(SoundEngineTest, PlayNeedsAnOwnerControl) {
  // Without an owner control Play throws, and the prepared device is left not playing.
  AddAndPrepare(100);
  Sounds.SetOwnerControl(nullptr);
  try {
    Sounds.Play(100, 1);
    FAIL() << "no error";
  } catch (const ESoundEngineError& e) {
    EXPECT_NE(std::string(e.what()).find("Sound Engine Owner Control not defined"), std::string::npos);
  }
  EXPECT_NE(ModeOf(100), TMediaMode::mpPlaying);
}

TEST_F(SoundEngineTest, EffectPlaysOnceAndCannotBeCutShort) {
  AddAndPrepare(100);
  // A count of 1 makes an effect: not looping, with the player's end-check timer off; Stop and
  // Pause leave it playing at position 100, and Finish reports OnFinished once.
  Sounds.Play(100, 1);
  TFakeDevice& device = DeviceOf(100);
  EXPECT_EQ(device.Mode(), TMediaMode::mpPlaying);
  EXPECT_FALSE(Sounds.FindByID(100)->Looping());
  EXPECT_FALSE(Sounds.FindByID(100)->Player()->Timer().Enabled());
  device.Advance(100);
  Sounds.Stop(100);
  Sounds.Pause(100);
  EXPECT_EQ(device.Mode(), TMediaMode::mpPlaying);
  EXPECT_EQ(device.Position(), 100);
  int finished = 0;
  Sounds.FindByID(100)->Player()->SetOnFinished([&](TObject*) { ++finished; });
  device.Finish();
  EXPECT_EQ(device.Mode(), TMediaMode::mpStopped);
  EXPECT_EQ(finished, 1);
}

TEST_F(SoundEngineTest, PlayingAnEffectAgainRestartsIt) {
  AddAndPrepare(100);
  Sounds.Play(100, 1);
  DeviceOf(100).Advance(150);
  Log.Commands.clear();
  // Playing a running effect again logs exactly stop then play, which takes it from 150 back to 0.
  Sounds.Play(100, 1);
  EXPECT_EQ(Log.Commands, (std::vector<std::string>{"stop", "play"}));
  EXPECT_EQ(DeviceOf(100).Position(), 0);
  EXPECT_EQ(ModeOf(100), TMediaMode::mpPlaying);
}

TEST_F(SoundEngineTest, LoopingRestartsFromTheCompletionNotification) {
  AddAndPrepare(1, TVnSoundFormat::vnsfWAV);
  // kLoopForever sets looping and starts the end-check timer; each of three Finish calls must
  // leave the device playing again from 0.
  Sounds.Play(1, kLoopForever);
  EXPECT_TRUE(Sounds.FindByID(1)->Looping());
  EXPECT_TRUE(Sounds.FindByID(1)->Player()->Timer().Enabled());
  TFakeDevice& device = DeviceOf(1);
  for (int round = 0; round < 3; ++round) {
    device.Finish();
    EXPECT_EQ(device.Mode(), TMediaMode::mpPlaying);
    EXPECT_EQ(device.Position(), 0);
    EXPECT_TRUE(Sounds.FindByID(1)->Player()->isPlaying());
  }
}

TEST_F(SoundEngineTest, TheEndCheckRestartsDecodersThatDoNotStop) {
  struct {
    TVnSoundFormat Format;
    bool Restarts;
  } const cases[] = {{TVnSoundFormat::vnsfMIDI, true},
                     {TVnSoundFormat::vnsfMP3, true},
                     {TVnSoundFormat::vnsfWMA, true},
                     {TVnSoundFormat::vnsfWAV, false}};
  int id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(id);
    AddAndPrepare(id, c.Format);
    Sounds.Play(id, kLoopForever);
    TFakeDevice& device = DeviceOf(id);
    TVnMediaPlayer& player = *Sounds.FindByID(id)->Player();
    device.Advance(100);
    // TimerTick is the end check: at 100 it changes nothing; at the end of a device that did not
    // stop, MIDI, MP3 and WMA restart from 0, while WAV stays at 300 until a completion
    // notification. DeliverPending passes on the notification of any Seek the tick made.
    player.TimerTick();  // not at the end yet
    EXPECT_EQ(device.Position(), 100);
    device.RunToEnd();
    player.TimerTick();
    device.DeliverPending();
    if (c.Restarts) {
      EXPECT_EQ(device.Position(), 0);
      EXPECT_EQ(device.Mode(), TMediaMode::mpPlaying);
    } else {
      EXPECT_EQ(device.Position(), 300);  // a WAV waits for its completion notification
    }
    ++id;
  }
}

TEST_F(SoundEngineTest, StopEndsLoopingMusicForGood) {
  AddAndPrepare(1);
  Sounds.Play(1, kLoopForever);
  int finished = 0;
  Sounds.FindByID(1)->Player()->SetOnFinished([&](TObject*) { ++finished; });
  // Stop on looping music stops it and clears looping; the later Finish reports OnFinished once,
  // which is the one count, but does not restart the music.
  Sounds.Stop(1);
  EXPECT_EQ(ModeOf(1), TMediaMode::mpStopped);
  EXPECT_FALSE(Sounds.FindByID(1)->Looping());
  // A late completion does not bring it back.
  DeviceOf(1).Finish();
  EXPECT_EQ(ModeOf(1), TMediaMode::mpStopped);
  EXPECT_EQ(finished, 1);
}

TEST_F(SoundEngineTest, PauseAndResumeContinueFromThePausedPosition) {
  AddAndPrepare(1);
  AddAndPrepare(100);
  Sounds.Play(1, kLoopForever);
  Sounds.Play(100, 1);
  DeviceOf(1).Advance(120);
  // PauseAll pauses looping music but leaves the effect playing; ResumeAll continues the music at
  // 120 because the fake device rewinds only at the end.
  Sounds.PauseAll();
  EXPECT_EQ(ModeOf(1), TMediaMode::mpPaused);
  EXPECT_EQ(ModeOf(100), TMediaMode::mpPlaying);  // an effect is not paused
  Sounds.ResumeAll();
  EXPECT_EQ(ModeOf(1), TMediaMode::mpPlaying);
  EXPECT_EQ(DeviceOf(1).Position(), 120);
  // The player's own Pause toggles.
  TVnMediaPlayer& player = *Sounds.FindByID(1)->Player();
  player.Pause();
  EXPECT_EQ(ModeOf(1), TMediaMode::mpPaused);
  player.Pause();
  EXPECT_EQ(ModeOf(1), TMediaMode::mpPlaying);
}

TEST_F(SoundEngineTest, SwitchingSoundOffStopsAndOnPlaysNothingUntilAsked) {
  AddAndPrepare(1);
  AddAndPrepare(100);
  Sounds.Play(1, kLoopForever);
  // Switching sound off stops the music and clears looping; while off Play starts nothing and
  // PauseAll leaves things stopped, and switching on again restarts nothing until Play is called.
  Sounds.SetEnabled(false);
  EXPECT_EQ(ModeOf(1), TMediaMode::mpStopped);
  EXPECT_FALSE(Sounds.FindByID(1)->Looping());
  Sounds.Play(100, 1);  // prepared, but sound is off
  Sounds.Play(1, kLoopForever);
  EXPECT_EQ(ModeOf(100), TMediaMode::mpStopped);
  EXPECT_EQ(ModeOf(1), TMediaMode::mpStopped);
  Sounds.PauseAll();  // while off: stops
  Sounds.SetEnabled(true);
  EXPECT_EQ(ModeOf(1), TMediaMode::mpStopped);
  Sounds.Play(1, kLoopForever);
  EXPECT_EQ(ModeOf(1), TMediaMode::mpPlaying);
}

TEST_F(SoundEngineTest, OperationsOnMissingOrUnpreparedEventsDoNothing) {
  auto data = Bytes("x");
  // Item 3 is added but never prepared, and 99 does not exist; no operation here creates a device
  // or sets looping.
  Sounds.Add(3, data, TVnSoundFormat::vnsfWAV);
  Sounds.Play(3, kLoopForever);
  Sounds.Play(99, 1);
  Sounds.Pause(3);
  Sounds.Resume(99);
  Sounds.StopAll();
  EXPECT_TRUE(Devices.empty());
  EXPECT_FALSE(Sounds.FindByID(3)->Looping());
}

TEST_F(SoundEngineTest, DeviceThatCannotPlayLeavesTheEventSilent) {
  // With Open failing, the item still counts as prepared but stays closed; any later command
  // logged is only another open, never a play.
  Playable = false;
  AddAndPrepare(1);
  TVnSoundEventItem& item = *Sounds.FindByID(1);
  EXPECT_TRUE(item.Prepared());
  EXPECT_FALSE(item.Player()->isOpen());
  Log.Commands.clear();
  Sounds.Play(1, kLoopForever);
  Sounds.Pause(1);
  Sounds.Stop(1);
  for (const auto& command : Log.Commands) EXPECT_EQ(command, "open");  // retries opening, never plays
}

TEST_F(SoundEngineTest, NoDeviceFactoryMeansSilence) {
  // With no factory, preparing yields no device, and these calls must complete without one.
  SetMediaDeviceFactory(nullptr);
  AddAndPrepare(1);
  EXPECT_TRUE(Sounds.FindByID(1)->Prepared());
  EXPECT_EQ(Sounds.FindByID(1)->Player()->Device(), nullptr);
  Sounds.Play(1, kLoopForever);
  Sounds.Pause(1);
  Sounds.StopAll();
}

TEST_F(SoundEngineTest, UnwritableTemporaryFileLeavesTheEventSilent) {
  const char* old = std::getenv("TMPDIR");
  // The value is copied before setenv, since a later setenv may overwrite what getenv returned.
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", "/nonexistent-folder-for-sound-test", 1);
  // Preparing with TMPDIR pointing at a missing folder, then restoring it at once, leaves the item
  // prepared with an empty file name, closed, and one error message shown; Play then does nothing.
  AddAndPrepare(1);
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  TVnSoundEventItem& item = *Sounds.FindByID(1);
  EXPECT_TRUE(item.Prepared());
  EXPECT_EQ(item.Player()->Filename(), "");
  EXPECT_FALSE(item.Player()->isOpen());
  EXPECT_EQ(Box.Shown, (std::vector<std::string>{"Error creating temporary file"}));
  Sounds.Play(1, 1);
}

}  // namespace
}  // namespace tessellon
