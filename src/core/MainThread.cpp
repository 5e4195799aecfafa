/*
 * Hands work from background threads to the main thread. MainThread() returns the installed
 * IMainThread, or else a TSimpleMainLoop built on first use. In that loop, Synchronize from
 * another thread queues a shared TSyncRequest, wakes the loop through FArrived and blocks until
 * RunOne has run the call and released it. The main thread drains the queue with CheckSynchronize
 * or ProcessUntil. FMutex guards both the queue and the main-thread id.
 */
#include "core/MainThread.h"

#include <algorithm>
#include <atomic>

namespace tessellon {

namespace {

std::atomic<IMainThread*> gInstalled{nullptr};

// Built on the first call, so its main thread is whichever thread first asks while nothing is
// installed.
TSimpleMainLoop& DefaultLoop() {
  static TSimpleMainLoop loop;
  return loop;
}

}  // namespace

IMainThread& MainThread() {
  IMainThread* installed = gInstalled.load(std::memory_order_acquire);
  if (installed) return *installed;
  return DefaultLoop();
}

IMainThread* SetMainThread(IMainThread* Instance) {
  // The acquire load in MainThread pairs with this exchange, so a reader sees the installed object
  // fully set up.
  return gInstalled.exchange(Instance, std::memory_order_acq_rel);
}

void TSyncRequest::Release() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FDone = true;
  }
  FFinished.notify_all();
}

void TSyncRequest::Wait() {
  std::unique_lock<std::mutex> lock(FMutex);
  FFinished.wait(lock, [&] { return FDone; });
}

TSimpleMainLoop::TSimpleMainLoop() : FMainId(std::this_thread::get_id()) {}

TSimpleMainLoop::~TSimpleMainLoop() {
  // Requests are taken out under the lock and released outside it; each waiter's own reference
  // keeps its request alive.
  std::deque<std::shared_ptr<TSyncRequest>> left;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    left.swap(FQueue);
  }
  for (auto& request : left) request->Release();
}

void TSimpleMainLoop::SetMainThreadId(std::thread::id Id) {
  std::lock_guard<std::mutex> lock(FMutex);
  FMainId = Id;
}

bool TSimpleMainLoop::IsMainThread() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return std::this_thread::get_id() == FMainId;
}

void TSimpleMainLoop::Synchronize(const std::function<void()>& Fn) {
  if (IsMainThread()) {
    Fn();
    return;
  }
  // Shared, so the request outlives the queue entry and a destroyed loop while this thread still
  // waits on it.
  auto request = std::make_shared<TSyncRequest>();
  request->Fn = Fn;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FQueue.push_back(request);
  }
  FArrived.notify_all();
  request->Wait();
}

// Fn runs outside FMutex, so other threads can keep queuing while it runs.
bool TSimpleMainLoop::RunOne() {
  std::shared_ptr<TSyncRequest> request;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FQueue.empty()) return false;
    request = std::move(FQueue.front());
    FQueue.pop_front();
  }
  // The caller is released however Fn ends.
  struct TReleaser {
    TSyncRequest& R;
    // Runs even when Fn throws, so the blocked caller is never left waiting.
    ~TReleaser() { R.Release(); }
  } releaser{*request};
  request->Fn();
  return true;
}

bool TSimpleMainLoop::CheckSynchronize() {
  if (!IsMainThread()) return false;
  // Only what is waiting now; a call queued while these run waits for the next round.
  std::size_t count;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    count = FQueue.size();
  }
  bool ran = false;
  for (std::size_t i = 0; i < count; ++i) {
    // Stops early if the queue is already shorter than counted.
    if (!RunOne()) break;
    ran = true;
  }
  return ran;
}

void TSimpleMainLoop::ProcessFor(std::chrono::milliseconds Duration) {
  ProcessUntil([] { return false; }, Duration);
}

// With a zero Timeout this still drains the queue once and checks Done once before giving up.
bool TSimpleMainLoop::ProcessUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    CheckSynchronize();
    if (Done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Short slices, so that a condition set by another thread is seen soon.
    const auto until = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
    std::unique_lock<std::mutex> lock(FMutex);
    // Wakes as soon as a request is queued, or after at most 5 ms.
    FArrived.wait_until(lock, until, [&] { return !FQueue.empty(); });
  }
}

std::size_t TSimpleMainLoop::PendingCount() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FQueue.size();
}

}  // namespace tessellon
