#pragma once
// A periodic timer whose period is measured by a background thread while its handler
// always runs on the main thread (through the main-thread hand-over).
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "core/Component.h"
#include "core/MainThread.h"

namespace tessellon {

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// An auto-reset event: Set wakes one wait (or the next one), then it is clear again.
class TVnEvent {
public:
  void SetEvent();
  void ResetEvent();
  // Waits at most Milliseconds; returns true when the event was set (and clears it).
  bool WaitFor(std::uint32_t Milliseconds);

private:
  std::mutex FMutex;
  std::condition_variable FCond;
  bool FSignalled = false;
};

class TVnCustomThreadTimer;

// The worker: waits on WakeEvent for one Interval at a time and hands each timed-out
// wait over to the main thread as a tick. Its state is shared with the running thread, so
// a timer freed from inside its own tick can let the thread end on its own.
class TTimerThread {
public:
  // Starts suspended. Ticks go to MainThread.
  TTimerThread(TVnCustomThreadTimer* Owner, IMainThread& MainThread);
  ~TTimerThread();  // terminates and joins (unless detached)
  TTimerThread(const TTimerThread&) = delete;
  TTimerThread& operator=(const TTimerThread&) = delete;

  TVnCustomThreadTimer* Owner() const { return FOwner; }
  TVnEvent& WakeEvent();
  std::uint32_t Interval() const;
  void SetInterval(std::uint32_t Value);
  TThreadPriority Priority() const;
  void SetPriority(TThreadPriority Value);

  // The worker parks at the start of its next period while suspended.
  void Suspend();
  void Resume();
  bool Suspended() const;
  void Terminate();
  bool Finished() const;
  // Waits until the thread body has returned, at most Milliseconds; returns Finished().
  bool WaitFinished(std::uint32_t Milliseconds);
  // Lets a terminated worker end by itself; it touches only the shared state from now on.
  void Detach();

private:
  struct TShared;
  static void Execute(const std::shared_ptr<TShared>& State, TVnCustomThreadTimer* Owner);

  TVnCustomThreadTimer* FOwner;
  std::shared_ptr<TShared> FState;
  std::thread FThread;
};

class TVnCustomThreadTimer : public TComponent {
public:
  // Disabled, Interval 1000, priority normal. Ticks go to the main-thread hand-over that is
  // installed now.
  TVnCustomThreadTimer();
  // Must run on the main thread. Returns promptly: a tick the worker is handing over is
  // served (and dropped) while waiting, so the wait cannot lock up; no tick runs afterwards.
  // Freeing the timer from inside its own OnTimer is allowed.
  ~TVnCustomThreadTimer() override;

  bool AllowZero() const { return FAllowZero; }
  void SetAllowZero(bool Value) { FAllowZero = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  std::uint32_t Interval() const;
  void SetInterval(std::uint32_t Value);
  const TNotifyEvent& OnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent Value) { FOnTimer = std::move(Value); }
  TThreadPriority ThreadPriority() const;
  void SetThreadPriority(TThreadPriority Value);

protected:
  // Runs on the main thread for every tick the worker hands over.
  virtual void Timer();

private:
  friend class TTimerThread;
  void Tick();

  bool FAllowZero = false;
  bool FEnabled = false;
  bool FDestroying = false;
  bool* FTickDestroyed = nullptr;  // set while a tick runs; tells it the timer is gone
  TNotifyEvent FOnTimer;
  IMainThread* FMainThread;
  std::unique_ptr<TTimerThread> FThread;
};

class TVnThreadTimer : public TVnCustomThreadTimer {};

}  // namespace tessellon
