// The player's bitmap cache under the frame driver on the manual clock: one
// tick per processed frame, the age limit from the root movie's rate, and
// the purge of a memory-pressure request at the next tick.

#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

class SetupBuilder final : public render::BitsBuilder {
public:
    void buildBits(render::SBitmapCore& bitmap) override
    {
        if (bitmap.setup(render::kBitmap32, 8, 8, nullptr, false, false))
            bitmap.cacheItem()->attach();
    }
};

TEST(PlayerBitmapCache, ABitmapNotDrawnForTenSecondsOfFramesIsPurged)
{
    struct Case {
        double rate;
        uint32_t ageLimit;
    };
    for (Case c : { Case { 24, 240 }, Case { 12.5, 125 } }) {
        SCOPED_TRACE(c.rate);
        PlayerFixture fixture;
        TestPlayer* player = fixture.makeStartedPlayer(c.rate);
        render::BitmapCache& cache = player->bitmapCache();
        EXPECT_EQ(cache.ageLimit(), c.ageLimit);
        SetupBuilder builder;
        render::SBitmapCore drawn, idle;
        drawn.setCacheItem(new render::BitmapCharacterItem(&cache, &drawn, &builder));
        idle.setCacheItem(new render::BitmapCharacterItem(&cache, &idle, &builder));
        uint32_t start = cache.useCounter();
        drawn.requireBits();
        idle.requireBits();
        ASSERT_EQ(cache.totalBytes(), 512u);
        for (uint32_t frame = 0; frame < c.ageLimit; ++frame) {
            advanceFrames(fixture, player, 1);
            drawn.cacheItem()->touch();   // drawn every frame
        }
        EXPECT_TRUE(idle.hasBits());
        advanceFrames(fixture, player, 1);
        EXPECT_FALSE(idle.hasBits());
        EXPECT_TRUE(drawn.hasBits());
        EXPECT_EQ(cache.useCounter() - start, c.ageLimit + 1);
        EXPECT_EQ(cache.totalBytes(), 256u);
        delete player;
    }
}

TEST(PlayerBitmapCache, MemoryPressurePurgesEverythingPurgeableAtTheNextTick)
{
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    render::BitmapCache& cache = player->bitmapCache();
    SetupBuilder builder;
    render::SBitmapCore a, b;
    a.setCacheItem(new render::BitmapCharacterItem(&cache, &a, &builder));
    b.setCacheItem(new render::BitmapCharacterItem(&cache, &b, &builder));
    a.requireBits();
    b.requireBits();
    b.lockBits(false);   // locked: kept on a machine with several processors
    player->memoryStatusChange(KKgc::MemoryStatus::Normal, KKgc::MemoryStatus::FreeMemoryRequest);
    EXPECT_TRUE(a.hasBits());   // nothing happens off the frame driver
    advanceFrames(fixture, player, 1);
    EXPECT_FALSE(a.hasBits());
    EXPECT_EQ(b.hasBits(), cache.processorCount() > 1);
    b.unlockBits();
    delete player;
}

} // namespace
} // namespace coreplayer::test
