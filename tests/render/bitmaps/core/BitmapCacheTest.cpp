// The bitmap cache under a manual frame tick: age purges, low-memory purges,
// category totals, and what bitmap items may purge.

#include "tests/render/bitmaps/core/BitmapTestSupport.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/policy/GCPolicyManager.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/RefCountedBuffer.h"
#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

// An item whose buffer is a byte count; purging frees it and detaches, as
// an owner's free path does.
class CountedItem final : public render::BitmapCacheItem {
public:
    CountedItem(render::BitmapCache* cache, int32_t category, uint32_t size, std::vector<std::string>* log, std::string name)
        : render::BitmapCacheItem(cache, category)
        , m_size(size)
        , m_log(log)
        , m_name(std::move(name))
    {
    }
    uint32_t byteSize() const override { return m_size; }
    bool canPurge() const override { return purgeable; }
    void purge() override
    {
        if (m_log)
            m_log->push_back(m_name);
        detach();
    }
    void rebuild() override { attach(); }
    void resize(uint32_t size) { m_size = size; }

    bool purgeable = true;

private:
    uint32_t m_size;
    std::vector<std::string>* m_log;
    std::string m_name;
};

std::vector<const render::BitmapCacheItem*> listed(const render::BitmapCache& cache)
{
    std::vector<const render::BitmapCacheItem*> items;
    const render::BitmapCacheItem* newer = nullptr;
    for (const render::BitmapCacheItem* i = cache.head(); i; i = i->older()) {
        EXPECT_EQ(i->newer(), newer);
        newer = i;
        items.push_back(i);
    }
    EXPECT_EQ(cache.tail(), newer);
    return items;
}

TEST(BitmapCacheAge, LimitIsTenSecondsOfFrames)
{
    struct Case {
        double rate;
        uint32_t limit;
    };
    const Case cases[] = { { 24, 240 }, { 0, 0 }, { 29.97, 299 }, { 0.5, 5 }, { 1e12, 0xffffffff } };
    render::BitmapCache cache(2);
    EXPECT_EQ(cache.ageLimit(), render::BitmapCache::kDefaultAgeLimit);
    for (const Case& c : cases) {
        cache.setAgeLimitForFrameRate(c.rate);
        EXPECT_EQ(cache.ageLimit(), c.limit) << c.rate;
    }
}

TEST(BitmapCacheAge, ItemsOlderThanTheLimitGoOldestFirst)
{
    struct Case {
        uint32_t limit;
        // a, b and c come at counters 0, 1 and 3, b is touched at 4; the
        // counter at which each is purged.
        std::vector<std::pair<std::string, uint32_t>> purges;
    };
    const Case cases[] = {
        { 240, { { "a", 241 }, { "c", 244 }, { "b", 245 } } },
        { 3, { { "a", 4 }, { "c", 7 }, { "b", 8 } } },
        { 0, { { "a", 1 }, { "b", 2 }, { "c", 4 } } },   // each goes at the first tick after it came
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        render::BitmapCache cache(2);
        cache.setAgeLimit(c.limit);
        std::vector<std::string> log;
        std::vector<std::pair<std::string, uint32_t>> seen;
        auto tick = [&] {
            cache.tick();
            while (seen.size() < log.size())
                seen.push_back({ log[seen.size()], cache.useCounter() });
        };
        CountedItem a(&cache, 1, 10, &log, "a"), b(&cache, 3, 20, &log, "b"), d(&cache, 12, 30, &log, "c");
        CountedItem pinned(&cache, 1, 5, &log, "pinned");
        pinned.purgeable = false;
        pinned.attach();   // the tail throughout: skipped, not a stop
        a.attach();        // stamp 0
        tick();
        b.attach();        // stamp 1
        tick();
        tick();
        d.attach();        // stamp 3
        tick();
        b.touch();         // stamp 4
        while (cache.useCounter() < c.limit + 10)
            tick();
        EXPECT_EQ(seen, c.purges);
        EXPECT_EQ(listed(cache), std::vector<const render::BitmapCacheItem*> { &pinned });
        EXPECT_EQ(cache.totalBytes(), 5u);
    }
}

TEST(BitmapCacheAge, ReleasingCachesPurgesEverythingPurgeable)
{
    render::BitmapCache cache(2);
    CountedItem a(&cache, 1, 10, nullptr, "a"), b(&cache, 2, 20, nullptr, "b"), c(&cache, 5, 40, nullptr, "c");
    b.purgeable = false;
    a.attach();
    b.attach();
    c.attach();
    EXPECT_EQ(cache.purgeOlderThan(render::BitmapCache::kPurgeAll), 50u);
    EXPECT_EQ(listed(cache), std::vector<const render::BitmapCacheItem*> { &b });
    EXPECT_EQ(cache.purgeOlderThan(render::BitmapCache::kPurgeAll), 0u);
}

TEST(BitmapCacheLowMemory, FreesAtLeastWhatWasAskedOldestFirst)
{
    std::mt19937 random(36);
    for (int round = 0; round < 200; ++round) {
        render::BitmapCache cache(2);
        std::vector<std::unique_ptr<CountedItem>> items;
        uint32_t purgeable = 0;
        for (int i = 0; i < 12; ++i) {
            auto item = std::make_unique<CountedItem>(&cache, 1 + int32_t(random() % 18), random() % 5000, nullptr, "");
            item->purgeable = random() % 4 != 0;
            if (item->purgeable)
                purgeable += item->byteSize();
            item->attach();
            items.push_back(std::move(item));
        }
        uint32_t ask = random() % (purgeable + 2000);
        uint32_t before = cache.totalBytes();
        uint32_t freed = cache.purgeBytes(ask);
        EXPECT_EQ(before - cache.totalBytes(), freed);
        if (ask <= purgeable) {
            EXPECT_GE(freed, ask);
        } else {
            EXPECT_EQ(freed, purgeable);
        }
        // Oldest first: the walk stopped as soon as it had enough, so every
        // purgeable item still listed is newer than everything purged.
        bool seenKept = false;
        for (auto& item : items) {   // added oldest first
            if (item->isLinked() && item->purgeable) {
                seenKept = true;
            } else if (!item->isLinked()) {
                EXPECT_FALSE(seenKept);
            }
        }
    }
    render::BitmapCache cache(2);
    CountedItem a(&cache, 1, 10, nullptr, "a");
    a.attach();
    EXPECT_EQ(cache.purgeBytes(0), 0u);
    EXPECT_TRUE(a.isLinked());
}

TEST(BitmapCacheTotals, EqualTheLiveItemsAfterRandomSequences)
{
    std::mt19937 random(3602);
    for (int round = 0; round < 50; ++round) {
        render::BitmapCache cache(2);
        cache.setAgeLimit(random() % 6);
        std::vector<std::unique_ptr<CountedItem>> items;
        for (int i = 0; i < 16; ++i) {
            items.push_back(std::make_unique<CountedItem>(&cache, 1 + int32_t(random() % 18), random() % 3 ? random() % 900 : 0,
                                                          nullptr, ""));
            items.back()->purgeable = random() % 3 != 0;
        }
        for (int step = 0; step < 300; ++step) {
            CountedItem& item = *items[random() % items.size()];
            switch (random() % 8) {
            case 0:
            case 1: item.attach(); break;   // also re-adds a listed item
            case 2: item.touch(); break;
            case 3: item.detach(); break;
            case 4: cache.tick(); break;
            case 5: cache.purgeBytes(random() % 2000); break;
            case 6: cache.purgeOlderThan(cache.useCounter() - random() % 4); break;
            case 7:
                if (!item.isLinked())
                    item.resize(random() % 700);   // a rebuilt buffer of another size
                break;
            }
            uint32_t bytes[19] = {}, counts[19] = {};
            for (const render::BitmapCacheItem* i : listed(cache)) {
                bytes[0] += i->byteSize();
                bytes[i->category()] += i->byteSize();
                counts[i->category()] += 1;
            }
            render::BitmapMemoryTotals totals = cache.totals();
            for (int c = 0; c < 19; ++c) {
                ASSERT_EQ(totals.bytes[c], bytes[c]) << "category " << c << " step " << step;
                ASSERT_EQ(totals.counts[c], counts[c]) << "category " << c << " step " << step;
            }
        }
    }
}

TEST(BitmapCacheTotals, CategoriesCarryTheSamplersLabels)
{
    const std::pair<int32_t, const char*> cases[] = {
        { 1, ".mem.bitmap.image" }, { 2, ".mem.bitmap.image" }, { 3, ".mem.bitmap.data" }, { 4, ".mem.bitmap.image" },
        { 5, ".mem.bitmap.filter" }, { 6, ".mem.bitmap.filter" }, { 7, "" }, { 10, ".mem.bitmap.filter" },
        { 11, ".mem.bitmap.display" }, { 12, ".mem.bitmap.cache" }, { 13, "" }, { 15, ".mem.script" },
        { 17, ".mem.bitmap.source" }, { 18, "" }, { 0, "" }, { 19, "" },
    };
    for (auto [category, label] : cases)
        EXPECT_STREQ(render::BitmapCache::categoryLabel(category), label) << category;
}

TEST(BitmapCacheTouch, MovesToTheHeadAndStamps)
{
    render::BitmapCache cache(2);
    CountedItem a(&cache, 1, 1, nullptr, "a"), b(&cache, 1, 2, nullptr, "b"), c(&cache, 1, 3, nullptr, "c");
    a.attach();
    b.attach();
    c.attach();
    cache.tick();
    EXPECT_EQ(a.touch(), 1u);
    EXPECT_EQ(listed(cache), (std::vector<const render::BitmapCacheItem*> { &a, &c, &b }));
    EXPECT_EQ(a.stamp(), 1u);
    EXPECT_EQ(b.stamp(), 0u);
    a.attach();   // re-added: still once in the list, counted once
    EXPECT_EQ(listed(cache).size(), 3u);
    EXPECT_EQ(cache.countOf(1), 3u);
    EXPECT_EQ(cache.totalBytes(), 6u);
    CountedItem loose(&cache, 1, 9, nullptr, "loose");
    loose.touch();   // not listed: stays out
    EXPECT_FALSE(loose.isLinked());
    EXPECT_EQ(cache.touch(nullptr), 1u);
}

// Items that outlive their cache (in teardown) forget it, whether listed,
// purged or never attached, and may still be used and destroyed.
TEST(BitmapCacheTeardown, ItemsOutlivingTheCacheForgetIt)
{
    auto cache = std::make_unique<render::BitmapCache>(2);
    CountedItem listedItem(cache.get(), 1, 1, nullptr, "listed");
    CountedItem purged(cache.get(), 1, 2, nullptr, "purged");
    CountedItem loose(cache.get(), 1, 3, nullptr, "loose");
    listedItem.attach();
    purged.attach();
    EXPECT_EQ(cache->purgeOlderThan(render::BitmapCache::kPurgeAll), 3u);
    listedItem.rebuild();
    ASSERT_TRUE(listedItem.isLinked());
    ASSERT_FALSE(purged.isLinked());
    {
        CountedItem gone(cache.get(), 1, 4, nullptr, "gone");   // destroyed first: withdrawn
        gone.attach();
    }
    cache.reset();
    for (CountedItem* item : { &listedItem, &purged, &loose }) {
        SCOPED_TRACE(item->byteSize());
        EXPECT_EQ(item->cache(), nullptr);
        EXPECT_FALSE(item->isLinked());
        item->rebuild();
        EXPECT_EQ(item->touch(), 0u);
    }
}

// What a decoded bitmap character's item may purge.
TEST(BitmapCharacterItemPurge, DependsOnLocksProcessorsAndSharedTables)
{
    struct Case {
        uint32_t processors;
        bool locked, sharedTables, pinned;
        bool canPurge;
    };
    const Case cases[] = {
        { 4, false, false, false, true }, { 4, true, false, false, false }, { 1, true, false, false, true },
        { 1, false, false, false, true }, { 4, false, true, false, true }, { 4, false, true, true, false },
        { 1, true, true, false, false }, { 1, false, false, true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.processors << c.locked << c.sharedTables << c.pinned);
        render::BitmapCache cache(c.processors);
        render::SBitmapCore b;
        FunctionBuilder build([](render::SBitmapCore& bitmap) {
            if (bitmap.setup(render::kBitmap32, 3, 3, nullptr, false, false))
                bitmap.cacheItem()->attach();
        });
        b.setCacheItem(new render::BitmapCharacterItem(&cache, &b, &build));
        b.setSharedJpegTables(c.sharedTables);
        if (c.pinned)
            b.pin();
        b.lockBits(false);
        ASSERT_EQ(cache.totalBytes(), 36u);
        if (!c.locked)
            b.unlockBits();
        EXPECT_EQ(b.cacheItem()->canPurge(), c.canPurge);
        EXPECT_EQ(cache.purgeOlderThan(render::BitmapCache::kPurgeAll), c.canPurge ? 36u : 0u);
        EXPECT_EQ(b.hasBits(), !c.canPurge);
        EXPECT_EQ(cache.totalBytes(), c.canPurge ? 0u : 36u);
        // The next lock builds the bits again.
        b.lockBits(false);
        EXPECT_NE(b.getBits(), nullptr);
        b.unlockBits();
        if (c.locked)
            b.unlockBits();
        EXPECT_EQ(build.builds, c.canPurge ? 2 : 1);
    }
}

TEST(RefCountedBufferShare, ReportsOwnedBytesToTheCollectorOnce)
{
    KKgc::test::TestCollector gc;
    int64_t attached = gc->policy().attachedBytes();
    auto* data = static_cast<uint8_t*>(VMPI_alloc(1000));
    render::RefCountedBuffer* movie = render::RefCountedBuffer::create(data, 1000, nullptr);
    movie->ownsData = 1;
    {
        render::SBitmapCore first(movie, gc.get(), data + 10, 40);
        render::SBitmapCore second(movie, gc.get(), data + 50, 40);
        EXPECT_EQ(movie->refCount, 3);
        EXPECT_EQ(movie->collector, gc.get());
        EXPECT_EQ(gc->policy().attachedBytes() - attached, 1000);
        EXPECT_EQ(first.characterData(), data + 10);
        render::RefCountedBuffer* holder = second.movieBuffer();
        render::RefCountedBuffer::share(holder, movie);   // the same record: nothing
        EXPECT_EQ(movie->refCount, 3);
    }
    EXPECT_EQ(movie->refCount, 1);
    render::RefCountedBuffer::release(movie);
    EXPECT_EQ(gc->policy().attachedBytes(), attached);

    struct Case {
        int32_t length;
        uint8_t owns;
        KKgc::GC* createdWith;
        int64_t reported;
    };
    const Case cases[] = {
        { render::RefCountedBuffer::kUnbounded, 1, nullptr, 0 }, { render::RefCountedBuffer::kOpenLength, 1, nullptr, 0 },
        { 64, 0, nullptr, 0 },   // borrowed bytes
        { 64, 1, gc.get(), 0 },  // a collector already linked: not reported again
        { 64, 1, nullptr, 64 },
    };
    for (const Case& c : cases) {
        render::RefCountedBuffer* holder = render::RefCountedBuffer::create(nullptr, c.length, c.createdWith);
        holder->ownsData = c.owns;
        render::RefCountedBuffer::attachCollector(holder, gc.get());
        EXPECT_EQ(gc->policy().attachedBytes() - attached, c.reported) << c.length;
        render::RefCountedBuffer::release(holder);
        EXPECT_EQ(gc->policy().attachedBytes(), attached);
    }
    render::RefCountedBuffer* none = nullptr;
    render::RefCountedBuffer::attachCollector(none, gc.get());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->refCount, 1);
    EXPECT_EQ(none->collector, gc.get());
    render::RefCountedBuffer::release(none);
}

} // namespace
} // namespace coreplayer::test
