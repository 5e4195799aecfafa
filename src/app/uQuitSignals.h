#pragma once
// SIGTERM and SIGHUP (a logout, a system shutdown, `kill`) end the program through its normal end
// instead of killing it on the spot, so the game in progress is saved first. The handler only
// writes the signal's number into a pipe; the main thread reads it through a socket notifier and
// does the work there, where saving and quitting are safe.
#include <functional>

#include <QObject>

class QSocketNotifier;

namespace tessellon::app {

class TQuitSignals : public QObject {
  Q_OBJECT
public:
  // OnSignal runs on the main thread with the signal's number, once per signal received. One
  // instance at a time; it restores the former handlers when it goes.
  explicit TQuitSignals(std::function<void(int Signal)> OnSignal, QObject* Parent = nullptr);
  ~TQuitSignals() override;
  // The pipe or the handlers could not be set up (the signals then keep their default action).
  bool Failed() const { return FNotifier == nullptr; }

private:
  void Drain();
  std::function<void(int)> FOnSignal;
  QSocketNotifier* FNotifier = nullptr;
};

}  // namespace tessellon::app
