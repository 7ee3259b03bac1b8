// A deep native stack is copied when an incremental mark starts, the copy is
// read by the increments, and the final phase reads again only the stack
// words that differ from it. The cases are those where a word the same as
// in the copy would hide an unmarked object, and the work the final phase
// saves.

#include "tests/gc/collector/CollectorTestSupport.h"

#include "gc/collector/GCInternal.h"
#include "gc/policy/GCPolicyManager.h"

#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

namespace KKgc::test {

namespace {

constexpr size_t kDeepWords = 48 * 1024;   // 384 KB of stack under the test's steps
constexpr uint32_t kHeldId = 1, kOtherId = 2;

// The test's own stack slots, deep in the stack, and its collector.
struct Deep {
    GC* gc;
    volatile uintptr_t* slots;
    FinalizationLog* log;
    bool freedWhileMarked;   // the case of a test with two
};

__attribute__((noinline)) void underDeepStack(GC* gc, FinalizationLog* log, void (*steps)(Deep&), bool freedWhileMarked = false)
{
    volatile uintptr_t words[kDeepWords];
    for (size_t i = 0; i < kDeepWords; ++i)
        words[i] = 0;
    Deep deep { gc, words, log, freedWhileMarked };
    steps(deep);
    for (size_t i = 0; i < kDeepWords; ++i)
        words[i] = 0;
}

// Each step in a frame of its own, the stack under it scrubbed after, so
// that an object's address stays only where the test put it.
__attribute__((noinline)) void startMark(Deep& deep)
{
    for (int i = 0; i < 1000 && !deep.gc->isMarking(); ++i)
        deep.gc->collectionWork();
    clearStackBelow();
}

__attribute__((noinline)) void storeNewNode(Deep& deep, uint32_t id)
{
    deep.slots[0] = reinterpret_cast<uintptr_t>(newNode(deep.gc, id));
    clearStackBelow();
}

__attribute__((noinline)) void freeHeldNode(Deep& deep)
{
    delete reinterpret_cast<Node*>(deep.slots[0]);
    clearStackBelow();
}

__attribute__((noinline)) void drainMark(Deep& deep)
{
    GCInternal::markDrain(deep.gc);
    clearStackBelow();
}

__attribute__((noinline)) void finishWithStackScan(Deep& deep)
{
    deep.gc->collect();
    clearStackBelow();
}

void expectHeldSurvives(Deep& deep)
{
    ASSERT_TRUE(deep.gc->isMarking());
    finishWithStackScan(deep);
    EXPECT_FALSE(deep.log->finalized(kHeldId));
}

} // namespace

// A node allocated during the mark whose address the stack slot took after
// the copy: the word differs from the copy and is read.
TEST(StackCopy, ANodeStoredIntoTheStackAfterTheCopySurvives)
{
    TestCollector gc;
    FinalizationLog log;
    underDeepStack(gc.get(), &log, [](Deep& deep) {
        startMark(deep);
        storeNewNode(deep, kHeldId);
        expectHeldSurvives(deep);
    });
}

// A node allocated during the mark at the address the stack slot named
// when the copy was taken, and stored there: the word is the same as in the
// copy. Either the address was a free item then (the copy named no object),
// or it was a node that the mark marked through the copy and that was freed
// explicitly since.
TEST(StackCopy, ANodeAtAnAddressTheCopyNamedSurvives)
{
    for (bool freedWhileMarked : { false, true }) {
        SCOPED_TRACE(freedWhileMarked ? "a marked node freed" : "a free item");
        TestCollector gc;
        FinalizationLog log;
        underDeepStack(gc.get(), &log, [](Deep& deep) {
            storeNewNode(deep, kOtherId);
            uintptr_t first = deep.slots[0];
            if (!deep.freedWhileMarked)
                freeHeldNode(deep);
            startMark(deep);
            if (deep.freedWhileMarked) {
                drainMark(deep);
                ASSERT_EQ(*markByteOf(reinterpret_cast<void*>(first)) & MarkBits::kColourMask, MarkBits::kMarked);
                freeHeldNode(deep);
            }
            storeNewNode(deep, kHeldId);
            ASSERT_EQ(deep.slots[0], first) << "the allocator gave the freed address again";
            expectHeldSurvives(deep);
        }, freedWhileMarked);
    }
}

// The stack unchanged since the copy: the final phase reads a few of its
// words, not the whole of it, and what the copy named survives.
TEST(StackCopy, TheFinalPhaseReadsOnlyTheWordsThatChanged)
{
    TestCollector gc;
    FinalizationLog log;
    underDeepStack(gc.get(), &log, [](Deep& deep) {
        storeNewNode(deep, kHeldId);
        startMark(deep);
        drainMark(deep);
        const GCPolicyManager& policy = deep.gc->policy();
        uint64_t before = policy.stackWordsTotal();
        expectHeldSurvives(deep);
        EXPECT_LT(policy.stackWordsTotal() - before, kDeepWords / 8);
    });
}

} // namespace KKgc::test
