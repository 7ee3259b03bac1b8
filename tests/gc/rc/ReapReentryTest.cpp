// What destructors run by a reap may do: change counts of objects the same
// reap pins, allocate, and ask for collections, in both collector modes
// (greedy collects on every allocation).

#include "tests/gc/rc/RCTestSupport.h"

#include "gc/collector/ZeroCountTable.h"

#include <gtest/gtest.h>

namespace KKgc::test {
namespace {

constexpr uint32_t kModes[] = { GCConfig::kModeIncremental, GCConfig::kModeGreedy };

GCConfig configFor(uint32_t mode)
{
    GCConfig config;
    config.mode = mode;
    return config;
}

// Table entries D, A, P (oldest first) with A and P pinned by root memory.
// The reap pops P (pinned at 0), then A (pinned at 1, its old index), then
// reaps D, whose destructor stores A into a counted field of a live holder.
// The increment must find A's entry in the pinned area, not the stale slot
// the reap popped, so that A leaves the table and survives later reaps.
TEST(ReapReentry, IncrementOfAnObjectPinnedAtItsOldIndex)
{
    enum { kHolder, kD, kA, kP, kObjects };
    for (uint32_t mode : kModes) {
        SCOPED_TRACE(mode);
        FinalizationLog log;
        TestCollector gc(configFor(mode));
        ZeroCountTable& table = gc->zeroCountTable();
        auto** roots = static_cast<Counted**>(gc->allocRootMemory(sizeof(Counted*) * kObjects));
        runHidden([&] {
            for (uint32_t id = 0; id < kObjects; ++id) {
                roots[id] = newCounted(gc.get(), id);
                roots[id]->incRef();   // out of the table while the layout is made
            }
            return uintptr_t(0);
        });
        table.reap(false);
        ASSERT_EQ(table.count(), 0u);
        for (uint32_t id : { kD, kA, kP })
            roots[id]->decRef();
        for (uint32_t id : { kD, kA, kP })
            ASSERT_EQ(roots[id]->tableIndex(), id - kD) << id;

        static Counted* s_holder;
        static Counted* s_a;
        s_holder = roots[kHolder];
        s_a = roots[kA];
        Counted::onDestroy = [](Counted* dying) {
            if (dying->id == kD)
                s_holder->other = s_a;
        };
        roots[kD] = nullptr;
        table.reap(false);
        Counted::onDestroy = nullptr;
        EXPECT_TRUE(log.finalized(kD));
        EXPECT_FALSE(log.finalized(kA));
        EXPECT_EQ(s_a->refCount(), 1u);
        EXPECT_FALSE(s_a->isInZeroCountTable());
        EXPECT_TRUE(roots[kP]->isInZeroCountTable());

        // Nothing pins A and P now: P goes, A is held by its count.
        roots[kA] = roots[kP] = nullptr;
        table.reap(false);
        EXPECT_TRUE(log.finalized(kP));
        EXPECT_FALSE(log.finalized(kA));
        ASSERT_EQ(s_holder->other.get(), s_a);
        EXPECT_EQ(s_a->refCount(), 1u);

        s_holder->other = nullptr;
        table.reap(false);
        EXPECT_EQ(log.times(kA), 1u);
        gc->freeRootMemory(roots);
    }
}

// A destructor run by the reap allocates (greedy mode then asks for
// collection work) or asks for a collection itself: no mark starts, runs
// or finishes until the reap is over.
TEST(ReapReentry, NoCollectionWorkWhileReaping)
{
    enum class Request { Allocate, Collect, CollectionWork };
    struct Case {
        const char* name;
        uint32_t mode;
        Request request;
    };
    const Case cases[] = {
        { "greedy allocation", GCConfig::kModeGreedy, Request::Allocate },
        { "collect", GCConfig::kModeIncremental, Request::Collect },
        { "collect, greedy", GCConfig::kModeGreedy, Request::Collect },
        { "collection work", GCConfig::kModeIncremental, Request::CollectionWork },
    };
    struct Seen {
        GC* gc;
        Request request;
        bool reaping, marking;
        uint32_t sweepsBefore, sweepsAfter, incrementsBefore, incrementsAfter;
    };
    static Seen s_seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FinalizationLog log;
        TestCollector gc(configFor(c.mode));
        s_seen = Seen { gc.get(), c.request, false, false, 0, 0, 0, 0 };
        Counted::onDestroy = [](Counted* dying) {
            if (dying->id != 1)
                return;
            GC* collector = s_seen.gc;
            s_seen.reaping = collector->zeroCountTable().isReaping();
            s_seen.sweepsBefore = collector->sweeps();
            s_seen.incrementsBefore = collector->markIncrements();
            switch (s_seen.request) {
            case Request::Allocate:
                for (uint32_t i = 0; i < 50; ++i)
                    newCounted(collector, 100 + i);
                break;
            case Request::Collect: collector->collect(KKgc::CollectOptions::kSkipStackScan); break;
            case Request::CollectionWork: collector->collectionWork(); break;
            }
            s_seen.marking = collector->isMarking();
            s_seen.sweepsAfter = collector->sweeps();
            s_seen.incrementsAfter = collector->markIncrements();
        };
        runHidden([&] {
            newCounted(gc.get(), 1);
            return uintptr_t(0);
        });
        gc->zeroCountTable().reap(false);
        Counted::onDestroy = nullptr;
        ASSERT_TRUE(log.finalized(1));
        EXPECT_TRUE(s_seen.reaping);
        EXPECT_FALSE(s_seen.marking);
        EXPECT_EQ(s_seen.sweepsAfter, s_seen.sweepsBefore);
        EXPECT_EQ(s_seen.incrementsAfter, s_seen.incrementsBefore);
        // The objects made inside the reap were reaped by the same walk.
        if (c.request == Request::Allocate) {
            EXPECT_TRUE(log.finalized(149));
        }
        // Once the reap is over, collecting works again.
        uint32_t sweeps = gc->sweeps();
        gc->collect(KKgc::CollectOptions::kSkipStackScan);
        EXPECT_EQ(gc->sweeps(), sweeps + 1);
    }
}

} // namespace
} // namespace KKgc::test
