/*
 * Keeps one process-wide IShell pointer that SetShell swaps atomically. Shell() returns it, or a
 * function-local THeadlessShell that only records requests.
 */
#include "core/Shell.h"

#include <atomic>

namespace tessellon {

namespace {
std::atomic<IShell*> gInstalled{nullptr};
}  // namespace

bool THeadlessShell::Open(const std::string& Target, TShowMode Mode) {
  FRequests.push_back({Target, Mode});
  // An empty target is recorded too; only the result refuses it.
  return !Target.empty();
}

IShell& Shell() {
  IShell* installed = gInstalled.load(std::memory_order_acquire);
  if (installed) return *installed;
  static THeadlessShell headless;
  return headless;
}

IShell* SetShell(IShell* Instance) { return gInstalled.exchange(Instance, std::memory_order_acq_rel); }

}  // namespace tessellon
