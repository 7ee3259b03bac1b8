// A memory-pressure request frees the large byte-queue blocks the process
// keeps for its next downloads, at the next tick as the bitmap cache's purge.

#include "net/bytestreams/ByteChunkStream.h"
#include "net/bytestreams/LargeBlockPool.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace coreplayer::test {
namespace {

TEST(PlayerMemoryPressure, FreesTheKeptByteQueueBlocksAtTheNextTick)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    qnet::LargeBlockPool::drain();
    {
        qnet::ByteChunkStream queue;
        const std::vector<uint8_t> block(1 << 20, 7);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(queue.write(block.data(), uint32_t(block.size())));
    }
    const size_t kept = qnet::LargeBlockPool::pooledBytes();
    ASSERT_GT(kept, size_t(1) << 20);
    player->memoryStatusChange(KKgc::MemoryStatus::Normal, KKgc::MemoryStatus::FreeMemoryRequest);
    EXPECT_EQ(qnet::LargeBlockPool::pooledBytes(), kept) << "nothing happens off the frame driver";
    advanceFrames(fixture, player, 1);
    EXPECT_EQ(qnet::LargeBlockPool::pooledBytes(), 0u);
    delete player;
}

} // namespace
} // namespace coreplayer::test
