// Roots whose stores the program reports: during a mark the collector reads
// again only the pieces stored into, and what it reads is what keeps
// objects alive.

#include "tests/gc/rc/RCTestSupport.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/collector/GCInternal.h"
#include "gc/policy/GCPolicyManager.h"
#include "gc/roots/GCRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace KKgc::test {

namespace {

constexpr size_t kSlots = 10000;   // 80000 bytes: 41 pieces of 1968 bytes
constexpr uint32_t kLateId = 50000;

struct RootRange {
    explicit RootRange(GC* gc, bool tracked)
        : slots(static_cast<Node**>(VMPI_alloc(kSlots * sizeof(Node*), base::kAllocZero)))
        , root(tracked ? new GCRoot(gc, slots, kSlots * sizeof(Node*), GCRoot::Tracked {})
                       : new GCRoot(gc, slots, kSlots * sizeof(Node*)))
    {
        for (size_t i = 0; i < kSlots; ++i)
            store(i, newNode(gc, uint32_t(i)));
    }
    ~RootRange()
    {
        root.reset();
        VMPI_free(slots);
    }
    void store(size_t i, Node* value)
    {
        if (root->isTracked())
            GC::writeBarrierRoot(root.get(), &slots[i], value);
        else
            slots[i] = value;
    }
    Node** slots;
    std::unique_ptr<GCRoot> root;
};

// Starts a mark and reads everything the roots hold.
void startMarking(GC* gc)
{
    gc->collectionWork();
    ASSERT_TRUE(gc->isMarking());
    GCInternal::markDrain(gc);
}

struct StoreCase {
    const char* name;
    bool tracked;
    bool incrementAfterStore;   // the stored piece read by an increment, else by the final phase
};

} // namespace

// A node made during the mark and stored over the only reference to
// another: the new one lives; the old one, marked before the store, dies in
// the next cycle. A tracked root has only the piece stored into read again
// (246 words), an untracked one is read whole in the final phase.
TEST(TrackedRoots, AStoreDuringTheMarkIsReadAgainAndOnlyItsPiece)
{
    const StoreCase cases[] = {
        { "tracked, read by an increment", true, true },
        { "tracked, read by the final phase", true, false },
        { "untracked", false, false },
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        FinalizationLog log;
        TestCollector gc;
        RootRange range(gc.get(), c.tracked);
        startMarking(gc.get());
        uint64_t wordsBefore = gc->policy().rootWordsTotal();
        runHidden([&] {
            range.store(5000, newNode(gc.get(), kLateId));
            return uintptr_t(0);
        });
        if (c.incrementAfterStore)
            gc->collectionWork();   // an increment, or the final phase when the cycle's budget is spent
        if (gc->isMarking())
            gc->collect(CollectOptions::kSkipStackScan);
        uint64_t words = gc->policy().rootWordsTotal() - wordsBefore;
        if (c.tracked)
            EXPECT_LE(words, 2 * 246u);   // the piece, and what other roots hold
        else
            EXPECT_GE(words, kSlots);
        EXPECT_FALSE(log.finalized(kLateId));
        gc->collect(CollectOptions::kSkipStackScan);
        EXPECT_FALSE(log.finalized(kLateId));
        EXPECT_TRUE(log.finalized(5000));
    }
}

// A tracked root removed while the pieces stored into wait on the stacks:
// the marker never reads its memory again (what it now holds dies).
TEST(TrackedRoots, RemovedWhilePiecesWaitLeavesNoReferenceToItsMemory)
{
    FinalizationLog log;
    TestCollector gc;
    auto* range = new RootRange(gc.get(), true);
    startMarking(gc.get());
    runHidden([&] {
        for (size_t i : { size_t(0), size_t(3000), size_t(9999) })
            range->store(i, newNode(gc.get(), kLateId + uint32_t(i)));
        Node* stray = newNode(gc.get(), kLateId - 1);
        Node** slots = range->slots;
        range->root.reset();
        for (size_t i = 0; i < kSlots; ++i)
            slots[i] = stray;
        return uintptr_t(0);
    });
    gc->collect(CollectOptions::kSkipStackScan);
    EXPECT_TRUE(log.finalized(kLateId - 1));
    EXPECT_TRUE(log.finalized(kLateId + 3000));
    delete range;
}

// A tracked root given a new range during the mark has all of it read.
TEST(TrackedRoots, ARangeSetDuringTheMarkIsReadWhole)
{
    FinalizationLog log;
    TestCollector gc;
    RootRange range(gc.get(), true);
    auto** other = static_cast<Node**>(VMPI_alloc(kSlots * sizeof(Node*), base::kAllocZero));
    startMarking(gc.get());
    runHidden([&] {
        for (size_t i = 0; i < kSlots; i += 1000)
            other[i] = newNode(gc.get(), kLateId + uint32_t(i));   // plain stores before the range is set
        range.root->set(other, kSlots * sizeof(Node*));
        return uintptr_t(0);
    });
    gc->collect(CollectOptions::kSkipStackScan);
    for (size_t i = 0; i < kSlots; i += 1000)
        EXPECT_FALSE(log.finalized(kLateId + uint32_t(i))) << i;
    gc->collect(CollectOptions::kSkipStackScan);
    EXPECT_TRUE(log.finalized(1));
    range.root->set(range.slots, kSlots * sizeof(Node*));
    VMPI_free(other);
}

// A tracked root made on another thread during the mark has no piece
// queued for the increments (the stacks are the collector thread's): the
// final phase reads it all the same.
TEST(TrackedRoots, ARootMadeOnAnotherThreadDuringTheMarkIsReadByTheFinalPhase)
{
    FinalizationLog log;
    TestCollector gc;
    RootRange range(gc.get(), true);
    auto** other = static_cast<Node**>(VMPI_alloc(kSlots * sizeof(Node*), base::kAllocZero));
    startMarking(gc.get());
    runHidden([&] {
        other[7000] = newNode(gc.get(), kLateId);
        return uintptr_t(0);
    });
    GCRoot* made = nullptr;
    std::thread([&] { made = new GCRoot(gc.get(), other, kSlots * sizeof(Node*), GCRoot::Tracked {}); }).join();
    ASSERT_TRUE(gc->isMarking());
    gc->collect(CollectOptions::kSkipStackScan);
    EXPECT_FALSE(log.finalized(kLateId));
    delete made;
    gc->collect(CollectOptions::kSkipStackScan);
    EXPECT_TRUE(log.finalized(kLateId));
    VMPI_free(other);
}

} // namespace KKgc::test
