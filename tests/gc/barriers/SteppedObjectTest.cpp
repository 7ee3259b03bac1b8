// A large object traced in steps stays marked when the program stores into
// it during a mark: only the slot stored into is marked again (or the step
// holding it, once many slots of the step were stored into), and what it
// holds then survives.

#include "tests/gc/rc/RCTestSupport.h"

#include "gc/collector/GCCollectionHold.h"
#include "gc/collector/GCInternal.h"
#include "gc/roots/GCRoot.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace KKgc::test {

namespace {

constexpr size_t kSlots = 20000;   // 160 KB: a large object of 40 steps
constexpr size_t kStepSlots = 500;
constexpr uint32_t kLateId = 100000;

struct SteppedArray final : GCSteppedObject {
    bool gcTrace(GC* gc, size_t cursor) override
    {
        ++steps;
        size_t from = cursor * kStepSlots, to = std::min(kSlots, from + kStepSlots);
        for (size_t i = from; i < to; ++i)
            gc->markPointer(slots[i]);
        return to < kSlots;
    }
    size_t gcTraceStepOf(size_t offset) const override
    {
        size_t first = size_t(reinterpret_cast<const char*>(slots) - reinterpret_cast<const char*>(this));
        return offset < first ? 0 : (offset - first) / sizeof(Node*) / kStepSlots;
    }
    void gcTraceSlot(GC* gc, size_t offset) override
    {
        ++slotsMarked;
        gc->markPointer(*reinterpret_cast<Node**>(reinterpret_cast<char*>(this) + offset));
    }
    size_t steps = 0;
    size_t slotsMarked = 0;
    Node* slots[kSlots] = {};
};

uint8_t colourOf(const void* object) { return *markByteOf(object) & MarkBits::kColourMask; }

} // namespace

// Stores into the marked array through the barrier: it stays black; each
// slot stored into is marked once more (once for two stores into it before
// any marking), until so many slots of one step were that the step is
// traced again instead. The nodes stored survive, the ones they replace die
// in the next cycle.
TEST(SteppedObject, AStoreDuringTheMarkMarksOnlyItsSlotAgain)
{
    std::vector<size_t> oneStepFilled;
    for (size_t i = 0; i < 40; ++i)
        oneStepFilled.push_back(100 + i);
    struct Case {
        const char* name;
        std::vector<size_t> stores;
        size_t slotsMarked;   // 0: fewer than the slots stored into, with one step traced
    };
    const Case kCases[] = {
        { "slots of two steps", { 10, 11, 15000 }, 3 },
        { "one slot three times", { 10, 10, 10 }, 1 },
        { "40 slots of one step", oneStepFilled, 0 },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FinalizationLog log;
        TestCollector gc;
        SteppedArray* held = new (gc.get(), kNodeFlags) SteppedArray;
        GCRoot root(gc.get(), &held, sizeof(held));
        for (size_t i = 0; i < kSlots; ++i)
            GC::writeBarrier(gc.get(), held, &held->slots[i], newNode(gc.get(), uint32_t(i)));
        gc->collect(CollectOptions::kSkipStackScan);
        for (int i = 0; i < 1000 && !gc->isMarking(); ++i)
            gc->collectionWork();
        ASSERT_TRUE(gc->isMarking());
        GCInternal::markDrain(gc.get());
        ASSERT_EQ(colourOf(held), MarkBits::kMarked);
        // Store n holds node kLateId + n; the last store into a slot is the one that stays.
        std::map<size_t, uint32_t> lastStore;
        runHidden([&] {
            for (uint32_t n = 0; n < c.stores.size(); ++n) {
                GC::writeBarrier(gc.get(), held, &held->slots[c.stores[n]], newNode(gc.get(), kLateId + n));
                lastStore[c.stores[n]] = n;
            }
            return uintptr_t(0);
        });
        EXPECT_EQ(colourOf(held), MarkBits::kMarked);
        held->steps = held->slotsMarked = 0;
        gc->collect(CollectOptions::kSkipStackScan);
        if (c.slotsMarked) {
            EXPECT_EQ(held->slotsMarked, c.slotsMarked);
            EXPECT_EQ(held->steps, 0u);
        } else {
            EXPECT_LT(held->slotsMarked, c.stores.size());
            EXPECT_EQ(held->steps, 1u);
        }
        for (auto [slot, n] : lastStore)
            EXPECT_FALSE(log.finalized(kLateId + n)) << slot;
        gc->collect(CollectOptions::kSkipStackScan);
        for (auto [slot, n] : lastStore) {
            EXPECT_FALSE(log.finalized(kLateId + n)) << slot;
            EXPECT_TRUE(log.finalized(uint32_t(slot))) << slot;
        }
        EXPECT_FALSE(log.finalized(12));
    }
}

// A barrier that names the array as the owner of a slot elsewhere, or names
// no slot, greys the array whole.
TEST(SteppedObject, ABarrierWithoutASlotOfTheObjectGreysItWhole)
{
    for (bool slotElsewhere : { true, false }) {
        SCOPED_TRACE(slotElsewhere ? "a slot elsewhere" : "no slot");
        TestCollector gc;
        SteppedArray* held = new (gc.get(), kNodeFlags) SteppedArray;
        GCRoot root(gc.get(), &held, sizeof(held));
        Node* outside = nullptr;
        for (int i = 0; i < 1000 && !gc->isMarking(); ++i)
            gc->collectionWork();
        ASSERT_TRUE(gc->isMarking());
        GCInternal::markDrain(gc.get());
        ASSERT_EQ(colourOf(held), MarkBits::kMarked);
        if (slotElsewhere)
            GC::writeBarrier(gc.get(), held, &outside, nullptr);
        else
            gc->markingBarrier(held);
        EXPECT_EQ(colourOf(held), MarkBits::kQueued);
        gc->collect(CollectOptions::kSkipStackScan);
    }
}

// An array made while the increments run is queued at once: the increments
// trace it, so the final phase (which would find it through its root) does
// not. What is stored into it before and after that trace survives.
TEST(SteppedObject, AnArrayMadeDuringTheMarkIsTracedByTheIncrements)
{
    FinalizationLog log;
    TestCollector gc;
    for (int i = 0; i < 1000 && !gc->isMarking(); ++i)
        gc->collectionWork();
    ASSERT_TRUE(gc->isMarking());
    SteppedArray* held = new (gc.get(), kNodeFlags) SteppedArray;
    GCRoot root(gc.get(), &held, sizeof(held));
    EXPECT_EQ(colourOf(held), MarkBits::kQueued);
    runHidden([&] {
        GCCollectionHold hold(gc.get());   // no increment before the drain below
        GC::writeBarrier(gc.get(), held, &held->slots[10], newNode(gc.get(), kLateId));
        return uintptr_t(0);
    });
    GCInternal::markDrain(gc.get());
    EXPECT_EQ(colourOf(held), MarkBits::kMarked);
    EXPECT_EQ(held->steps, kSlots / kStepSlots);
    runHidden([&] {
        GCCollectionHold hold(gc.get());
        GC::writeBarrier(gc.get(), held, &held->slots[15000], newNode(gc.get(), kLateId + 1));
        return uintptr_t(0);
    });
    held->steps = 0;
    gc->collect(CollectOptions::kSkipStackScan);
    EXPECT_EQ(held->steps, 0u);
    EXPECT_EQ(held->slotsMarked, 1u);
    EXPECT_FALSE(log.finalized(kLateId));
    EXPECT_FALSE(log.finalized(kLateId + 1));
    gc->collect(CollectOptions::kSkipStackScan);
    EXPECT_FALSE(log.finalized(kLateId));
    EXPECT_FALSE(log.finalized(kLateId + 1));
}

} // namespace KKgc::test
