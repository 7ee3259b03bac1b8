// The collector's own counts of objects made and freed: every allocation
// path (the in-line quick list, the allocator's slow path, large objects)
// and every way back (explicit free, garbage a sweep finds, whether judged
// at once or left to the lazy sweep) counted once, and, with a sampler
// attached, one report per object each way. (An object freed while the
// marker may read it: GCAllocTest's ObjectFreedWhileQueued case.)

#include "tests/gc/collector/CollectorTestSupport.h"

#include "gc/collector/GCInternal.h"
#include "gc/collector/SizeClasses.h"
#include "gc/sampling/AllocationSampler.h"

#include <gtest/gtest.h>

#include <set>

namespace KKgc::test {
namespace {

// Reports as the collector makes them: each new object, and each object
// reported freed (once, however often its free is reported).
class RecordingSampler final : public AllocationSampler {
public:
    void recordNew(const void* object, size_t) override
    {
        ++news;
        live.insert(object);
    }
    void recordDelete(const void* object, size_t) override { deletes += live.erase(object); }
    void recordType(const void*, uintptr_t) override { }
    void takeDueSamples() override { }

    uint64_t news = 0;
    uint64_t deletes = 0;
    std::set<const void*> live;
};

struct Case {
    const char* what;
    uint32_t size;
    uint32_t flags;
    bool sampled;
};

const Case kCases[] = {
    {"small, no finalizer (quick list, sweep left to the lazy walk)", 24, 0, false},
    {"small, no finalizer, sampled (every allocation out of line)", 24, 0, true},
    {"small, finalized (garbage judged item by item)", 104, GC::kContainsPointers | GC::kFinalize, false},
    {"small, finalized, sampled", 104, GC::kContainsPointers | GC::kFinalize, true},
    {"large", 5000, 0, false},
    {"large, sampled", 5000, GC::kContainsPointers, true},
};

} // namespace

// Of 'count' objects every third is kept and five of the kept ones are freed
// by hand: after a full collection and its lazy sweep the counts moved by
// exactly the objects made and the objects gone. With a sampler, each new
// object is reported once and the objects reported freed are as many as the
// collector counts freed.
TEST(ObjectCounts, EveryPathCountsEachObjectOnceEachWay)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TestCollector gc;
        RecordingSampler sampler;
        const uint32_t count = c.size > kLargestSmallObject ? 60 : 3 * itemsPerBlockFor(c.size);
        constexpr uint32_t kKeepEvery = 3, kFreedByHand = 5;
        const uint32_t keptCount = (count + kKeepEvery - 1) / kKeepEvery;
        auto** kept = static_cast<void**>(gc->allocRootMemory(keptCount * sizeof(void*)));
        const GC::ObjectCounts before = gc->objectCounts();
        if (c.sampled)
            gc->setSampler(&sampler);
        allocateKeeping(gc.get(), kept, count, c.size, c.flags | GC::kZero, kKeepEvery);
        EXPECT_EQ(gc->objectCounts().allocated - before.allocated, count);
        for (uint32_t i = 0; i < kFreedByHand; ++i) {
            GC::free(kept[i]);
            kept[i] = nullptr;
        }
        EXPECT_EQ(gc->objectCounts().freed - before.freed, kFreedByHand);
        clearStackBelow();
        gc->collect(CollectOptions::kSkipStackScan);
        GCInternal::finishLazySweeping(gc.get());
        const GC::ObjectCounts after = gc->objectCounts();
        gc->setSampler(nullptr);
        EXPECT_EQ(after.allocated - before.allocated, count);
        EXPECT_EQ(after.freed - before.freed, count - keptCount + kFreedByHand);
        if (c.sampled) {
            EXPECT_EQ(sampler.news, count);
            EXPECT_EQ(sampler.deletes, after.freed - before.freed);
        }
        gc->freeRootMemory(kept);
    }
}

} // namespace KKgc::test
