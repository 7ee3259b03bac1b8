// The stores of a cached surface: allocation through a headless view,
// failure by fault injection, reallocation rules and cache accounting.
#include "player/display/cachedsurface/CachedSurfaceStores.h"

#include "base/FaultInjection.h"
#include "render/bitmaps/core/BitmapCache.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace coreplayer;

namespace {

// The headless view, recording the flag words it was given.
class RecordingView final : public BitmapSurfaceSource {
public:
    explicit RecordingView(base::SpinLock& lock) : m_cpu(lock) { }
    // Records the request before forwarding it, so a request that yields no store is counted too.
    // The tests use the count to tell a kept store from a newly made one.
    std::unique_ptr<render::LockablePixelStore> createBitmapSurface(int32_t w, int32_t h, int32_t format,
                                                            int32_t flags) override
    {
        requests.push_back({ w, h, format, flags });
        return m_cpu.createBitmapSurface(w, h, format, flags);
    }
    struct Request {
        int32_t w, h, format, flags;
    };
    std::vector<Request> requests;

private:
    CpuSurfaceView m_cpu;
};

// The order of declaration matters: the view is built on the lock, and the cache reference is
// bound through its owner, so lock and owner must come first.
struct StoresFixture : ::testing::Test {
    base::SpinLock lock;
    RecordingView view { lock };
    // Held by pointer: its destructor may throw, the fixture's may not.
    std::unique_ptr<render::BitmapCache> cacheOwner = std::make_unique<render::BitmapCache>(1);
    render::BitmapCache& cache = *cacheOwner;
    // The creation flags used by most tests here. They lead to the words 0x4101 for the main store
    // and 0x2101 for the filter store, which the first test checks.
    const CachedSurfaceStores::CreationFlags software = CachedSurfaceStores::creationFlags(false, false, false, false, true);
    // Fault injection is static state. Resetting it here, even after a fatal check has ended a
    // test early, keeps an unused failure from reaching the next test.
    void TearDown() override { base::FaultInjection::reset(); }
};

using CachedSurfaceStoresTest = StoresFixture;

} // namespace

TEST_F(CachedSurfaceStoresTest, StoresAreAccountedInTheirCategoriesWithTheFlagWordsPassedOn)
{
    CachedSurfaceStores s(&cache, 6, false);
    s.params.reasons = CachedSurfaceParams::kFilters;
    // The first pair is the size of the main store, the second that of the filter store. At 4
    // bytes a pixel they account for 100 × 50 × 4 = 20000 and 120 × 70 × 4 = 33600 bytes.
    s.layout(100, 50, 120, 70);
    ASSERT_TRUE(s.active());
    ASSERT_TRUE(s.allocateStores(&view, render::kStoreArgb, false, true, true, software));
    ASSERT_NE(s.mainStore(), nullptr);
    ASSERT_NE(s.filterStore(), nullptr);
    EXPECT_EQ(cache.bytesOf(render::kCacheCachedSurface), 100u * 50 * 4);
    EXPECT_EQ(cache.bytesOf(render::kCacheFilterSurface), 120u * 70 * 4);
    EXPECT_EQ(cache.countOf(render::kCacheCachedSurface), 1u);
    ASSERT_EQ(view.requests.size(), 2u);
    // The main store is requested first and the filter store second, so the index tells which flag
    // word is which.
    EXPECT_EQ(view.requests[0].flags, 0x4101);
    EXPECT_EQ(view.requests[1].flags, 0x2101);
    EXPECT_EQ(view.requests[0].format, render::kStoreArgb);
    // A new filter store holds no filtered result yet, so the filters have to run again.
    EXPECT_TRUE(s.flags() & CachedSurfaceStores::kRerunFilters);

    // A full release also forgets the layout: the width falls back to -1 and the surface is
    // inactive until it is laid out again.
    s.releaseStores(true);
    EXPECT_EQ(cache.totalBytes(), 0u);
    EXPECT_FALSE(s.active());
    EXPECT_EQ(s.width(), -1);
}

TEST_F(CachedSurfaceStoresTest, FailedStoreMakesTheSurfaceInactiveUntilTheNextLayout)
{
    CachedSurfaceStores s(&cache, 6, false);
    s.params.reasons = CachedSurfaceParams::kCacheAsBitmap;
    s.layout(64, 64, 64, 64);
    // Arms a single failure. It is used up by the next allocation, so the later one succeeds
    // without a reset.
    base::FaultInjection::failPixelStores(1);
    EXPECT_FALSE(s.allocateStores(&view, render::kStoreArgb, false, true, false, software));
    EXPECT_TRUE(s.flags() & CachedSurfaceStores::kAllocationFailed);
    EXPECT_FALSE(s.active());
    EXPECT_FALSE(s.canDraw());
    EXPECT_EQ(s.mainStore(), nullptr);
    // A failed store must leave nothing behind in the cache's accounts.
    EXPECT_EQ(cache.totalBytes(), 0u);

    // The size is the same as before, so it is the call to layout itself, not a change of size,
    // that clears the failure and permits another try.
    s.layout(64, 64, 64, 64);
    EXPECT_FALSE(s.flags() & CachedSurfaceStores::kAllocationFailed);
    ASSERT_TRUE(s.allocateStores(&view, render::kStoreArgb, false, true, false, software));
    EXPECT_TRUE(s.canDraw());
    EXPECT_EQ(cache.bytesOf(render::kCacheCachedSurface), 64u * 64 * 4);

    // A failing filter store leaves the main store and the surface active.
    s.params.reasons |= CachedSurfaceParams::kFilters;
    // The 64 × 64 main store already fits and is not made again, so the armed failure strikes the
    // filter store.
    base::FaultInjection::failPixelStores(1);
    EXPECT_FALSE(s.allocateStores(&view, render::kStoreArgb, false, true, true, software));
    EXPECT_TRUE(s.flags() & CachedSurfaceStores::kAllocationFailed);
    EXPECT_EQ(s.filterStore(), nullptr);
    EXPECT_EQ(cache.bytesOf(render::kCacheFilterSurface), 0u);
}

// The steps share one surface, so each meets the store left by the one before. 90 fits into 100
// and keeps it, 80 is small enough for a smaller store, and 120 no longer fits into 80.
TEST_F(CachedSurfaceStoresTest, MainStoreGrowsAndShrinksOnlyByAQuarter)
{
    CachedSurfaceStores s(&cache, 6, false);
    s.params.reasons = CachedSurfaceParams::kCacheAsBitmap;
    struct Step {
        int32_t size;
        int32_t storeSize;
    } steps[] = { { 100, 100 }, { 90, 100 }, { 80, 80 }, { 120, 120 } };
    for (const Step& step : steps) {
        s.layout(step.size, step.size, step.size, step.size);
        ASSERT_TRUE(s.allocateStores(&view, render::kStoreArgb, false, true, false, software)) << step.size;
        EXPECT_EQ(s.mainStore()->width(), step.storeSize) << step.size;
        // The cache is charged for the store's real size, not the size laid out: at step 90 it
        // still counts 100 × 100 × 4 = 40000 bytes.
        EXPECT_EQ(cache.bytesOf(render::kCacheCachedSurface), uint32_t(step.storeSize * step.storeSize * 4)) << step.size;
    }
    // Four steps but three requests, as the step to 90 reused its store.
    EXPECT_EQ(view.requests.size(), 3u);

    // A filter store one pixel larger than needed is made again exactly.
    s.params.reasons |= CachedSurfaceParams::kFilters;
    // Only the filter store is asked for here, so the main store plays no part in what follows.
    s.layout(120, 120, 31, 31);
    ASSERT_TRUE(s.allocateStores(&view, render::kStoreArgb, false, false, true, software));
    s.layout(120, 120, 30, 30);
    ASSERT_TRUE(s.allocateStores(&view, render::kStoreArgb, false, false, true, software));
    // A main store would have been kept with so little to spare; the filter store has to match
    // exactly.
    EXPECT_EQ(s.filterStore()->width(), 30);
}

TEST_F(CachedSurfaceStoresTest, WantedFormatFollowsBackgroundRotationAndTarget)
{
    CachedSurfaceStores s(&cache, 6, false);
    s.params.reasons = CachedSurfaceParams::kCacheAsBitmap | CachedSurfaceParams::kOpaqueBackground;
    // An opaque background asks for the opaque format only on an ARGB target without rotation. A
    // 555 target keeps its own format, and rotation brings back the format with alpha.
    EXPECT_EQ(s.wantedFormat(render::kStoreArgb, false), render::kStoreArgbOpaque);
    EXPECT_EQ(s.wantedFormat(render::kStoreRgb555, false), render::kStoreRgb555);
    EXPECT_EQ(s.wantedFormat(render::kStoreArgb, true), render::kStoreArgb);
    s.layout(40, 40, 40, 40);
    ASSERT_TRUE(s.allocateStores(&view, render::kStoreArgb, false, true, false, software));
    EXPECT_EQ(s.mainStore()->format(), render::kStoreArgbOpaque);
    // Rotating makes the next allocation replace it with format 2.
    ASSERT_TRUE(s.allocateStores(&view, render::kStoreArgb, true, true, false, software));
    EXPECT_EQ(s.mainStore()->format(), render::kStoreArgb);
    EXPECT_EQ(view.requests.size(), 2u);

    CachedSurfaceStores gpu(&cache, 6, true);
    EXPECT_EQ(gpu.wantedFormat(render::kStoreArgb, false), render::kStoreArgb);
    // The flag words depend only on these arguments, not on a surface. The second combination
    // changes the main word to 0x4000 while the filter word stays the 0x2101 of the software case.
    const auto flags = CachedSurfaceStores::creationFlags(true, false, false, false, false);
    EXPECT_EQ(flags.main, 0x4010);
    const auto direct = CachedSurfaceStores::creationFlags(false, true, false, false, false);
    EXPECT_EQ(direct.main, 0x4000);
    EXPECT_EQ(direct.filter, 0x2101);
}

// Each protection is tried alone: the first is lifted before the second is set, and only with both
// gone may the purge take the store.
TEST_F(CachedSurfaceStoresTest, CachePurgesUnlockedStoresAndRedrawsAtTheKeptPhase)
{
    CachedSurfaceStores s(&cache, 6, false);
    s.params.reasons = CachedSurfaceParams::kCacheAsBitmap;
    s.layout(32, 32, 32, 32);
    ASSERT_TRUE(s.allocateStores(&view, render::kStoreArgb, false, true, false, software));

    s.setFlags(CachedSurfaceStores::kDrawnIn3D);
    cache.purgeOlderThan(render::BitmapCache::kPurgeAll);
    EXPECT_NE(s.mainStore(), nullptr);   // a 3D surface keeps its main store
    s.clearFlags(CachedSurfaceStores::kDrawnIn3D);
    // An update in progress also holds the store, since its pixels are being written.
    s.setUpdating(true);
    cache.purgeOlderThan(render::BitmapCache::kPurgeAll);
    EXPECT_NE(s.mainStore(), nullptr);
    s.setUpdating(false);

    cache.purgeOlderThan(render::BitmapCache::kPurgeAll);
    EXPECT_EQ(s.mainStore(), nullptr);
    // The purge loses the pixels but not the placement: the surface asks for a redraw and keeps
    // its phase, so the new pixels line up with the old ones.
    EXPECT_TRUE(s.phaseLocked());
    EXPECT_TRUE(s.redrawNeeded());
    EXPECT_EQ(cache.totalBytes(), 0u);
    // Unlike a failed allocation, a purge needs no new layout before the store can be made again.
    ASSERT_TRUE(s.allocateStores(&view, render::kStoreArgb, false, true, false, software));
    EXPECT_EQ(cache.bytesOf(render::kCacheCachedSurface), 32u * 32 * 4);

    // Edit text keeps its stores.
    CachedSurfaceStores text(&cache, 14, false);
    text.params.reasons = CachedSurfaceParams::kCacheAsBitmap;
    text.layout(8, 8, 8, 8);
    ASSERT_TRUE(text.allocateStores(&view, render::kStoreArgb, false, true, false, software));
    // Neither the 3D flag nor an update protects this store. The surface was constructed with 14
    // where the others have 6, and that spares it.
    cache.purgeOlderThan(render::BitmapCache::kPurgeAll);
    EXPECT_NE(text.mainStore(), nullptr);
}

// Having a cached surface and keeping its pixels are separate questions. Filters alone turn on
// both pixel keeping and the cacheAsBitmap reading, while an opaque background with a scroll
// rectangle gives a surface that does neither.
TEST(CachedSurfaceParams, ReasonGroups)
{
    CachedSurfaceParams p;
    p.reasons = CachedSurfaceParams::kFilters;
    EXPECT_TRUE(p.cacheAsBitmapReads());
    EXPECT_TRUE(p.keepsPixels());
    p.reasons = CachedSurfaceParams::kOpaqueBackground | CachedSurfaceParams::kScrollRect;
    EXPECT_TRUE(p.hasCachedSurface());
    EXPECT_FALSE(p.keepsPixels());
    EXPECT_FALSE(p.cacheAsBitmapReads());
}
