// Write barriers during incremental marking, counting stores, slot moves and
// the atom barrier's tag rules.

#include "tests/gc/rc/RCTestSupport.h"

#include "gc/barriers/AtomBarriers.h"
#include "gc/barriers/GCMember.h"
#include "gc/collector/GCInternal.h"

#include <gtest/gtest.h>

namespace KKgc::test {
namespace {

// Two pointers that are traced alike but stored differently: the member assigns through the
// barrier, the raw one does not. Returning false ends the trace after one step.
struct Holder final : GCTraceableObject {
    bool gcTrace(GC* gc, size_t) override
    {
        gc->markPointer(member.get());
        gc->markPointer(raw);
        return false;
    }
    GCMember<Node> member;
    Node* raw = nullptr;
};

// Keeps only the colour bits of the mark byte: 0 is white, kQueued grey and kMarked black.
uint8_t colourOf(const void* object) { return *markByteOf(object) & MarkBits::kColourMask; }

// Queues the object and drains the mark stack, which traces it and leaves it black. Callers start
// a mark first.
void makeBlack(GC* gc, const void* object)
{
    gc->markPointer(object);
    GCInternal::markDrain(gc);
    ASSERT_EQ(colourOf(object), MarkBits::kMarked);
}

// Starts an incremental mark with nothing left to trace.
void startMarking(GC* gc)
{
    // One unit of work must be enough to begin a mark on these small heaps; the assertion holds
    // the callers to that.
    gc->collectionWork();
    ASSERT_TRUE(gc->isMarking());
    GCInternal::markDrain(gc);
}

TEST(WriteBarrier, StoreIntoBlackContainerGreysItAndKeepsTheValue)
{
    FinalizationLog log;
    TestCollector gc;
    auto** root = static_cast<Holder**>(gc->allocRootMemory(2 * sizeof(void*)));
    root[0] = new (gc.get(), kNodeFlags) Holder;
    root[1] = new (gc.get(), kNodeFlags) Holder;
    startMarking(gc.get());
    makeBlack(gc.get(), root[0]);
    makeBlack(gc.get(), root[1]);
    // The nodes are made in a hidden frame, because the collection below scans the stack and a
    // leftover address would keep node 2 alive.
    runHidden([&] {
        root[0]->member = newNode(gc.get(), 1);   // through the barrier
        root[1]->raw = newNode(gc.get(), 2);      // no barrier: hidden from the marker
        return uintptr_t(0);
    });
    // The grey container will be traced again, which is how node 1 gets found. The black one will
    // not, so its raw pointer is never seen.
    EXPECT_EQ(colourOf(root[0]), MarkBits::kQueued);
    EXPECT_EQ(colourOf(root[1]), MarkBits::kMarked);
    gc->collect();
    EXPECT_FALSE(log.finalized(1));
    EXPECT_TRUE(log.finalized(2));
    gc->freeRootMemory(root);
}

TEST(WriteBarrier, StoreIntoWhiteOrGreyContainerChangesNothing)
{
    TestCollector gc;
    auto** root = static_cast<Holder**>(gc->allocRootMemory(2 * sizeof(void*)));
    root[0] = new (gc.get(), kNodeFlags) Holder;
    startMarking(gc.get());
    root[1] = new (gc.get(), kNodeFlags) Holder;   // white: made after the roots were scanned
    Node* node = newNode(gc.get(), 1);
    root[1]->member = node;
    // A white container needs no help from the barrier: its trace is still to come and will read
    // the new value.
    EXPECT_EQ(colourOf(root[1]), 0);
    // Makes the container grey by hand. The queued colour stands for an entry on the mark stack,
    // so both are set.
    ASSERT_TRUE(gc->pushMarkStack(root[1]));
    *markByteOf(root[1]) |= MarkBits::kQueued;
    root[1]->member.set(gc.get(), root[1], node);
    EXPECT_EQ(colourOf(root[1]), MarkBits::kQueued);
    // Finishes the mark, which uses up the queued entry while the container is still rooted.
    gc->collect();
    gc->freeRootMemory(root);
}

TEST(WriteBarrierRC, SameValueAndClearingTheOnlyReference)
{
    TestCollector gc;
    auto** root = static_cast<Counted**>(gc->allocRootMemory(2 * sizeof(void*)));
    Counted* owner = root[0] = newCounted(gc.get(), 1);
    Counted* value = root[1] = newCounted(gc.get(), 2);
    GC::writeBarrierRC(gc.get(), owner, &owner->child, value);
    // The root slot holds the value too, but only the barrier's store is counted.
    EXPECT_EQ(value->refCount(), 1u);
    EXPECT_FALSE(value->isInZeroCountTable());
    // The whole count word and the table size are kept, to show that storing the same value again
    // by three routes changes neither. A release before the new count would pass through zero and
    // could add a table entry.
    uint32_t word = value->countWord();
    uint32_t entries = gc->zeroCountTable().count();
    GC::writeBarrierRC(gc.get(), owner, &owner->child, value);
    GC::writeBarrierRCFindContainer(&owner->child, value);
    owner->child = value;
    EXPECT_EQ(value->countWord(), word);
    EXPECT_EQ(gc->zeroCountTable().count(), entries);
    GC::writeBarrierRCClear(&owner->child);
    EXPECT_EQ(owner->child.get(), nullptr);
    // A count of zero puts the object in the table without freeing it, so it can still be read
    // here.
    EXPECT_TRUE(value->isInZeroCountTable());
    EXPECT_EQ(value->refCount(), 0u);
    // Low flag bits of a stored value are ignored by the counting.
    GC::writeBarrierRC(gc.get(), owner, &owner->other, reinterpret_cast<char*>(value) + 1);
    EXPECT_EQ(value->refCount(), 1u);
    GC::writeBarrierRCClear(&owner->other);
    EXPECT_EQ(value->refCount(), 0u);
    gc->freeRootMemory(root);
}

TEST(MoveSlots, ReGreysOnlyLargeMarkedContainers)
{
    TestCollector gc;
    struct Case {
        size_t bytes;
        uint8_t colourAfter;
    };
    // The same moves run on a small and a large container; only the large one has to go back to
    // the mark stack.
    constexpr Case kCases[] = { { 64, MarkBits::kMarked }, { 4000, MarkBits::kQueued } };
    for (const Case& c : kCases) {
        auto** root = static_cast<uintptr_t**>(gc->allocRootMemory(sizeof(void*)));
        auto* slots = static_cast<uintptr_t*>(gc->alloc(c.bytes, GC::kContainsPointers | GC::kZero));
        *root = slots;
        // Fills the slots with 8, 16, 24, 32, 40 and 48, so each value tells where it came from.
        for (uintptr_t i = 0; i < 6; ++i)
            slots[i] = (i + 1) * 8;
        startMarking(gc.get());
        makeBlack(gc.get(), slots);
        // Offsets are in bytes, the count in slots: slots 0 to 2 go to 2 to 4. The ranges share
        // slot 2, so its 24 must be read before the 8 lands there. The last argument zeroes the
        // slots left behind, here 0 and 1.
        GC::moveSlots(gc.get(), slots, 2 * sizeof(void*), 0, 3, true);
        EXPECT_EQ(colourOf(slots), c.colourAfter) << c.bytes;
        const uintptr_t moved[] = { 0, 0, 8, 16, 24, 48 };
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(slots[i], moved[i]) << c.bytes << " slot " << i;
        // Slots 3 to 5, holding 16, 24 and 48, move to the front and leave zeros.
        GC::moveSlots(gc.get(), slots, 0, 3 * sizeof(void*), 3, true);   // down, overlapping
        const uintptr_t back[] = { 16, 24, 48, 0, 0, 0 };
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(slots[i], back[i]) << c.bytes << " slot " << i;
        // Turns 16, 24, 48 into 48, 24, 16; the middle slot stays as it is.
        GC::reverseSlots(gc.get(), slots, 0, 3);
        EXPECT_EQ(slots[0], 48u);
        EXPECT_EQ(slots[2], 16u);
        // Ends this mark, so that the next case can start its own.
        gc->collect();
        gc->freeRootMemory(root);
    }
}

TEST(AtomBarrier, CountsObjectTagsAndBarriersPointerTags)
{
    TestCollector gc;
    auto** root = static_cast<Counted**>(gc->allocRootMemory(2 * sizeof(void*)));
    Counted* owner = root[0] = newCounted(gc.get(), 1);
    Counted* value = root[1] = newCounted(gc.get(), 2);
    // Views the counted member as a raw atom word, so tagged values can be stored in it.
    auto* slot = reinterpret_cast<uintptr_t*>(&owner->child);
    uintptr_t address = reinterpret_cast<uintptr_t>(value);
    struct Case {
        uintptr_t atom;
        uint32_t refCountAfter;
    };
    // The cases share one slot and their order matters. Each store releases the atom before it, so
    // three counted stores in a row leave 1, not 3, and the null object brings it to 0. The low
    // three bits are the tag: the integer 42 is 42 x 8 + 6 = 342.
    const Case kCases[] = {
        { address | AtomTags::kObject, 1 },
        { address | AtomTags::kString, 1 },
        { address | AtomTags::kNamespace, 1 },
        { AtomTags::kNullObject, 0 },
        { (uintptr_t(42) << 3) | 6, 0 },   // integer
        { 4, 0 },                          // undefined
        { 13, 0 },                         // true
    };
    for (const Case& c : kCases) {
        atomWriteBarrier(gc.get(), owner, slot, c.atom);
        EXPECT_EQ(*slot, c.atom);
        EXPECT_EQ(value->refCount(), c.refCountAfter) << c.atom;
    }
    // The slot still holds 13, which is not counted, so only the new reference shows in the count.
    atomWriteBarrierInit(gc.get(), owner, slot, address | AtomTags::kObject);
    EXPECT_EQ(value->refCount(), 1u);
    clearAtomSlot(slot);
    EXPECT_EQ(*slot, 0u);
    EXPECT_EQ(value->refCount(), 0u);
    uintptr_t range[3] = { address | AtomTags::kString, 0, 0 };
    // The array was filled without a barrier, so the reference its first entry holds is counted by
    // hand. Releasing the range takes it away again and writes the null object over all three
    // entries, the zero ones included.
    value->incRef();
    releaseAtomRange(range, 3, AtomTags::kNullObject);
    EXPECT_EQ(range[0], AtomTags::kNullObject);
    EXPECT_EQ(range[2], AtomTags::kNullObject);
    EXPECT_EQ(value->refCount(), 0u);
    // A double atom is not counted but greys a black container while marking.
    auto* box = static_cast<double*>(gc->alloc(sizeof(double), 0));
    startMarking(gc.get());
    makeBlack(gc.get(), owner);
    atomWriteBarrier(gc.get(), owner, slot, reinterpret_cast<uintptr_t>(box) | AtomTags::kDouble);
    // The box is a collector allocation, so a black owner must be traced again to reach it,
    // although no count is kept for it.
    EXPECT_EQ(colourOf(owner), MarkBits::kQueued);
    EXPECT_EQ(value->refCount(), 0u);
    *slot = 0;
    gc->collect();
    gc->freeRootMemory(root);
}

} // namespace
} // namespace KKgc::test
