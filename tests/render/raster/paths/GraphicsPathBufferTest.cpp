// The path buffer's arrays: growth by a quarter over the request, and the
// collector charged with their capacities while they live.

#include "gc/policy/GCPolicyManager.h"
#include "render/raster/paths/GraphicsPathBuffer.h"

#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

TEST(GraphicsPathBuffer, TheCollectorCarriesTheArraysWhileTheyLive)
{
    KKgc::test::TestCollector gc;
    const int64_t before = gc->policy().attachedBytes();
    constexpr int64_t kReserved = 3 * render::GraphicsPathBuffer::kInitialReserve * 4;
    {
        render::GraphicsPathBuffer buffer(gc.get());
        EXPECT_EQ(gc->policy().attachedBytes() - before, kReserved);
        render::PathRange range;
        buffer.appendData(100, range);
        EXPECT_EQ(range.start, 0u);
        EXPECT_EQ(range.end, 100u);
        // Past the reserve: the data array becomes the request plus a quarter.
        buffer.appendData(100, range);
        EXPECT_EQ(range.start, 100u);
        EXPECT_EQ(buffer.data().capacity(), 250u);
        const int64_t grown = kReserved + (250 - 128) * 4;
        EXPECT_EQ(gc->policy().attachedBytes() - before, grown);
        // Reset keeps the capacity and the charge.
        buffer.reset();
        EXPECT_EQ(buffer.data().size(), 0u);
        EXPECT_EQ(gc->policy().attachedBytes() - before, grown);
        {
            buffer.appendCommands(3, range);
            render::GraphicsPathBuffer copy(buffer, gc.get());
            EXPECT_EQ(copy.commands().size(), 3u);
            EXPECT_GT(gc->policy().attachedBytes() - before, grown);
        }
        EXPECT_EQ(gc->policy().attachedBytes() - before, grown);
    }
    EXPECT_EQ(gc->policy().attachedBytes(), before);
    // Without a collector nothing is charged.
    render::GraphicsPathBuffer detached;
    render::PathRange range;
    detached.appendUvt(1000, range);
    EXPECT_EQ(gc->policy().attachedBytes(), before);
}

} // namespace
} // namespace coreplayer
