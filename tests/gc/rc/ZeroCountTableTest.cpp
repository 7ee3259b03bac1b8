// Deferred reference counting: counts, the zero-count table, reaps with
// pinning, the reap trigger and a full table.

#include "tests/gc/rc/RCTestSupport.h"

#include "gc/collector/GCCollectionHold.h"
#include "gc/collector/ZeroCountTable.h"

#include <gtest/gtest.h>

namespace KKgc::test {
namespace {

ZeroCountTable& table(TestCollector& gc) { return gc->zeroCountTable(); }

constexpr uint32_t kModes[] = { GCConfig::kModeIncremental, GCConfig::kModeGreedy };

GCConfig configFor(uint32_t mode)
{
    GCConfig config;
    config.mode = mode;
    return config;
}

TEST(ZeroCountTable, NewObjectNeverStoredIsFreedByTheNextReap)
{
    FinalizationLog log;
    TestCollector gc;
    runHidden([&] {
        Counted* object = newCounted(gc.get(), 1);
        EXPECT_TRUE(object->isInZeroCountTable());
        EXPECT_EQ(object->refCount(), 0u);
        return uintptr_t(0);
    });
    table(gc).reap(true);
    EXPECT_TRUE(log.finalized(1));
    EXPECT_EQ(table(gc).count(), 0u);
}

TEST(ZeroCountTable, StackWordPinsUntilALaterReap)
{
    FinalizationLog log;
    TestCollector gc;
    uintptr_t hidden = runHidden([&] { return hide(newCounted(gc.get(), 1)); });
    // An interior pointer on the stack pins the object.
    runHidden([&] {
        volatile uintptr_t stackWord = (hidden ^ kHideKey) + 4;
        table(gc).reap(true);
        return stackWord;
    });
    ASSERT_FALSE(log.finalized(1));
    runHidden([&] {
        Counted* object = reveal<Counted>(hidden);
        EXPECT_TRUE(object->isInZeroCountTable());
        EXPECT_FALSE(object->isPinned());
        return uintptr_t(0);
    });
    EXPECT_EQ(table(gc).count(), 1u);
    table(gc).reap(true);
    EXPECT_TRUE(log.finalized(1));
}

TEST(ZeroCountTable, RootMemoryPinsAndAReapWithoutStackScanIgnoresTheStack)
{
    FinalizationLog log;
    TestCollector gc;
    auto** root = static_cast<Counted**>(gc->allocRootMemory(sizeof(void*)));
    runHidden([&] {
        *root = newCounted(gc.get(), 1);
        newCounted(gc.get(), 2);
        return uintptr_t(0);
    });
    table(gc).reap(false);
    EXPECT_FALSE(log.finalized(1));
    EXPECT_TRUE(log.finalized(2));
    *root = nullptr;
    table(gc).reap(false);
    EXPECT_TRUE(log.finalized(1));
    gc->freeRootMemory(root);
}

TEST(ZeroCountTable, IncrementsSaturateAndMakeTheObjectSticky)
{
    TestCollector gc;
    Counted* object = newCounted(gc.get(), 1);
    object->incRef();
    EXPECT_FALSE(object->isInZeroCountTable());
    for (int i = 1; i < 253; ++i)
        object->incRef();
    EXPECT_EQ(object->countWord() & RCObject::kCountMask, 254u);
    EXPECT_FALSE(object->isSticky());
    object->incRef();   // the 254th
    EXPECT_EQ(object->countWord() & RCObject::kCountMask, 255u);
    EXPECT_TRUE(object->isSticky());
    uint32_t word = object->countWord();
    for (int i = 0; i < 300; ++i)
        object->decRef();
    object->incRef();
    EXPECT_EQ(object->countWord(), word);
    EXPECT_FALSE(object->isInZeroCountTable());
}

// An increment takes the object out of the table and the reap skips it; a
// decrement to zero enters it again. The newest entry of the active block
// gives its place back (the next object made takes its index); an older
// entry stays, nulled, until a reap pops it.
TEST(ZeroCountTable, IncrementRemovesTheEntryAndTheReapSkipsIt)
{
    struct Case {
        const char* name;
        bool newerObject;            // another object made after it, before the increment
        uint32_t countAfterIncrement;
    };
    constexpr Case kCases[] = { { "newest", false, 0 }, { "older", true, 2 } };
    for (uint32_t mode : kModes) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << " mode " << mode);
            FinalizationLog log;
            TestCollector gc(configFor(mode));
            uintptr_t hidden = runHidden([&] {
                Counted* object = newCounted(gc.get(), 1);
                if (c.newerObject)
                    newCounted(gc.get(), 2);
                object->incRef();
                EXPECT_FALSE(object->isInZeroCountTable());
                EXPECT_EQ(table(gc).count(), c.countAfterIncrement);
                // The next entry comes right after what is left.
                GCCollectionHold hold(gc.get());
                const uint32_t index = newCounted(gc.get(), 3)->tableIndex();
                EXPECT_EQ(index, c.countAfterIncrement);
                EXPECT_EQ(table(gc).count(), c.countAfterIncrement + 1);
                return hide(object);
            });
            table(gc).reap(true);
            EXPECT_FALSE(log.finalized(1));
            EXPECT_EQ(log.finalized(2), c.newerObject);
            EXPECT_TRUE(log.finalized(3));
            EXPECT_EQ(table(gc).count(), 0u);
            runHidden([&] {
                Counted* object = reveal<Counted>(hidden);
                object->decRef();
                EXPECT_TRUE(object->isInZeroCountTable());
                EXPECT_EQ(object->tableIndex(), 0u);
                return uintptr_t(0);
            });
            table(gc).reap(true);
            EXPECT_TRUE(log.finalized(1));
        }
    }
}

// The newest entry gives its place back only from the active block: once
// the active block's first entry has gone, the entry below it in the block
// before stays, nulled, and the next object still takes the first place of
// the active block.
TEST(ZeroCountTable, TheEntryBelowAnEmptiedActiveBlockStaysNulled)
{
    constexpr uint32_t kBlock = ZeroCountTable::kEntriesPerBlock;
    for (uint32_t mode : kModes) {
        SCOPED_TRACE(mode);
        FinalizationLog log;
        TestCollector gc(configFor(mode));
        auto** root = static_cast<Counted**>(gc->allocRootMemory(sizeof(void*) * (kBlock + 1)));
        runHidden([&] {
            // The first block full of pinned objects: the next one grows the table.
            for (uint32_t i = 0; i <= kBlock; ++i)
                root[i] = newCounted(gc.get(), i);
            return uintptr_t(0);
        });
        ASSERT_EQ(table(gc).blocksInUse(), 2u);
        ASSERT_EQ(table(gc).count(), kBlock + 1);
        ASSERT_EQ(root[kBlock]->tableIndex(), kBlock);
        // The reap that made room kept the pinned objects newest first.
        Counted* lastOfFirstBlock = nullptr;
        for (uint32_t i = 0; i < kBlock; ++i)
            if (root[i]->tableIndex() == kBlock - 1)
                lastOfFirstBlock = root[i];
        ASSERT_NE(lastOfFirstBlock, nullptr);
        root[kBlock]->incRef();
        EXPECT_EQ(table(gc).count(), kBlock);
        lastOfFirstBlock->incRef();
        EXPECT_EQ(table(gc).count(), kBlock);
        runHidden([&] {
            GCCollectionHold hold(gc.get());
            EXPECT_EQ(newCounted(gc.get(), kBlock + 1)->tableIndex(), kBlock);
            return uintptr_t(0);
        });
        EXPECT_EQ(table(gc).count(), kBlock + 1);
        root[kBlock]->decRef();
        lastOfFirstBlock->decRef();
        for (uint32_t i = 0; i <= kBlock; ++i)
            root[i] = nullptr;
        table(gc).reap(false);
        for (uint32_t id = 0; id <= kBlock + 1; ++id)
            ASSERT_TRUE(log.finalized(id)) << id;
        EXPECT_EQ(table(gc).count(), 0u);
        gc->freeRootMemory(root);
    }
}

TEST(ZeroCountTable, ReapFreesChainsReleasedByDestructors)
{
    FinalizationLog log;
    TestCollector gc;
    runHidden([&] {
        Counted* head = newCounted(gc.get(), 1);
        Counted* node = head;
        for (uint32_t id = 2; id <= 50; ++id) {
            Counted* next = newCounted(gc.get(), id);
            node->child = next;
            node = next;
        }
        return uintptr_t(0);
    });
    table(gc).reap(false);   // the stack is not the subject here
    for (uint32_t id = 1; id <= 50; ++id)
        EXPECT_TRUE(log.finalized(id)) << id;
    EXPECT_EQ(table(gc).reaps(), 1u);
}

TEST(ZeroCountTable, FullFirstBlockTriggersAReapThenGrowsWhenNothingIsFreed)
{
    struct Case {
        uint32_t pinned;          // of the first 1024
        uint32_t blocksAfter;
        uint32_t countAfter;
    };
    constexpr Case kCases[] = { { 1024, 2, 1025 }, { 24, 1, 25 } };
    for (const Case& c : kCases) {
        FinalizationLog log;
        TestCollector gc;
        auto** root = static_cast<Counted**>(gc->allocRootMemory(sizeof(void*) * 1025));
        runHidden([&] {
            for (uint32_t i = 0; i < ZeroCountTable::kEntriesPerBlock; ++i) {
                Counted* object = newCounted(gc.get(), i);
                if (i < c.pinned)
                    root[i] = object;
            }
            return uintptr_t(0);
        });
        EXPECT_EQ(table(gc).count(), 1024u);
        EXPECT_EQ(table(gc).growthBudget(), 0u);
        EXPECT_EQ(table(gc).reaps(), 0u);
        runHidden([&] {
            root[1024] = newCounted(gc.get(), 1024);
            return uintptr_t(0);
        });
        EXPECT_EQ(table(gc).reaps(), 1u) << c.pinned;
        EXPECT_EQ(table(gc).blocksInUse(), c.blocksAfter) << c.pinned;
        EXPECT_EQ(table(gc).count(), c.countAfter) << c.pinned;
        EXPECT_EQ(log.finalized(1023), c.pinned == 1024 ? false : true);
        gc->freeRootMemory(root);
    }
}

Counted* g_lastMadeInDestructor = nullptr;

TEST(ZeroCountTable, FullTableLeavesObjectsToTheTracingCollector)
{
    FinalizationLog log;
    TestCollector gc;
    constexpr uint32_t kExtra = 5;
    constexpr uint32_t kMade = ZeroCountTable::kMaxEntries + kExtra;
    static GC* s_gc;
    static uint32_t s_outside;
    s_gc = gc.get();
    s_outside = 0;
    // A reap cannot run inside a reap: a destructor run by one fills the table.
    Counted::onDestroy = [](Counted* dying) {
        if (dying->id != 0)
            return;
        Counted::onDestroy = nullptr;
        for (uint32_t i = 1; i <= kMade; ++i) {
            Counted* object = newCounted(s_gc, i);
            if (!object->isInZeroCountTable())
                ++s_outside;
            g_lastMadeInDestructor = object;
        }
    };
    runHidden([&] {
        newCounted(gc.get(), 0);
        return uintptr_t(0);
    });
    table(gc).reap(true);
    Counted::onDestroy = nullptr;
    EXPECT_EQ(s_outside, kExtra);
    EXPECT_TRUE(log.finalized(kMade - kExtra));
    EXPECT_FALSE(log.finalized(kMade));
    g_lastMadeInDestructor = nullptr;
    clearStackBelow();
    gc->collect();
    EXPECT_TRUE(log.finalized(kMade));
}

TEST(ZeroCountTable, UnmarkedObjectReachingZeroDuringTheSweepIsNotAdded)
{
    FinalizationLog log;
    TestCollector gc;
    runHidden([&] {
        Counted* owner = newCounted(gc.get(), 1);
        owner->incRef();   // a counted reference from nowhere: out of the table
        owner->child = newCounted(gc.get(), 2);
        EXPECT_FALSE(owner->child->isInZeroCountTable());
        return uintptr_t(0);
    });
    table(gc).reap(true);
    uint32_t before = table(gc).count();
    gc->collect();
    EXPECT_TRUE(log.finalized(1));
    EXPECT_TRUE(log.finalized(2));
    EXPECT_EQ(table(gc).count(), before);
}

TEST(ZeroCountTable, WithoutDeferredCountingNothingEntersTheTable)
{
    FinalizationLog log;
    GCConfig config;
    config.deferredRefCounting = false;
    TestCollector gc(config);
    runHidden([&] {
        Counted* object = newCounted(gc.get(), 1);
        EXPECT_FALSE(object->isInZeroCountTable());
        EXPECT_EQ(object->countWord(), 1u);
        return uintptr_t(0);
    });
    table(gc).reap(true);
    EXPECT_FALSE(log.finalized(1));
    gc->collect();
    EXPECT_TRUE(log.finalized(1));
}

} // namespace
} // namespace KKgc::test
