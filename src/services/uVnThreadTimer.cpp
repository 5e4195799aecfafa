#include "services/uVnThreadTimer.h"

#include <chrono>

namespace tessellon {

// ---- TVnEvent ----

void TVnEvent::SetEvent() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FSignalled = true;
  }
  FCond.notify_one();
}

void TVnEvent::ResetEvent() {
  std::lock_guard<std::mutex> lock(FMutex);
  FSignalled = false;
}

bool TVnEvent::WaitFor(std::uint32_t Milliseconds) {
  std::unique_lock<std::mutex> lock(FMutex);
  const bool signalled =
      FCond.wait_for(lock, std::chrono::milliseconds(Milliseconds), [&] { return FSignalled; });
  FSignalled = false;
  return signalled;
}

// ---- TTimerThread ----

struct TTimerThread::TShared {
  IMainThread* MainThread;
  TVnEvent WakeEvent;
  std::mutex Mutex;
  std::condition_variable StateChanged;
  std::uint32_t Interval = 1000;
  TThreadPriority Priority = TThreadPriority::tpNormal;
  bool Suspended = true;
  bool Terminated = false;
  bool Finished = false;
};

TTimerThread::TTimerThread(TVnCustomThreadTimer* Owner, IMainThread& MainThread)
    : FOwner(Owner), FState(std::make_shared<TShared>()) {
  FState->MainThread = &MainThread;
  // The thread starts with the first Resume: most timers of a game (one per sound, ...) wait
  // disabled for a long time or for ever, and a thread each would only cost memory and start-up.
}

TTimerThread::~TTimerThread() {
  Terminate();
  if (FThread.joinable()) FThread.join();
}

TVnEvent& TTimerThread::WakeEvent() { return FState->WakeEvent; }

std::uint32_t TTimerThread::Interval() const {
  std::lock_guard<std::mutex> lock(FState->Mutex);
  return FState->Interval;
}

void TTimerThread::SetInterval(std::uint32_t Value) {
  std::lock_guard<std::mutex> lock(FState->Mutex);
  FState->Interval = Value;
}

TThreadPriority TTimerThread::Priority() const {
  std::lock_guard<std::mutex> lock(FState->Mutex);
  return FState->Priority;
}

// Only stored: ordinary Linux threads share one static priority, and an unprivileged
// process may lower a thread's niceness but never raise it back, so mapping the levels
// would leave the timer slower for good after one change. The worker only waits anyway.
void TTimerThread::SetPriority(TThreadPriority Value) {
  std::lock_guard<std::mutex> lock(FState->Mutex);
  FState->Priority = Value;
}

void TTimerThread::Suspend() {
  std::lock_guard<std::mutex> lock(FState->Mutex);
  FState->Suspended = true;
}

void TTimerThread::Resume() {
  {
    std::lock_guard<std::mutex> lock(FState->Mutex);
    if (FState->Terminated) return;
    FState->Suspended = false;
  }
  if (!FThread.joinable()) FThread = std::thread(&TTimerThread::Execute, FState, FOwner);
  FState->StateChanged.notify_all();
}

bool TTimerThread::Suspended() const {
  std::lock_guard<std::mutex> lock(FState->Mutex);
  return FState->Suspended;
}

void TTimerThread::Terminate() {
  {
    std::lock_guard<std::mutex> lock(FState->Mutex);
    FState->Terminated = true;
    if (!FThread.joinable()) FState->Finished = true;  // never started
  }
  FState->StateChanged.notify_all();
  FState->WakeEvent.SetEvent();
}

bool TTimerThread::Finished() const {
  std::lock_guard<std::mutex> lock(FState->Mutex);
  return FState->Finished;
}

bool TTimerThread::WaitFinished(std::uint32_t Milliseconds) {
  std::unique_lock<std::mutex> lock(FState->Mutex);
  return FState->StateChanged.wait_for(lock, std::chrono::milliseconds(Milliseconds),
                                       [&] { return FState->Finished; });
}

void TTimerThread::Detach() {
  Terminate();
  if (FThread.joinable()) FThread.detach();
}

void TTimerThread::Execute(const std::shared_ptr<TShared>& State, TVnCustomThreadTimer* Owner) {
  TShared& s = *State;
  for (;;) {
    std::uint32_t interval;
    {
      std::unique_lock<std::mutex> lock(s.Mutex);
      s.StateChanged.wait(lock, [&] { return s.Terminated || !s.Suspended; });
      if (s.Terminated) break;
      interval = s.Interval;
    }
    // A signalled event starts a fresh period without a tick.
    if (s.WakeEvent.WaitFor(interval)) continue;
    {
      std::lock_guard<std::mutex> lock(s.Mutex);
      if (s.Terminated) break;
      if (s.Suspended) continue;
    }
    // Blocks until the main thread has taken the tick, so ticks never overlap or queue up.
    // The owner is alive until this returns: its destructor serves or outwaits the call.
    s.MainThread->Synchronize([Owner] { Owner->Tick(); });
  }
  {
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.Finished = true;
  }
  s.StateChanged.notify_all();
}

// ---- TVnCustomThreadTimer ----

TVnCustomThreadTimer::TVnCustomThreadTimer()
    : FMainThread(&MainThread()), FThread(std::make_unique<TTimerThread>(this, *FMainThread)) {}

TVnCustomThreadTimer::~TVnCustomThreadTimer() {
  FDestroying = true;
  if (FTickDestroyed) {
    // Freed from inside its own tick: the worker is blocked on this very call and can only
    // go on once we have returned, so it ends by itself.
    *FTickDestroyed = true;
    FThread->Detach();
    return;
  }
  FThread->Terminate();
  FThread->Resume();
  // The worker may be blocked handing a tick over to this very thread: serve it (Tick drops
  // it) while waiting.
  while (!FThread->WaitFinished(2)) FMainThread->CheckSynchronize();
  FThread.reset();
}

void TVnCustomThreadTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (!FEnabled) {
    FThread->Suspend();
  } else if (FThread->Interval() != 0 || FAllowZero) {
    FThread->WakeEvent().SetEvent();
    FThread->Resume();
  }
}

std::uint32_t TVnCustomThreadTimer::Interval() const { return FThread->Interval(); }

void TVnCustomThreadTimer::SetInterval(std::uint32_t Value) {
  if (Value == FThread->Interval()) return;
  const bool wasEnabled = FEnabled;
  SetEnabled(false);
  FThread->SetInterval(Value);
  SetEnabled(wasEnabled);
}

TThreadPriority TVnCustomThreadTimer::ThreadPriority() const { return FThread->Priority(); }

void TVnCustomThreadTimer::SetThreadPriority(TThreadPriority Value) { FThread->SetPriority(Value); }

void TVnCustomThreadTimer::Timer() {
  if (!FEnabled || !FOnTimer) return;
  // A copy: the handler may free the timer, and with it FOnTimer.
  TNotifyEvent handler = FOnTimer;
  handler(this);
}

void TVnCustomThreadTimer::Tick() {
  if (FDestroying) return;
  bool destroyed = false;
  bool* outer = FTickDestroyed;
  FTickDestroyed = &destroyed;
  try {
    Timer();
  } catch (...) {
    if (!destroyed) FTickDestroyed = outer;
    throw;
  }
  if (!destroyed) FTickDestroyed = outer;
}

}  // namespace tessellon
