#pragma once
// Small helpers for the GUI tests: let the event loop run, or wait for a condition with a time-out.
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace tessellon::app::test {

// Processes events (timers, posted and queued calls, repaints) for about Milliseconds.
inline void PumpEvents(int Milliseconds) {
  QElapsedTimer Timer;
  Timer.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
    if (Timer.elapsed() < Milliseconds) QThread::msleep(1);
  } while (Timer.elapsed() < Milliseconds);
}

// Processes events until Condition holds (true) or TimeoutMilliseconds passed (false). The
// condition is checked first, so an already true condition costs no waiting.
inline bool WaitUntil(const std::function<bool()>& Condition, int TimeoutMilliseconds = 5000) {
  QElapsedTimer Timer;
  Timer.start();
  for (;;) {
    if (Condition()) return true;
    if (Timer.elapsed() >= TimeoutMilliseconds) return Condition();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
    QThread::msleep(1);
  }
}

}  // namespace tessellon::app::test
