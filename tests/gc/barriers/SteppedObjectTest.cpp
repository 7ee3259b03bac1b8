// A large object traced in steps stays marked when the program stores into
// it during a mark: only the step holding the slot is traced again, and
// what it holds then survives.

#include "tests/gc/rc/RCTestSupport.h"

#include "gc/collector/GCInternal.h"
#include "gc/roots/GCRoot.h"

#include <algorithm>
#include <cstddef>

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
    size_t steps = 0;
    Node* slots[kSlots] = {};
};

uint8_t colourOf(const void* object) { return *markByteOf(object) & MarkBits::kColourMask; }

} // namespace

// Stores into the marked array through the barrier: it stays black, the
// step of each slot is traced once more (one step for two stores into it
// before any marking), and the nodes stored survive while the ones they
// replace die in the next cycle.
TEST(SteppedObject, AStoreDuringTheMarkTracesOnlyItsStepAgain)
{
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
    runHidden([&] {
        for (size_t i : { size_t(10), size_t(11), size_t(15000) })
            GC::writeBarrier(gc.get(), held, &held->slots[i], newNode(gc.get(), kLateId + uint32_t(i)));
        return uintptr_t(0);
    });
    EXPECT_EQ(colourOf(held), MarkBits::kMarked);
    held->steps = 0;
    gc->collect(CollectOptions::kSkipStackScan);
    EXPECT_EQ(held->steps, 2u);
    for (size_t i : { size_t(10), size_t(11), size_t(15000) })
        EXPECT_FALSE(log.finalized(kLateId + uint32_t(i))) << i;
    gc->collect(CollectOptions::kSkipStackScan);
    for (size_t i : { size_t(10), size_t(11), size_t(15000) }) {
        EXPECT_FALSE(log.finalized(kLateId + uint32_t(i))) << i;
        EXPECT_TRUE(log.finalized(uint32_t(i))) << i;
    }
    EXPECT_FALSE(log.finalized(12));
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

} // namespace KKgc::test
