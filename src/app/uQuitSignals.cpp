#include "app/uQuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <QSocketNotifier>

namespace tessellon::app {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};
// The write end for the handler; -1 while no instance is alive.
volatile sig_atomic_t gWriteEnd = -1;
int gReadEnd = -1;
struct sigaction gFormer[2];

extern "C" void OnQuitSignal(int Signal) {
  // Only async-signal-safe calls here: one byte into a non-blocking pipe (a full pipe already
  // carries a wake-up, so a lost byte loses nothing).
  const int saved = errno;
  const int fd = gWriteEnd;
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(Signal);
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

TQuitSignals::TQuitSignals(std::function<void(int)> OnSignal, QObject* Parent)
    : QObject(Parent), FOnSignal(std::move(OnSignal)) {
  int fds[2];
  if (gReadEnd >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  gReadEnd = fds[0];
  gWriteEnd = fds[1];
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &gFormer[i]);
  FNotifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] { Drain(); });
}

TQuitSignals::~TQuitSignals() {
  if (!FNotifier) return;
  for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &gFormer[i], nullptr);
  const int writeEnd = gWriteEnd;
  gWriteEnd = -1;
  ::close(writeEnd);
  ::close(gReadEnd);
  gReadEnd = -1;
}

void TQuitSignals::Drain() {
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = ::read(gReadEnd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i)
      if (FOnSignal) FOnSignal(bytes[i]);
  }
}

}  // namespace tessellon::app
