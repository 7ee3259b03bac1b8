// Deferred reference counting: counts, the zero-count table, reaps with
// pinning, the reap trigger and a full table.

#include "tests/gc/rc/RCTestSupport.h"

#include "gc/collector/ZeroCountTable.h"

#include <gtest/gtest.h>

namespace KKgc::test {
namespace {

ZeroCountTable& table(TestCollector& gc) { return gc->zeroCountTable(); }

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

TEST(ZeroCountTable, IncrementRemovesTheEntryAndTheReapSkipsIt)
{
    FinalizationLog log;
    TestCollector gc;
    uintptr_t hidden = runHidden([&] {
        Counted* object = newCounted(gc.get(), 1);
        object->incRef();
        EXPECT_FALSE(object->isInZeroCountTable());
        return hide(object);
    });
    EXPECT_EQ(table(gc).count(), 1u);   // the entry stays, nulled
    table(gc).reap(true);
    EXPECT_FALSE(log.finalized(1));
    runHidden([&] {
        Counted* object = reveal<Counted>(hidden);
        object->decRef();
        EXPECT_TRUE(object->isInZeroCountTable());
        return uintptr_t(0);
    });
    table(gc).reap(true);
    EXPECT_TRUE(log.finalized(1));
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
