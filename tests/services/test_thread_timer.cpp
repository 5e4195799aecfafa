// The thread timer against a simple main loop pumped by the test thread. Only lower bounds
// of time are asserted (a wait never ends early); upper bounds are generous timeouts that
// turn a missing tick into a failure instead of a hang.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/MainThread.h"
#include "services/uVnThreadTimer.h"

using namespace tessellon;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kPatience = 5000ms;  // only reached when something is broken

long long MsSince(Clock::time_point Start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start).count();
}

// Each test installs its own TSimpleMainLoop as the main thread, so a tick that a timer worker
// hands over runs only while the test pumps Loop with ProcessFor or ProcessUntil. The main thread
// that was installed before is put back afterwards.
class ThreadTimerTest : public ::testing::Test {
protected:
  // SetMainThread returns the main thread it replaces, as InstallAndRestore checks, and TearDown
  // puts that one back so no later test finds this fixture's loop installed.
  void SetUp() override { FPrevious = SetMainThread(&Loop); }
  void TearDown() override { SetMainThread(FPrevious); }

  // Records every tick: when, from which thread, with which sender.
  void Record(TVnCustomThreadTimer& Timer) {
    // The three vectors are appended without locking, which works only because every handler call
    // runs on the thread pumping Loop; FirstTickAfterOneIntervalThenPeriodicOnTheMainThread checks
    // that thread.
    Timer.SetOnTimer([this](TObject* Sender) {
      Ticks.push_back(Clock::now());
      Senders.push_back(Sender);
      Threads.push_back(std::this_thread::get_id());
    });
  }
  // Pumps Loop until at least Count ticks are recorded and returns false once kPatience passes, so
  // callers assert on the result instead of hanging.
  bool WaitTicks(std::size_t Count) {
    return Loop.ProcessUntil([&] { return Ticks.size() >= Count; }, kPatience);
  }
  // Lets the worker block in a hand-over that the main thread does not serve.
  bool WaitPending() {
    // Polls PendingCount every 2 ms without pumping Loop, so the worker's hand-over stays queued
    // and unserved, and gives up after kPatience.
    const auto deadline = Clock::now() + kPatience;
    while (Loop.PendingCount() == 0) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

  // The loop every timer here hands its ticks to; nothing is delivered unless a test pumps it.
  TSimpleMainLoop Loop;
  std::vector<Clock::time_point> Ticks;
  std::vector<TObject*> Senders;
  std::vector<std::thread::id> Threads;

private:
  // The main thread that SetUp replaced, restored in TearDown; it may be null if none was
  // installed.
  IMainThread* FPrevious = nullptr;
};

TEST_F(ThreadTimerTest, NewTimerIsDisabledWithItsDefaults) {
  TVnThreadTimer timer;
  EXPECT_FALSE(timer.Enabled());
  EXPECT_FALSE(timer.AllowZero());
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_EQ(timer.ThreadPriority(), TThreadPriority::tpNormal);
  EXPECT_FALSE(timer.OnTimer());
  timer.SetThreadPriority(TThreadPriority::tpTimeCritical);
  EXPECT_EQ(timer.ThreadPriority(), TThreadPriority::tpTimeCritical);

  // With an interval of 10 a running timer would tick about ten times in the 100 ms pumped below,
  // so an empty list shows that SetInterval alone does not enable the timer.
  Record(timer);
  timer.SetInterval(10);
  Loop.ProcessFor(100ms);
  EXPECT_TRUE(Ticks.empty());
}

TEST_F(ThreadTimerTest, FirstTickAfterOneIntervalThenPeriodicOnTheMainThread) {
  TVnThreadTimer timer;
  Record(timer);
  timer.SetInterval(60);
  const auto enabledAt = Clock::now();
  timer.SetEnabled(true);
  ASSERT_TRUE(WaitTicks(4));

  // The lower bound of 55 for an interval of 60 leaves 5 ms slack for clock granularity; the same
  // slack applies to each gap between ticks.
  EXPECT_GE(Ticks[0] - enabledAt, 55ms);
  for (std::size_t i = 1; i < Ticks.size(); ++i) EXPECT_GE(Ticks[i] - Ticks[i - 1], 55ms) << "tick " << i;
  for (std::size_t i = 0; i < Ticks.size(); ++i) {
    EXPECT_EQ(Senders[i], &timer);
    EXPECT_EQ(Threads[i], std::this_thread::get_id());
  }
}

TEST_F(ThreadTimerTest, ReEnablingStartsAFreshFullPeriod) {
  TVnThreadTimer timer;
  Record(timer);
  timer.SetInterval(300);
  timer.SetEnabled(true);
  // The timer is switched off 50 ms into a 300 ms period; re-enabling must count a full 300 ms
  // again, not the 250 ms that were left, hence the bound of 290 below.
  Loop.ProcessFor(50ms);
  timer.SetEnabled(false);
  // Should a stalled machine have let the first period run out, its tick is dropped here.
  Loop.ProcessFor(100ms);
  EXPECT_TRUE(Ticks.empty());
  const auto enabledAt = Clock::now();
  timer.SetEnabled(true);
  ASSERT_TRUE(WaitTicks(1));
  EXPECT_GE(Ticks[0] - enabledAt, 290ms);
}

TEST_F(ThreadTimerTest, ShorterIntervalWhileEnabledRestartsThePeriod) {
  TVnThreadTimer timer;
  Record(timer);
  // A minute-long period that the test never waits out; only the restart on SetInterval(10) can
  // produce ticks in time.
  timer.SetInterval(60000);
  timer.SetEnabled(true);
  Loop.ProcessFor(30ms);
  timer.SetInterval(10);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 10u);
  // Without the restart the worker would sit out its minute.
  EXPECT_TRUE(WaitTicks(2));
}

TEST_F(ThreadTimerTest, LongerIntervalSetInsideTheHandlerTakesEffectForTheNextPeriod) {
  TVnThreadTimer timer;
  Clock::time_point changedAt{};
  timer.SetInterval(10);
  timer.SetOnTimer([&](TObject*) {
    Ticks.push_back(Clock::now());
    if (Ticks.size() == 1) {
      // The change is made during the first tick, so the gap to the second tick must follow the
      // new 250 ms (checked as at least 240), not the old 10 ms.
      timer.SetInterval(250);
      changedAt = Clock::now();
    }
  });
  timer.SetEnabled(true);
  ASSERT_TRUE(WaitTicks(2));
  EXPECT_GE(Ticks[1] - changedAt, 240ms);
}

TEST_F(ThreadTimerTest, ZeroIntervalTicksOnlyWhenAllowed) {
  TVnThreadTimer timer;
  Record(timer);
  // With AllowZero false, a zero interval leaves the timer reporting enabled but silent for the
  // 150 ms pumped below.
  timer.SetInterval(0);
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.Enabled());
  Loop.ProcessFor(150ms);
  EXPECT_TRUE(Ticks.empty());

  // AllowZero is changed while the timer is off, and the timer is then enabled again with both
  // zero interval and AllowZero in effect.
  timer.SetEnabled(false);
  timer.SetAllowZero(true);
  timer.SetEnabled(true);
  // As fast as the main thread takes them.
  EXPECT_TRUE(WaitTicks(50));
}

TEST_F(ThreadTimerTest, EnabledWithZeroIntervalStartsWhenAnIntervalIsSet) {
  TVnThreadTimer timer;
  Record(timer);
  timer.SetInterval(0);
  // The timer stays enabled and idle with interval 0; the later SetInterval(10) starts ticking
  // without another SetEnabled call.
  timer.SetEnabled(true);
  Loop.ProcessFor(50ms);
  EXPECT_TRUE(Ticks.empty());
  timer.SetInterval(10);
  EXPECT_TRUE(WaitTicks(2));
}

TEST_F(ThreadTimerTest, DisablingInsideTheHandlerStopsFurtherTicks) {
  TVnThreadTimer timer;
  int count = 0;
  timer.SetInterval(10);
  timer.SetOnTimer([&](TObject*) {
    ++count;
    // Disabling from inside the handler: over the next 150 ms, about fifteen periods, no second
    // tick may arrive.
    timer.SetEnabled(false);
  });
  timer.SetEnabled(true);
  ASSERT_TRUE(Loop.ProcessUntil([&] { return count > 0; }, kPatience));
  Loop.ProcessFor(150ms);
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(timer.Enabled());
}

TEST_F(ThreadTimerTest, TickHandedOverBeforeDisablingIsDropped) {
  TVnThreadTimer timer;
  Record(timer);
  timer.SetInterval(10);
  timer.SetEnabled(true);
  // WaitPending guarantees a tick is already queued on Loop before SetEnabled(false); pumping
  // afterwards runs nothing and leaves the queue empty, so that tick is dropped, not delivered
  // late.
  ASSERT_TRUE(WaitPending());
  timer.SetEnabled(false);
  Loop.ProcessFor(100ms);
  EXPECT_TRUE(Ticks.empty());
  EXPECT_EQ(Loop.PendingCount(), 0u);
}

TEST_F(ThreadTimerTest, SettingTheCurrentValuesDoesNotRestartThePeriod) {
  TVnThreadTimer timer;
  Record(timer);
  timer.SetInterval(150);
  timer.SetEnabled(true);
  // Each of these would push the tick away again if it restarted the period.
  const bool ticked = Loop.ProcessUntil(
      [&] {
        // Both calls run on every pump round; if either one restarted the 150 ms period the tick
        // would keep moving away and ProcessUntil would time out.
        timer.SetEnabled(true);
        timer.SetInterval(150);
        return !Ticks.empty();
      },
      kPatience);
  EXPECT_TRUE(ticked);

  // The second SetEnabled(false) is a repeat of the current value; 300 ms is two full periods in
  // which no tick may come.
  timer.SetEnabled(false);
  timer.SetEnabled(false);
  const std::size_t seen = Ticks.size();
  Loop.ProcessFor(300ms);
  EXPECT_EQ(Ticks.size(), seen);
}

TEST_F(ThreadTimerTest, DestroyingAnEnabledTimerIsPromptAndDeliversNothingMore) {
  auto timer = std::make_unique<TVnThreadTimer>();
  Record(*timer);
  timer->SetInterval(10);
  timer->SetEnabled(true);
  ASSERT_TRUE(WaitTicks(2));
  // The worker is now blocked handing over a tick that nobody serves.
  ASSERT_TRUE(WaitPending());
  const std::size_t seen = Ticks.size();
  const auto start = Clock::now();
  // The worker is blocked in a hand-over that nobody serves, yet reset must return within 3 s, and
  // afterwards no tick is delivered and the queue is empty.
  timer.reset();
  EXPECT_LT(MsSince(start), 3000);
  Loop.ProcessFor(100ms);
  EXPECT_EQ(Ticks.size(), seen);
  EXPECT_EQ(Loop.PendingCount(), 0u);
}

TEST_F(ThreadTimerTest, DestroyingInTheMiddleOfALongPeriodDoesNotWaitItOut) {
  const auto start = Clock::now();
  {
    TVnThreadTimer timer;
    Record(timer);
    // A period of 600000 ms (ten minutes); leaving the scope must end the worker's wait instead of
    // sitting it out, which the 3 s bound below checks.
    timer.SetInterval(600000);
    timer.SetEnabled(true);
    Loop.ProcessFor(20ms);
  }
  {
    // Covers destroying a timer that was never enabled.
    TVnThreadTimer neverEnabled;
  }
  EXPECT_LT(MsSince(start), 3000);
  EXPECT_TRUE(Ticks.empty());
}

TEST_F(ThreadTimerTest, HandlerMayFreeItsOwnTimer) {
  auto timer = std::make_unique<TVnThreadTimer>();
  int count = 0;
  timer->SetInterval(10);
  // The capture lives in the handler that the timer owns; it must survive its own call.
  auto keep = std::make_shared<int>(7);
  // keep is copied into the handler, and timer is captured by reference, so timer.reset() inside
  // the call destroys the timer owning this handler and nulls the test's pointer; the second check
  // shows the capture is still readable after that.
  timer->SetOnTimer([&, keep](TObject*) {
    ++count;
    EXPECT_EQ(*keep, 7);
    timer.reset();
    EXPECT_EQ(*keep, 7);
  });
  timer->SetEnabled(true);
  ASSERT_TRUE(Loop.ProcessUntil([&] { return count > 0; }, kPatience));
  Loop.ProcessFor(100ms);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(timer, nullptr);
}

TEST_F(ThreadTimerTest, OwnerFreesItsTimers) {
  auto owner = std::make_unique<TComponent>();
  // The owner creates the timer, and the test never deletes it itself; owner.reset() below must
  // destroy it while a tick is pending, with no tick delivered afterwards.
  TVnThreadTimer* timer = owner->CreateComponent<TVnThreadTimer>();
  Record(*timer);
  timer->SetInterval(10);
  timer->SetEnabled(true);
  ASSERT_TRUE(WaitTicks(1));
  ASSERT_TRUE(WaitPending());
  const std::size_t seen = Ticks.size();
  owner.reset();
  Loop.ProcessFor(50ms);
  EXPECT_EQ(Ticks.size(), seen);
}

TEST_F(ThreadTimerTest, ExceptionFromTheHandlerReachesTheMainLoopAndTicksGoOn) {
  TVnThreadTimer timer;
  int count = 0;
  timer.SetInterval(10);
  timer.SetOnTimer([&](TObject*) {
    // Only the first call throws; the exception comes out of ProcessUntil on the pumping thread,
    // and the worker keeps ticking so count reaches 3 on later pumping.
    if (++count == 1) throw std::runtime_error("handler failed");
  });
  timer.SetEnabled(true);
  EXPECT_THROW(Loop.ProcessUntil([&] { return count >= 1; }, kPatience), std::runtime_error);
  EXPECT_TRUE(Loop.ProcessUntil([&] { return count >= 3; }, kPatience));
}

TEST_F(ThreadTimerTest, TimersTickIndependently) {
  TVnThreadTimer fast, slow;
  int fastCount = 0, slowCount = 0;
  fast.SetInterval(10);
  slow.SetInterval(40);
  fast.SetOnTimer([&](TObject*) { ++fastCount; });
  slow.SetOnTimer([&](TObject*) { ++slowCount; });
  fast.SetEnabled(true);
  slow.SetEnabled(true);
  // Intervals of 10 and 40 ms run side by side; afterwards disabling slow must not stop fast,
  // which goes on from at least 5 to 15 ticks while slowCount stays fixed.
  EXPECT_TRUE(Loop.ProcessUntil([&] { return fastCount >= 5 && slowCount >= 2; }, kPatience));
  slow.SetEnabled(false);
  const int slowSeen = slowCount;
  EXPECT_TRUE(Loop.ProcessUntil([&] { return fastCount >= 15; }, kPatience));
  EXPECT_EQ(slowCount, slowSeen);
}

// ---- the simple main loop itself ----

TEST(SimpleMainLoopTest, RunsHandOversOnItsThreadAndBlocksTheCaller) {
  TSimpleMainLoop loop;
  std::atomic<bool> returned{false};
  std::thread::id ranOn;
  int value = 0;
  std::thread worker([&] {
    // Synchronize from another thread blocks until the loop's thread serves it, so returned is
    // still false after 30 ms without pumping.
    loop.Synchronize([&] {
      ranOn = std::this_thread::get_id();
      value = 42;
    });
    returned = true;
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(returned);  // nobody has served it yet
  EXPECT_TRUE(loop.ProcessUntil([&] { return returned.load(); }, kPatience));
  worker.join();
  // The closure ran on the test thread, the one that created loop, which OnTheMainThreadRunsAtOnce
  // shows loop treats as its main thread.
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(value, 42);
}

TEST(SimpleMainLoopTest, OnTheMainThreadRunsAtOnce) {
  TSimpleMainLoop loop;
  int value = 0;
  // On the main thread Synchronize runs the closure inline; CheckSynchronize then finds nothing
  // queued and returns false.
  loop.Synchronize([&] { value = 1; });
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(loop.IsMainThread());
  EXPECT_FALSE(loop.CheckSynchronize());
}

TEST(SimpleMainLoopTest, CheckSynchronizeElsewhereDoesNothing) {
  TSimpleMainLoop loop;
  // served starts true, so a false afterwards proves CheckSynchronize ran on the other thread and
  // reported serving nothing.
  bool ran = false, served = true;
  std::thread other([&] { served = loop.CheckSynchronize(); });
  other.join();
  EXPECT_FALSE(served);
  std::thread worker([&] { loop.Synchronize([&] { ran = true; }); });
  // The worker's hand-over is still served afterwards by pumping on the main thread.
  ASSERT_TRUE(loop.ProcessUntil([&] { return ran; }, kPatience));
  worker.join();
}

TEST(SimpleMainLoopTest, DestroyingTheLoopReleasesWaitingCallersWithoutRunningThem) {
  auto loop = std::make_unique<TSimpleMainLoop>();
  std::atomic<bool> ran{false};
  std::thread worker([&] { loop->Synchronize([&] { ran = true; }); });
  while (loop->PendingCount() == 0) std::this_thread::sleep_for(1ms);
  // Destroying the loop with a queued hand-over must release the worker, or join below would hang,
  // and must not run the closure.
  loop.reset();
  worker.join();
  EXPECT_FALSE(ran);
}

TEST(SimpleMainLoopTest, ThrowingHandOverReleasesItsCaller) {
  TSimpleMainLoop loop;
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    loop.Synchronize([] { throw std::runtime_error("boom"); });
    returned = true;
  });
  while (loop.PendingCount() == 0) std::this_thread::sleep_for(1ms);
  // The closure's exception comes out of CheckSynchronize on the serving thread, while the
  // worker's Synchronize returns normally, which returned shows.
  EXPECT_THROW(loop.CheckSynchronize(), std::runtime_error);
  worker.join();
  EXPECT_TRUE(returned);
}

TEST(MainThreadTest, InstallAndRestore) {
  TSimpleMainLoop mine;
  IMainThread* before = SetMainThread(&mine);
  EXPECT_EQ(&MainThread(), &mine);
  // Restoring before returns mine as the replaced main thread, after which mine is no longer
  // installed.
  EXPECT_EQ(SetMainThread(before), &mine);
  EXPECT_NE(&MainThread(), &mine);
}

}  // namespace
