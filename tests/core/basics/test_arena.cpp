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

TEST(Arena, RoomMadeUpFrontIsUsedAndKeptLikeAnyBlock) {
  Arena::ReleaseIdle();
  const std::size_t before = Arena::BlockCount();
  const std::size_t added = Arena::Reserve(std::size_t(20) << 20);
  // Whole blocks, enough for the bytes asked for (none on a system that cannot fault ahead).
  if (added == 0) GTEST_SKIP() << "no faulting in ahead here";
  EXPECT_GE(added, std::size_t(20) << 20);
  const std::size_t blocks = Arena::BlockCount();
  EXPECT_GT(blocks, before);
  // The arena has the room now: asking again adds nothing.
  EXPECT_EQ(Arena::Reserve(std::size_t(8) << 20), 0u);
  {
    TArenaScope scope;
    std::vector<TArenaBytes> buffers;
    for (int i = 0; i < 200; ++i) buffers.emplace_back(64 << 10, static_cast<std::uint8_t>(i));
    // The buffers went to the blocks made up front, with their bytes as written.
    EXPECT_EQ(Arena::BlockCount(), blocks);
    for (int i = 0; i < 200; i += 37) EXPECT_EQ(buffers[i][(64 << 10) - 1], static_cast<std::uint8_t>(i));
  }
  Arena::ReleaseIdle();
  EXPECT_EQ(Arena::BlockCount(), before);
}

}  // namespace
}  // namespace tessellon
