// The text engine's host services: the engine lock between threads and
// against re-entry, engine result codes as script errors, engine units and
// the placement of tabs.

#include "tests/text/classic/script/TextScriptRun.h"
#include "text/script/host/ResultCodes.h"
#include "text/script/host/TabStopPlacement.h"
#include "text/script/host/TextEngineLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace coreplayer::test {
namespace {

using namespace coreplayer::textengine;

TEST(TextEngineLock, ATryOnlyAcquireWhileHeldReturnsWithoutTheLock)
{
    TextEngineLock lock;
    uint8_t holder = 0;
    lock.acquire(holder, false);
    ASSERT_EQ(holder, 1);
    // From another thread and from the holder itself: neither waits.
    uint8_t other = 7;
    std::thread([&] { lock.acquire(other, true); }).join();
    EXPECT_EQ(other, 0);
    uint8_t again = 7;
    lock.acquire(again, true);
    EXPECT_EQ(again, 0);
    EXPECT_TRUE(lock.busy());
    // Releasing through a holder that has nothing changes nothing.
    lock.release(other);
    EXPECT_TRUE(lock.busy());
    lock.release(holder);
    EXPECT_EQ(holder, 0);
    EXPECT_FALSE(lock.busy());
    lock.acquire(other, true);
    EXPECT_EQ(other, 1);
    lock.release(other);
}

TEST(TextEngineLock, AWaitingThreadGetsTheLockOnRelease)
{
    TextEngineLock lock;
    uint8_t holder = 0;
    lock.acquire(holder, false);
    std::atomic<int> stage {0};
    std::thread waiter([&] {
        uint8_t mine = 0;
        stage = 1;
        lock.acquire(mine, false);
        stage = 2;
        lock.release(mine);
    });
    while (stage.load() == 0)
        std::this_thread::yield();
    // The waiter cannot pass while the lock is held.
    EXPECT_EQ(stage.load(), 1);
    lock.release(holder);
    waiter.join();
    EXPECT_EQ(stage.load(), 2);
    EXPECT_FALSE(lock.busy());
}

TEST(TextEngineLockDeathTest, TheHolderAcquiringAgainStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TextEngineLockHolder held;
            TextEngineLockHolder again;
        },
        "acquired again by the thread that holds it");
}

TEST(TextEngineResultCodes, TheLowByteChoosesTheError)
{
    TextRun run;
    run.bound.enter([&] {
        struct Row {
            uint32_t code;
            int32_t id;   // 0: nothing raised
        };
        const Row rows[] = {
            {0, 0}, {0x200, 0}, {0xff00, 0}, {1, 1000}, {0x101, 1000}, {2, 2161}, {0xff, 2161}, {0x1234, 2161},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.code);
            Thrown thrown = run.bound.raisedBy([&] { raiseResultCodeError(row.code, run.bound.toplevel()); });
            EXPECT_EQ(thrown.raised, row.id != 0);
            EXPECT_EQ(thrown.id, row.id);
        }
    });
}

TEST(TextEngineUnits, PixelsBecomeSaturatedEngineUnits)
{
    struct Row {
        double pixels;
        int32_t units;
    };
    const Row rows[] = {
        {0, 0}, {1, 2048}, {0.5, 1024}, {1.0 / 4096, 1}, {0.99 / 4096, 0}, {-1, -2047},
        {NAN, 0}, {1e300, std::numeric_limits<int32_t>::max()}, {-1e300, std::numeric_limits<int32_t>::min()},
        {INFINITY, std::numeric_limits<int32_t>::max()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(engineUnits(row.pixels), row.units) << row.pixels;
}

// The offset (dx, dy) = (3, 5) from (10, 20), and a wrapping sum.
TEST(TextEngineRotatedOffset, QuarterTurnsTurnTheOffset)
{
    struct Row {
        int32_t x, y, rotation, dx, dy;
        EnginePoint out;
    };
    const Row rows[] = {
        {10, 20, 0, 3, 5, {13, 25}},
        {10, 20, 1, 3, 5, {5, 23}},
        {10, 20, 2, 3, 5, {7, 15}},
        {10, 20, 3, 3, 5, {15, 17}},
        {10, 20, 4, 3, 5, {13, 25}},
        {10, 20, -1, 3, 5, {13, 25}},
        {std::numeric_limits<int32_t>::max(), 0, 0, 1, 0, {std::numeric_limits<int32_t>::min(), 0}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(addRotatedOffset(row.x, row.y, row.rotation, row.dx, row.dy), row.out) << row.rotation;
}

TEST(TabStopPlacement, DefaultStopsEvery48PixelsFromTheLineOrigin)
{
    struct Row {
        double position;   // pixels from the start of the line
        double offset;     // the line's offset in pixels
        double stop;       // pixels from the start of the line
    };
    const Row rows[] = {
        {10, 0, 48}, {0, 0, 48}, {47.9, 0, 48}, {48, 0, 96}, {100, 0, 144}, {10, 20, 28}, {28, 20, 76}, {0, 48, 48},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.position);
        const TabStopAnswer answer = nextTabStop(engineUnits(row.position), row.offset, nullptr, 0);
        EXPECT_EQ(answer.kind, 1);
        EXPECT_EQ(answer.stopIndex, -1);
        EXPECT_EQ(answer.position, engineUnits(row.stop));
    }
}

TEST(TabStopPlacement, TheFirstStopBeyondThePositionWinsWithItsKind)
{
    const TabStopEntry stops[] = {
        {0, 30, true},   // start
        {1, 60, false},  // a null entry: skipped
        {2, 80, true},   // end
        {3, 100, true},  // decimal
        {1, 120, true},  // center
    };
    struct Row {
        double position;
        double offset;
        int32_t index;
        int32_t kind;
        double stop;
    };
    const Row rows[] = {
        {10, 0, 0, 1, 30},
        {30, 0, 2, 4, 80},    // a stop at the position is not taken
        {50, 0, 2, 4, 80},
        {80, 0, 3, 3, 100},
        {100, 0, 4, 2, 120},
        {120, 0, -1, 1, 144},   // past the last stop: the default ones
        {10, 20, 2, 4, 60},     // stops count from the block's origin
        {5, 20, 0, 1, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.position);
        const TabStopAnswer answer = nextTabStop(engineUnits(row.position), row.offset, stops, std::size(stops));
        EXPECT_EQ(answer.stopIndex, row.index);
        EXPECT_EQ(answer.kind, row.kind);
        EXPECT_EQ(answer.position, engineUnits(row.stop));
    }
}

} // namespace
} // namespace coreplayer::test
