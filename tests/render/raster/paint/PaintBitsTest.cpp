// Painting in bands: the same picture with the workers off, with one worker
// and with seven (the 16-bit dither included), small paints on the calling
// thread, the band arithmetic, and the flush.

#include "platform/threads/BackgroundThreadManager.h"
#include "platform/threads/PlatformSleep.h"
#include "platform/threads/ProcessorCount.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/paint/BandSize.h"
#include "tests/render/raster/context/RasterTestSupport.h"
#include "tools/rasterscene/RandomScene.h"
#include "tools/rasterscene/ScenePainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace rasterscene {

namespace {

// The suite plays an idle device of at least eight processors, so that
// pools of seven band workers exist and take part whatever the machine and
// its load (stated before any raster table is built).
const bool kEightProcessors = [] {
    platform::PlatformSetProcessorCount(std::max(platform::PlatformGetProcessorCount(), 8));
    platform::PlatformSetIdleProcessorCount(platform::PlatformGetProcessorCount());
    return true;
}();

} // namespace

} // namespace rasterscene

namespace render {
void rasterBandJob(void* data);
} // namespace render

namespace rasterscene {

TEST(PaintBits, WorkersOffOneAndSevenGiveTheSameBytes)
{
    ASSERT_TRUE(kEightProcessors);
    struct Config {
        int32_t antialias;
        int32_t format;
    };
    for (Config config : { Config { 4, 0 }, Config { 16, 2 }, Config { 1, 1 }, Config { 2, 2 } }) {
        Scene scene = randomScene(1024, 768, 200, 38, config.antialias, config.format);
        PaintResult alone = paintScene(scene, nullptr);
        EXPECT_EQ(alone.workersUsed, 0);
        // Not a blank picture: the check could fail.
        std::set<uint32_t> colours;
        for (int32_t y = 0; y < 768; y += 7)
            for (int32_t x = 0; x < 1024; x += 7)
                colours.insert(alone.pixel(x, y));
        EXPECT_GT(colours.size(), 500u);
        for (int32_t workers : { 1, 7 }) {
            auto pool = makeWorkerPool(workers);
            PaintResult banded = paintScene(scene, pool.get());
            EXPECT_EQ(banded.workersUsed, workers) << config.antialias;
            EXPECT_TRUE(banded.pixels == alone.pixels)
                << "size " << config.antialias << " format " << config.format << " with " << workers << " workers";
        }
    }
}

TEST(PaintBits, APaintIsCutOnlyIntoBandsWorthAHandOff)
{
    // Bands of at least 32768 pixels and 8 sub-sample rows, at most one per processor.
    struct Case {
        int64_t pixels;
        int32_t rows, size, parts, bands;
    };
    for (Case c : { Case { 5050, 200, 4, 8, 1 }, Case { 65535, 400, 4, 8, 1 }, Case { 65536, 400, 4, 8, 2 },
             Case { 1 << 20, 4000, 4, 8, 8 }, Case { 1 << 20, 3 * 8 * 4, 4, 8, 3 }, Case { 1 << 20, 4000, 1, 4, 4 },
             Case { 0, 0, 4, 8, 1 } })
        EXPECT_EQ(render::RasterContext::bandCount(c.pixels, c.rows, c.size, c.parts), c.bands)
            << c.pixels << " pixels over " << c.rows << " rows";
    auto pool = makeWorkerPool(7);
    // 180 x 180 = 32400 pixels: one band, this thread's; 1024 x 768 takes every worker.
    Scene small = randomScene(180, 180, 10, 1, 4, 2);
    EXPECT_EQ(paintScene(small, pool.get()).workersUsed, 0);
    Scene larger = randomScene(1024, 768, 10, 1, 4, 2);
    EXPECT_EQ(paintScene(larger, pool.get()).workersUsed, 7);
}

// A busy machine: no bands while no processor is idle, every worker once
// one is, and the picture is the same.
TEST(PaintBits, ABusyMachinePaintsAlone)
{
    ASSERT_TRUE(kEightProcessors);
    Scene scene = randomScene(1024, 768, 60, 9, 4, 2);
    const PaintResult alone = paintScene(scene, nullptr);
    struct Case {
        int32_t idle, workers;
    };
    for (Case c : { Case { 0, 0 }, Case { 1, 7 }, Case { 3, 7 }, Case { 100, 7 } }) {
        platform::PlatformSetIdleProcessorCount(c.idle);
        // A pool of its own: no worker is still returning from the last paint.
        auto pool = makeWorkerPool(7);
        const PaintResult banded = paintScene(scene, pool.get());
        EXPECT_EQ(banded.workersUsed, c.workers) << c.idle << " idle";
        EXPECT_TRUE(banded.pixels == alone.pixels) << c.idle << " idle";
    }
    platform::PlatformSetIdleProcessorCount(platform::PlatformGetProcessorCount());
}

// The process's count of split paints (what the session benchmark reports):
// one for each paint workers took part in, none for a paint made alone.
TEST(PaintBits, EachPaintWorkersTookPartInCountsOnce)
{
    ASSERT_TRUE(kEightProcessors);
    Scene scene = randomScene(1024, 768, 60, 9, 4, 2);
    struct Case {
        int32_t idle;
        bool pool;
        int64_t counted;
    };
    for (Case c : { Case { 100, false, 0 }, Case { 0, true, 0 }, Case { 100, true, 1 }, Case { 1, true, 1 } }) {
        platform::PlatformSetIdleProcessorCount(c.idle);
        auto pool = makeWorkerPool(7);
        const int64_t before = render::splitPaintCount();
        const PaintResult painted = paintScene(scene, c.pool ? pool.get() : nullptr);
        EXPECT_EQ(render::splitPaintCount() - before, c.counted) << c.idle << " idle, pool " << c.pool;
        EXPECT_EQ(painted.workersUsed > 0, c.counted > 0) << c.idle << " idle, pool " << c.pool;
    }
    platform::PlatformSetIdleProcessorCount(platform::PlatformGetProcessorCount());
}

TEST(PaintBits, BandsAreEqualAndTheCallingThreadTakesTheRemainder)
{
    // 4 workers over 103 rows at size 1: 20 rows each, the last 23 here.
    EXPECT_EQ(render::RasterContext::bandRows(103, 1, 4), 20);
    EXPECT_EQ(103 - 4 * render::RasterContext::bandRows(103, 1, 4), 23);
    EXPECT_EQ(render::RasterContext::bandRows(103 * 4, 4, 4), 20);
    // A two-processor device: one worker and this thread.
    base::SpinLock lock;
    platform::BackgroundThreadManager twoProcessors(lock, 2);
    Scene scene = randomScene(400, 200, 20, 5, 4, 2);
    PaintResult banded = paintScene(scene, &twoProcessors);
    EXPECT_EQ(banded.workersUsed, 1);
    EXPECT_TRUE(banded.pixels == paintScene(scene, nullptr).pixels);
}

namespace {

// Band jobs held before they start until the gate opens (at most a minute),
// each job's context noted as it comes: the painting thread takes every
// held worker's band.
std::atomic<bool> g_gateOpen { false };
std::atomic<bool> g_gateTimedOut { false };
std::mutex g_heldLock;
std::vector<void*> g_held;

void heldBandJob(void* data)
{
    {
        std::lock_guard<std::mutex> hold(g_heldLock);
        g_held.push_back(data);
    }
    for (int i = 0; i < 60000 && !g_gateOpen.load(); ++i)
        platform::PlatformSleep(1);
    if (!g_gateOpen.load())
        g_gateTimedOut.store(true);
    render::rasterBandJob(data);
}

size_t heldCount()
{
    std::lock_guard<std::mutex> hold(g_heldLock);
    return g_held.size();
}

} // namespace

// A paint waits only for the workers painting its bands: with every worker
// held before it starts, two paints in one context take all the bands
// themselves and return; the second leaves the first's worker contexts to
// the jobs that still hold them and hands its bands to other slots; the
// context is gone before the held jobs return (they delete what they hold),
// and the workers come back to the pool after.
TEST(PaintBits, APaintWaitsOnlyForTheWorkersPaintingItsBands)
{
    ASSERT_TRUE(kEightProcessors);
    // 1024 x 160: five bands, four of them for workers.
    Scene scene = randomScene(1024, 160, 60, 12, 4, 2);
    const PaintResult alone = paintScene(scene, nullptr, 2);
    auto pool = makeWorkerPool(platform::BackgroundThreadManager::kMaxWorkers - 1);
    const int32_t free = pool->acquireThreads(16, nullptr, false);
    g_gateOpen.store(false);
    g_held.clear();
    platform::setBackgroundJobBody(platform::BackgroundJobType::RasterBand, heldBandJob);
    const PaintResult held = paintScene(scene, pool.get(), 2);
    EXPECT_FALSE(g_gateTimedOut.load()) << "a paint waited for a held worker";
    EXPECT_EQ(held.workersUsed, 4);
    EXPECT_TRUE(held.pixels == alone.pixels);
    for (int i = 0; i < 10000 && heldCount() < 8; ++i)
        platform::PlatformSleep(1);
    {
        std::lock_guard<std::mutex> hold(g_heldLock);
        ASSERT_EQ(g_held.size(), 8u);
        EXPECT_EQ(std::set<void*>(g_held.begin(), g_held.end()).size(), 8u) << "a held worker's context was handed out again";
    }
    g_gateOpen.store(true);
    int32_t back = 0;
    for (int i = 0; i < 10000 && (back = pool->acquireThreads(16, nullptr, false)) < free; ++i)
        platform::PlatformSleep(1);
    EXPECT_EQ(back, free);
    platform::setBackgroundJobBody(platform::BackgroundJobType::RasterBand, render::rasterBandJob);
    const PaintResult after = paintScene(scene, pool.get(), 2);
    EXPECT_EQ(after.workersUsed, 4);
    EXPECT_TRUE(after.pixels == alone.pixels);
}

} // namespace rasterscene

namespace coreplayer::testing {

TEST(PaintBits, FlushClearsOnceEvenWithoutPendingEdges)
{
    Target t(8, 8, render::kStoreArgb, 2);
    std::memset(t.store.getPixels(), 0x5a, size_t(t.store.getRowBytes()) * 8);
    t.context.schedule().clearOnce = true;
    t.context.flush();
    EXPECT_EQ(t.context.schedule().clearCount, 1);
    EXPECT_EQ(t.store.getPixels()[0], 0);
    std::memset(t.store.getPixels(), 0x5a, size_t(t.store.getRowBytes()) * 8);
    t.context.flush();
    EXPECT_EQ(t.context.schedule().clearCount, 1);
    EXPECT_EQ(t.store.getPixels()[0], 0x5a);
    EXPECT_FALSE(t.context.settings().blendWithTarget);
}

} // namespace coreplayer::testing
