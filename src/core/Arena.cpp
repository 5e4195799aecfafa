#include "core/Arena.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tessellon {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kBlockBytes = 4 * kHugePage;
// Bigger buffers go to the heap: they are few, and would leave large holes.
constexpr std::size_t kLargest = std::size_t(1) << 20;
constexpr std::size_t kAlign = 16;
// Emptied blocks kept for the next game; beyond these they go back to the system.
constexpr std::size_t kKeptIdle = 4;

struct TBlock {
  std::uint8_t* Base = nullptr;
  std::size_t Used = 0;
  std::size_t Live = 0;
};

std::mutex gMutex;
// Never destroyed: buffers of objects that die after static destruction still come back here.
std::vector<TBlock>& gBlocks = *new std::vector<TBlock>;
std::size_t gCurrent = 0;
std::atomic<bool> gAny{false};
thread_local int gDepth = 0;

std::uint8_t* MapBlock() {
  // Twice the alignment of a huge page, trimmed to an aligned block.
  const std::size_t span = kBlockBytes + kHugePage;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  auto* start = static_cast<std::uint8_t*>(raw);
  auto* base = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) &
                                               ~(kHugePage - 1));
  if (base > start) munmap(start, static_cast<std::size_t>(base - start));
  std::uint8_t* end = base + kBlockBytes;
  if (end < start + span) munmap(end, static_cast<std::size_t>(start + span - end));
#ifdef MADV_HUGEPAGE
  madvise(base, kBlockBytes, MADV_HUGEPAGE);  // a hint; without huge pages nothing changes
#endif
  return base;
}

bool Fits(const TBlock& B, std::size_t Bytes) { return B.Base && kBlockBytes - B.Used >= Bytes; }

}  // namespace

void* Arena::Allocate(std::size_t Bytes) {
  if (gDepth == 0 || Bytes == 0 || Bytes > kLargest) return nullptr;
  Bytes = (Bytes + kAlign - 1) & ~(kAlign - 1);
  std::lock_guard<std::mutex> lock(gMutex);
  if (gCurrent >= gBlocks.size() || !Fits(gBlocks[gCurrent], Bytes)) {
    std::size_t found = gBlocks.size();
    for (std::size_t i = 0; i < gBlocks.size(); ++i)
      if (gBlocks[i].Live == 0) {
        gBlocks[i].Used = 0;
        found = i;
        break;
      }
    if (found == gBlocks.size()) {
      std::uint8_t* base = MapBlock();
      if (!base) return nullptr;
      gBlocks.push_back({base, 0, 0});
      gAny.store(true, std::memory_order_release);
    }
    gCurrent = found;
  }
  TBlock& b = gBlocks[gCurrent];
  void* p = b.Base + b.Used;
  b.Used += Bytes;
  ++b.Live;
  return p;
}

std::size_t Arena::Reserve(std::size_t Bytes) {
#ifdef MADV_POPULATE_WRITE
  std::vector<std::uint8_t*> fresh;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    // What the arena holds already: idle blocks and the rest of the current one.
    std::size_t room = 0;
    for (std::size_t i = 0; i < gBlocks.size(); ++i) {
      if (gBlocks[i].Live == 0) room += kBlockBytes;
      else if (i == gCurrent) room += kBlockBytes - gBlocks[i].Used;
    }
    while (room < Bytes) {
      std::uint8_t* base = MapBlock();
      if (!base) break;
      // Idle blocks are taken in order, so the new ones are used in the order they are faulted in.
      gBlocks.push_back({base, 0, 0});
      fresh.push_back(base);
      room += kBlockBytes;
    }
    if (!fresh.empty()) gAny.store(true, std::memory_order_release);
  }
  if (fresh.empty()) return 0;
  // Faulting in writes nothing: a block the builder reaches first is filled as it would be anyway,
  // and one given back meanwhile only makes the call fail.
  std::thread([fresh] {
    for (std::uint8_t* base : fresh)
      for (std::size_t at = 0; at < kBlockBytes; at += kHugePage) madvise(base + at, kHugePage, MADV_POPULATE_WRITE);
  }).detach();
  return fresh.size() * kBlockBytes;
#else
  (void)Bytes;
  return 0;
#endif
}

bool Arena::Release(void* P) {
  if (!P || !gAny.load(std::memory_order_acquire)) return false;
  auto* p = static_cast<std::uint8_t*>(P);
  std::lock_guard<std::mutex> lock(gMutex);
  for (std::size_t i = 0; i < gBlocks.size(); ++i) {
    TBlock& b = gBlocks[i];
    if (p < b.Base || p >= b.Base + kBlockBytes) continue;
    if (--b.Live == 0) {
      b.Used = 0;
      std::size_t idle = 0;
      for (const TBlock& other : gBlocks) idle += other.Live == 0 ? 1 : 0;
      if (idle > kKeptIdle && i != gCurrent) {
        munmap(b.Base, kBlockBytes);
        gBlocks.erase(gBlocks.begin() + static_cast<std::ptrdiff_t>(i));
        if (gCurrent > i) --gCurrent;
      }
    }
    return true;
  }
  return false;
}

std::size_t Arena::BlockCount() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gBlocks.size();
}

void Arena::ReleaseIdle() {
  std::lock_guard<std::mutex> lock(gMutex);
  for (std::size_t i = gBlocks.size(); i-- > 0;) {
    if (gBlocks[i].Live != 0) continue;
    munmap(gBlocks[i].Base, kBlockBytes);
    gBlocks.erase(gBlocks.begin() + static_cast<std::ptrdiff_t>(i));
  }
  gCurrent = gBlocks.size();
}

TArenaScope::TArenaScope() { ++gDepth; }
TArenaScope::~TArenaScope() { --gDepth; }

}  // namespace tessellon
