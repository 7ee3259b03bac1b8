// StringRep16 as a collected object: its layout and allocation, chains that
// live while reachable and are finalized after, stores during incremental
// marking, and the too-large abort of its unit blocks.

#include "tests/gc/util/string16/String16TestSupport.h"

#include "base/vmpi/VMPIAlloc.h"
#include "base/vmpi/VMPILog.h"
#include "gc/GCLayout.h"
#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GCInternal.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/heap/HeapAbort.h"
#include "tests/gc/rc/RCTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstring>
#include <functional>
#include <string>

namespace KKgc::test {
namespace {

using StringRep16Collection = String16Test;
INSTANTIATE_STRING16_MODES(StringRep16Collection);
// Stores during marking need marking to stay in progress between allocations.
using StringRep16Marking = String16Test;
INSTANTIATE_TEST_SUITE_P(Incremental, StringRep16Marking, ::testing::Values(GCConfig::kModeIncremental), modeName);

uint8_t colourOf(const void* object) { return *markByteOf(object) & MarkBits::kColourMask; }

// Slots the collector scans: strings, and weak references to watched objects.
struct RootSlots {
    explicit RootSlots(GC* collector) : gc(collector)
    {
        slots = static_cast<void**>(gc->allocRootMemory(kCount * sizeof(void*)));
    }
    ~RootSlots() { gc->freeRootMemory(slots); }
    StringRep16*& string(int i) { return reinterpret_cast<StringRep16*&>(slots[i]); }
    GCWeakRef*& watch(int i) { return reinterpret_cast<GCWeakRef*&>(slots[kWatchBase + i]); }

    static constexpr int kWatchBase = 4;
    static constexpr int kCount = 16;
    GC* gc;
    void** slots;
};

// Whether any of the leaks LeakSanitizer can see now exist (false without it).
bool leaksNow()
{
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

TEST(StringRep16Layout, SizeFollowsThePointerSize)
{
    EXPECT_EQ(stringRep16BytesFor(4), 36u);
    EXPECT_EQ(stringRep16BytesFor(8), 64u);
    EXPECT_EQ(sizeof(StringRep16), kStringRep16Bytes);
}

TEST_P(StringRep16Collection, StringsAreExactlyTracedFinalizedObjectsWithPointerFreeUnits)
{
    StringRep16* s = str("abc");
    EXPECT_EQ(*markByteOf(s) & (MarkBits::kFinalizable | MarkBits::kExactlyTraced),
        MarkBits::kFinalizable | MarkBits::kExactlyTraced);
    EXPECT_TRUE(pageHeaderOf(s)->containsPointers);
    EXPECT_EQ(pageHeaderOf(s)->gc, gc.get());
    const uint16_t* chars = s->chars();
    EXPECT_FALSE(pageHeaderOf(chars)->containsPointers);
    EXPECT_EQ(gc->findBeginning(reinterpret_cast<uintptr_t>(chars)), reinterpret_cast<uintptr_t>(chars));
    EXPECT_EQ(&s->context(), &context);
    EXPECT_EQ(&String16Context::of(context.empty()), &context);
}

TEST_P(StringRep16Collection, ChainLivesWhileRootedAndIsFinalizedAfter)
{
    RootSlots roots(gc.get());
    runHidden([&] {
        StringRep16* s = str("ab");
        VMPI_free(s->toUTF8Dup());                     // fills the UTF-8 cache of a flat string
        roots.watch(0) = gc->getWeakRef(s);            // the leftmost string
        StringRep16::concat(s, str("cd"));
        roots.watch(1) = gc->getWeakRef(s);            // a middle node
        StringRep16::concat(s, str("ef"));
        for (int i = 0; i < 40; ++i)
            StringRep16::concat(s, str("g"));
        StringRep16* mixed = str("MiXed");
        roots.watch(3) = gc->getWeakRef(mixed->internedLowerCase());
        roots.string(1) = mixed;                       // holds its twin
        StringRep16::concat(s, mixed);
        // Owned system-heap text that only the destructor frees.
        s->adoptAuxText(static_cast<char*>(VMPI_alloc(24, base::kAllocZero)));
        roots.watch(2) = gc->getWeakRef(s);
        roots.string(0) = s;
        return uintptr_t(0);
    });
    gc->collect();
    gc->collect();
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(roots.watch(i)->peek(), nullptr) << i;
    ASSERT_FALSE(roots.string(0)->isFlat());
    EXPECT_EQ(units(roots.string(0)), u"abcdef" + std::u16string(40, u'g') + u"MiXed");

    roots.string(0) = nullptr;
    gc->collect();
    gc->collect();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(roots.watch(i)->peek(), nullptr) << i;
    // The interned twin lives as long as a string that holds it.
    EXPECT_NE(roots.watch(3)->peek(), nullptr);
    EXPECT_EQ(context.internedCount(), 1);
    roots.string(1) = nullptr;
    gc->collect();
    gc->collect();
    EXPECT_EQ(roots.watch(3)->peek(), nullptr);
    EXPECT_EQ(context.internedCount(), 0);
    // The destructor freed the aux text and the UTF-8 form: nothing in the
    // collector's pages points to system-heap memory any more.
    EXPECT_FALSE(leaksNow());
}

TEST_P(StringRep16Marking, StoresDuringMarkingKeepWhatTheyReach)
{
    RootSlots roots(gc.get());
    roots.string(0) = str("right");
    runHidden([&] {
        StringRep16* node = str("right");
        StringRep16::concat(node, str("tail"));
        roots.string(1) = node;
        return uintptr_t(0);
    });
    gc->collectionWork();
    ASSERT_TRUE(gc->isMarking());
    GCInternal::markDrain(gc.get());
    StringRep16* black = roots.string(1);
    gc->markPointer(black);
    GCInternal::markDrain(gc.get());
    ASSERT_EQ(colourOf(black), MarkBits::kMarked);

    runHidden([&] {
        // A node made while marking, its left part new as well and reachable only through it.
        StringRep16* node = str("left");
        roots.watch(0) = gc->getWeakRef(node);
        StringRep16::concat(node, roots.string(0));
        roots.string(2) = node;
        // Flattening the black node stores a new block into it: the barrier greys it again.
        roots.watch(1) = gc->getWeakRef(const_cast<uint16_t*>(black->chars()));
        return uintptr_t(0);
    });
    EXPECT_EQ(colourOf(black), MarkBits::kQueued);
    // This cycle runs to its end (a full collection would retrace everything).
    for (int i = 0; i < 1000 && gc->isMarking(); ++i)
        gc->collectionWork();
    ASSERT_FALSE(gc->isMarking());
    EXPECT_NE(roots.watch(0)->peek(), nullptr);
    EXPECT_NE(roots.watch(1)->peek(), nullptr);
    EXPECT_EQ(units(roots.string(2)), u"leftright");
    EXPECT_EQ(units(black), u"righttail");
}

std::string g_abortLog;
void captureAbortLog(const char* text) { g_abortLog += text; }

TEST(StringRep16TooLarge, UnitBlocksAndUtilitySizesAbortThroughTheHeap)
{
    const std::function<void(GC*)> triggers[] = {
        [](GC* gc) { StringRep16::allocUTF16Units(gc, -1); },
        [](GC* gc) { StringRep16::allocUTF16Units(gc, 0x40000000); },
        [](GC*) { VMPI_signalObjectTooLarge(); },
    };
    VMPI_setLogCallback(&captureAbortLog);
    int index = 0;
    for (const auto& trigger : triggers) {
        g_abortLog.clear();
        bool aborted = false;
        {
            TestCollector gc;
            try {
                trigger(gc.get());
            } catch (const HeapAbort&) {
                aborted = true;
            }
        }
        EXPECT_TRUE(aborted) << index;
        EXPECT_EQ(g_abortLog, "Implementation limit exceeded: attempting to allocate too-large object\nerror: out of memory\n") << index;
        ++index;
    }
    VMPI_setLogCallback(nullptr);
}

} // namespace
} // namespace KKgc::test
