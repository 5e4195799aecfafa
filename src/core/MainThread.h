#pragma once
// Hand-over of work from background threads to the main (user-interface) thread.
// The shell installs an implementation over its event loop; headless programs and tests
// use TSimpleMainLoop and pump it themselves.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tessellon {

class IMainThread {
public:
  virtual ~IMainThread() = default;

  // From another thread: runs Fn on the main thread and blocks until it has run.
  // On the main thread itself: runs Fn at once. An exception thrown by Fn belongs to the
  // main thread (its loop's default handling); it is not passed back to the caller.
  virtual void Synchronize(const std::function<void()>& Fn) = 0;

  // On the main thread: runs every hand-over that is waiting now, so that code which waits
  // for a worker on the main thread cannot lock up against it. Elsewhere it does nothing.
  // Returns whether anything ran.
  virtual bool CheckSynchronize() = 0;

  virtual bool IsMainThread() const = 0;
};

// The installed instance; a default TSimpleMainLoop (whose main thread is the first thread
// that asks) when none is installed.
IMainThread& MainThread();
// Installs Instance (not owned; it must outlive its use). nullptr restores the default.
// Returns the instance that was installed before (nullptr when it was the default).
IMainThread* SetMainThread(IMainThread* Instance);

// One call waiting for the main thread. The waiting thread holds its own reference, so the loop
// serving it may go away first (it then releases the waiter without running the call).
struct TSyncRequest {
  std::function<void()> Fn;
  // Lets the waiter go (after the call ran, or when it never will).
  void Release();
  // Blocks until Release.
  void Wait();

private:
  std::mutex FMutex;
  std::condition_variable FFinished;
  bool FDone = false;
};

// A main loop that only serves hand-overs, on the thread that created it (or the one
// given to SetMainThreadId).
class TSimpleMainLoop : public IMainThread {
public:
  TSimpleMainLoop();
  // Hand-overs still waiting are released without running.
  ~TSimpleMainLoop() override;
  TSimpleMainLoop(const TSimpleMainLoop&) = delete;
  TSimpleMainLoop& operator=(const TSimpleMainLoop&) = delete;

  void Synchronize(const std::function<void()>& Fn) override;
  // Runs the waiting hand-overs one by one. If one throws, its caller is released and the
  // exception leaves here; the rest stay queued for the next call.
  bool CheckSynchronize() override;
  bool IsMainThread() const override;

  void SetMainThreadId(std::thread::id Id);

  // Serves hand-overs on the calling thread for Duration.
  void ProcessFor(std::chrono::milliseconds Duration);
  // Serves hand-overs until Done() is true or Timeout has passed; returns Done().
  bool ProcessUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout);

  // Hand-overs queued and not yet taken.
  std::size_t PendingCount() const;

private:
  bool RunOne();

  mutable std::mutex FMutex;
  std::condition_variable FArrived;
  std::deque<std::shared_ptr<TSyncRequest>> FQueue;
  std::thread::id FMainId;
};

}  // namespace tessellon
