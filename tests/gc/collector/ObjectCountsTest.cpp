// The collector's own counts of objects made and freed: every allocation
// path (the in-line quick list, the allocator's slow path, large objects)
// and every way back (explicit free, garbage a sweep finds, whether judged
// at once or left to the lazy sweep) counted once, and, with a sampler
// attached, one report per object each way.

#include "tests/gc/collector/CollectorTestSupport.h"

#include "gc/collector/GCInternal.h"
#include "gc/collector/SizeClasses.h"
#include "gc/sampling/AllocationSampler.h"

#include <gtest/gtest.h>

#include <set>

namespace KKgc::test {
namespace {

// Allocates 'count' objects, keeping every 'keepEvery'-th in 'kept'.
__attribute__((noinline)) void allocateKeeping(GC* gc, void** kept, uint32_t count, uint32_t size, uint32_t flags,
                                               uint32_t keepEvery)
{
    for (uint32_t i = 0; i < count; ++i) {
        void* p = gc->alloc(size, flags);
        if (i % keepEvery == 0)
            kept[i / keepEvery] = p;
    }
}

// Reports as the collector makes them: each new object, and each distinct
// address reported freed.
class RecordingSampler final : public AllocationSampler {
public:
    void recordNew(const void* object, size_t) override
    {
        ++news;
        freed.erase(object);   // a reused address is a new object
    }
    void recordDelete(const void* object, size_t) override { freed.insert(object); }
    void recordType(const void*, uintptr_t) override { }
    void takeDueSamples() override { }

    uint64_t news = 0;
    std::set<const void*> freed;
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
// object is reported once and the addresses reported freed are as many as
// the collector counts freed.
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
            EXPECT_EQ(sampler.freed.size(), after.freed - before.freed);
        }
        gc->freeRootMemory(kept);
    }
}

// An object freed while the marker may still read it is only cleared; the
// sweep that finally gives its memory back is where it counts, once.
TEST(ObjectCounts, AnObjectFreedWhileQueuedCountsOnceWhenSwept)
{
    GCConfig config;
    config.mode = GCConfig::kModeIncremental;
    TestCollector gc(config);
    FinalizationLog log;
    auto** slots = static_cast<Node**>(gc->allocRootMemory(sizeof(Node*)));
    Node* parent = newNode(gc.get(), 1);
    slots[0] = parent;
    gc->collectionWork();
    ASSERT_TRUE(gc->isMarking());
    Node* queued = newNode(gc.get(), 2);
    queued->child[1] = parent;
    gc->markPointer(queued);
    ASSERT_EQ(*markByteOf(queued) & MarkBits::kColourMask, MarkBits::kQueued);
    const GC::ObjectCounts before = gc->objectCounts();
    GC::free(queued);
    EXPECT_EQ(gc->objectCounts().freed, before.freed);
    queued = nullptr;
    clearStackBelow();
    // The cycle under way keeps it (it was queued); the next one frees it.
    gc->collect(CollectOptions::kSkipStackScan);
    gc->collect(CollectOptions::kSkipStackScan);
    GCInternal::finishLazySweeping(gc.get());
    EXPECT_EQ(gc->objectCounts().freed - before.freed, 1u);
    EXPECT_EQ(gc->objectCounts().allocated, before.allocated);
    gc->freeRootMemory(slots);
}

} // namespace KKgc::test
