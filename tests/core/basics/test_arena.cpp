// The arena of a game's piece buffers: inside a scope small buffers come from it, outside and
// large ones from the heap; a block whose buffers are all freed is reused.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/Arena.h"
#include "core/Bitmap32.h"

namespace tessellon {
namespace {

using TArenaBytes = std::vector<std::uint8_t, TArenaAllocator<std::uint8_t>>;

TEST(Arena, ScopesDecideWhereBuffersLiveAndEachGoesBackWhereItCameFrom) {
  Arena::ReleaseIdle();
  EXPECT_EQ(Arena::Allocate(64), nullptr) << "no scope";
  TArenaBytes outside(100, 7);
  void* first = nullptr;
  {
    TArenaScope scope;
    {
      TArenaScope nested;
    }
    TArenaBytes inside(100, 1);
    first = inside.data();
    Bitmap32 image(10, 10);
    EXPECT_EQ(Arena::Allocate(std::size_t(2) << 20), nullptr) << "large buffers stay on the heap";
    EXPECT_GE(Arena::BlockCount(), 1u);
    EXPECT_NE(image.Bits(), nullptr);
  }
  EXPECT_FALSE(Arena::Release(outside.data()));
  EXPECT_EQ(outside, std::vector<std::uint8_t>(100, 7));
  // The block was emptied: the next game's first buffer starts where the last one's did.
  TArenaScope scope;
  TArenaBytes again(100, 2);
  EXPECT_EQ(static_cast<void*>(again.data()), first);
  EXPECT_EQ(again, std::vector<std::uint8_t>(100, 2));
}

}  // namespace
}  // namespace tessellon
