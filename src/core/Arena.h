#pragma once
// Storage for the thousands of small buffers of a game's pieces (piece images, packed sprites,
// shadows). While a TArenaScope lives on a thread, those buffers are cut from a few large blocks
// that sit on huge pages: first touching them costs a few page faults instead of one per 4 kB,
// which in a fresh process on a virtual machine was most of the time of cutting a puzzle. A block
// is reused once everything cut from it is freed (the pieces of the next game), and memory freed
// while its block still holds live buffers comes back only then, so scopes cover building only.
#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace tessellon {

namespace Arena {
// Bytes from the arena when a scope is active on this thread and Bytes is small enough;
// nullptr otherwise (the caller uses the heap).
void* Allocate(std::size_t Bytes);
// Gives P back when it is arena memory; false when it is not (the caller frees it).
bool Release(void* P);
// Blocks held (in use or kept for reuse), for tests and benchmarks.
std::size_t BlockCount();
// Gives the blocks kept for reuse back to the system (a benchmark's cold start).
void ReleaseIdle();
// Makes room for about Bytes more of the current game up front and has a thread of its own fault
// the new blocks' pages in, in the order they will be used, while the caller fills those before
// them: in a fresh process the kernel clearing pages is most of building a big game, and this runs
// it beside the building. The blocks are then kept like any other. Returns the bytes of the blocks
// added (0 when the arena had room, or the system cannot fault a range in ahead).
std::size_t Reserve(std::size_t Bytes);
}  // namespace Arena

// Small buffers made on this thread come from the arena while the object lives. Nests.
class TArenaScope {
public:
  TArenaScope();
  ~TArenaScope();
  TArenaScope(const TArenaScope&) = delete;
  TArenaScope& operator=(const TArenaScope&) = delete;
};

// An allocator for containers that may live in the arena: the arena inside a scope, the heap
// outside, and either is given back where it came from.
template <class T>
struct TArenaAllocator {
  using value_type = T;
  TArenaAllocator() = default;
  template <class U>
  TArenaAllocator(const TArenaAllocator<U>&) {}
  T* allocate(std::size_t N) {
    if (void* p = Arena::Allocate(N * sizeof(T))) return static_cast<T*>(p);
    return static_cast<T*>(::operator new(N * sizeof(T)));
  }
  void deallocate(T* P, std::size_t) {
    if (!Arena::Release(P)) ::operator delete(P);
  }
  friend bool operator==(const TArenaAllocator&, const TArenaAllocator&) { return true; }
};

// Arena vectors compare with plain ones by their elements.
template <class T, class A>
  requires(!std::is_same_v<A, TArenaAllocator<T>>)
bool operator==(const std::vector<T, TArenaAllocator<T>>& X, const std::vector<T, A>& Y) {
  return std::equal(X.begin(), X.end(), Y.begin(), Y.end());
}

}  // namespace tessellon
