// The least-recently-used cache of GPU shape content: eviction order and
// callbacks, the entry just added, touches, and entries their owners delete.

#include "render/gpu/renderer/GpuResourceCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace render::gpu {
namespace {

// An entry of a given size that names itself in the owner's log when it
// is called back or deleted.
class SizedEntry final : public GpuCacheEntry {
public:
    // The log is held by reference and is also the callback's user pointer, so it must outlive the
    // entry, whose destructor still writes to it. The tests declare the log first for that reason.
    SizedEntry(std::string name, uint32_t bytes, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
        addSize(bytes);
        setEvictionCallback(
            [](void* user, GpuCacheEntry* e) {
                // The cast holds because the constructor sets this callback on a SizedEntry only.
                // It reads m_name, so it has to run before the entry is destroyed.
                auto* self = static_cast<SizedEntry*>(e);
                static_cast<std::vector<std::string>*>(user)->push_back("evicted " + self->m_name);
            },
            &log);
    }
    ~SizedEntry() override { m_log.push_back("deleted " + m_name); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

TEST(GpuResourceCache, EvictsOldestFirstAndCallsBackBeforeDeleting)
{
    std::vector<std::string> log;
    GpuResourceCache cache;
    cache.setLimit(100);
    // Entries are made with new because the cache deletes what it evicts. 40 + 40 + 10 is 90
    // bytes, under the limit of 100, so nothing is logged yet.
    cache.add(*new SizedEntry("a", 40, log));
    auto* b = new SizedEntry("b", 40, log);
    cache.add(*b);
    cache.add(*new SizedEntry("c", 10, log));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(cache.totalSize(), 90u);
    // b used after c: a and then c are the oldest.
    cache.touch(*b);
    // 90 + 45 is 135. Dropping a leaves 95, which fits, so c stays although it is now the oldest.
    cache.add(*new SizedEntry("d", 45, log));
    EXPECT_EQ(log, (std::vector<std::string> {"evicted a", "deleted a"}));
    EXPECT_EQ(cache.totalSize(), 95u);
    // 115 bytes: c goes, and b, until the total is within the limit.
    auto* d = cache.newest();
    cache.add(*new SizedEntry("e", 20, log));
    // Without c the total is still 105, so b follows and leaves 65: 45 of d and 20 of e. Each
    // entry is called back and deleted before the next one goes.
    EXPECT_EQ(log, (std::vector<std::string> {"evicted a", "deleted a", "evicted c", "deleted c", "evicted b",
                       "deleted b"}));
    EXPECT_EQ(cache.oldest(), d);
    EXPECT_EQ(cache.totalSize(), 65u);
    cache.clear();
    EXPECT_EQ(cache.totalSize(), 0u);
    EXPECT_EQ(cache.newest(), nullptr);
    EXPECT_EQ(log.back(), "deleted d");
    // Two entries were left, with two log lines each, so the fourth line from the end is the first
    // that clear wrote. It is e's: clear goes from the newest to the oldest.
    EXPECT_EQ(log[log.size() - 4], "evicted e");
}

TEST(GpuResourceCache, EdgeCases)
{
    struct Case {
        const char* name;
        void (*run)();
    };
    const Case cases[] = {
        {"an entry larger than the limit stays alone",
            [] {
                std::vector<std::string> log;
                GpuResourceCache cache;
                cache.setLimit(100);
                cache.add(*new SizedEntry("small", 10, log));
                auto* big = new SizedEntry("big", 500, log);
                // The total is 510, and still 500 once small is gone. The entry just added is not
                // evicted for its own size, so the cache stays over its limit.
                cache.add(*big);
                EXPECT_EQ(log, (std::vector<std::string> {"evicted small", "deleted small"}));
                EXPECT_EQ(cache.newest(), big);
                EXPECT_EQ(cache.oldest(), big);
                EXPECT_EQ(cache.totalSize(), 500u);
                EXPECT_EQ(big->cache(), &cache);
            }},
        {"touching the newest only updates its use",
            [] {
                std::vector<std::string> log;
                GpuResourceCache cache;
                auto* a = new SizedEntry("a", 1, log);
                auto* b = new SizedEntry("b", 1, log);
                cache.add(*a);
                cache.add(*b);
                cache.touch(*a);
                // Taken before the second touch: the entry gets this value as its last use, and
                // the counter then moves on by one.
                const uint32_t before = cache.useCounter();
                cache.touch(*a);
                EXPECT_EQ(cache.newest(), a);
                EXPECT_EQ(cache.oldest(), b);
                EXPECT_EQ(a->lastUse(), before);
                EXPECT_EQ(cache.useCounter(), before + 1);
                EXPECT_TRUE(log.empty());
            }},
        {"an entry its owner deletes leaves the total and is not called back",
            [] {
                std::vector<std::string> log;
                GpuResourceCache cache;
                auto* a = new SizedEntry("a", 30, log);
                auto* b = new SizedEntry("b", 12, log);
                cache.add(*a);
                cache.add(*b);
                // The entry takes itself out of the cache as it is destroyed: the total falls from
                // 42 to 12, and b is left as both ends of the list.
                delete a;
                EXPECT_EQ(log, (std::vector<std::string> {"deleted a"}));
                EXPECT_EQ(cache.totalSize(), 12u);
                EXPECT_EQ(cache.oldest(), b);
                EXPECT_EQ(cache.newest(), b);
            }},
        {"an entry outside the cache is not touched",
            [] {
                std::vector<std::string> log;
                GpuResourceCache cache;
                // Lives on the stack and is never added, so the cache must not link it in or count
                // a use for it.
                SizedEntry loose("loose", 5, log);
                cache.touch(loose);
                EXPECT_EQ(cache.useCounter(), 0u);
                EXPECT_EQ(loose.cache(), nullptr);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}

} // namespace
} // namespace render::gpu
