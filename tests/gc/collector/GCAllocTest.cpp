#include "tests/gc/collector/CollectorTestSupport.h"

#include "base/vmpi/VMPIAlloc.h"
#include "base/vmpi/VMPILog.h"
#include "gc/collector/GCAlloc.h"
#include "gc/collector/GCCollectionHold.h"
#include "gc/collector/GCInternal.h"
#include "gc/collector/SizeClasses.h"
#include "gc/collector/LargeObjectAllocator.h"
#include "gc/collector/RCObject.h"
#include "gc/collector/ZeroCountTable.h"
#include "gc/roots/GCCallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace KKgc::test {

TEST(SizeClasses, IndexTableGivesSmallestFittingClass)
{
    for (uint32_t n = 1; n <= kLargestSmallObject; ++n) {
        uint32_t cls = sizeClassFor(n);
        ASSERT_GE(kSizeClasses[cls], n) << n;
        if (cls > 0) {
            ASSERT_LT(kSizeClasses[cls - 1], n) << n;
        }
    }
    EXPECT_EQ(kSizeClasses[sizeClassFor(8)], 8u);
    EXPECT_EQ(kSizeClasses[sizeClassFor(9)], 16u);
    EXPECT_EQ(sizeClassFor(1968), kSizeClassCount - 1);
}

TEST(SizeClasses, BlockAndLargeObjectLayoutFollowTheHeaderSizes)
{
    EXPECT_EQ(kBlockItemBytes, kPageSize - sizeof(GCBlockHeader));
    EXPECT_EQ(itemsPerBlockFor(8), (kPageSize - sizeof(GCBlockHeader)) / 8);
    // The largest small object plus the large header still fits one page.
    EXPECT_EQ(largeObjectPagesFor(kLargestSmallObject + 1), 1u);
    uint32_t onePage = uint32_t(kPageSize - kLargeHeaderBytes);
    EXPECT_EQ(largeObjectPagesFor(onePage), 1u);
    EXPECT_EQ(largeObjectPagesFor(onePage + 1), 2u);
}

TEST(GCAlloc, DivisionByItemSizeIsExactForEveryOffset)
{
    TestCollector gc;
    for (uint32_t cls = 0; cls < kSizeClassCount; ++cls) {
        void* object = gc->alloc(kSizeClasses[cls], 0);
        auto* block = static_cast<GCBlockHeader*>(pageHeaderOf(object));
        auto* allocator = static_cast<GCAlloc*>(block->allocator);
        uint32_t size = allocator->itemSize();
        ASSERT_EQ(size, kSizeClasses[cls]);
        for (uint32_t offset = 0; offset < allocator->itemsPerBlock() * size; ++offset)
            ASSERT_EQ((uint64_t(offset) * allocator->divisionMultiplier()) >> allocator->divisionShift(), offset / size) << size;
        EXPECT_LT(allocator->divisionMultiplier(), 8192u);
        // Items end at the page end.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block->firstItem) + allocator->itemsPerBlock() * size,
            reinterpret_cast<uintptr_t>(block) + kPageSize);
    }
}

TEST(GCAlloc, FlagsSelectTheAllocatorKind)
{
    struct Case {
        uint32_t flags;
        AllocatorKind kind;
    };
    constexpr Case kCases[] = {
        { 0, AllocatorKind::Opaque },
        { GC::kZero, AllocatorKind::Opaque },
        { GC::kContainsPointers, AllocatorKind::Traced },
        { GC::kFinalize, AllocatorKind::FinalizedOpaque },
        { GC::kContainsPointers | GC::kFinalize, AllocatorKind::FinalizedTraced },
        { GC::kRCObject, AllocatorKind::RefCounted },
        { 0x1F, AllocatorKind::RefCounted },
    };
    TestCollector gc;
    for (const Case& c : kCases) {
        void* object = gc->alloc(24, c.flags);
        auto* allocator = static_cast<GCAlloc*>(pageHeaderOf(object)->allocator);
        EXPECT_EQ(allocator->kind(), c.kind) << c.flags;
        EXPECT_EQ(*markByteOf(object), c.flags & 0x14) << c.flags;
    }
}

TEST(GCAlloc, RequestSizesAtTheSmallObjectBoundsTakeTheirPaths)
{
    struct Case {
        size_t size;
        PageKind page;
        uint32_t itemSize;   // of the block; 0 for a large object
    };
    const Case kCases[] = {
        { 0, PageKind::Block, 8 },
        { 1, PageKind::Block, 8 },
        { 9, PageKind::Block, 16 },
        { kLargestSmallObject, PageKind::Block, kLargestSmallObject },
        { kLargestSmallObject + 1, PageKind::LargeFirst, 0 },
    };
    TestCollector gc;
    for (const Case& c : kCases) {
        void* object = gc->alloc(c.size, GC::kContainsPointers);
        ASSERT_NE(object, nullptr) << c.size;
        EXPECT_EQ(gc->pageKind(uintptr_t(object)), c.page) << c.size;
        if (c.itemSize) {
            EXPECT_EQ(pageHeaderOf(object)->itemSize, c.itemSize) << c.size;
        }
    }
}

TEST(GCAlloc, SmallObjectsArriveZeroedAndKindIndexesUseTheirOwnPages)
{
    TestCollector gc;
    // Whatever a freed item held, counted ones included, is gone when it is handed out again.
    for (uint32_t flags : {0u, uint32_t(GC::kContainsPointers), uint32_t(RCObject::kAllocFlags)}) {
        auto* a = static_cast<uint64_t*>(gc->alloc(64, flags | GC::kZero, 0));
        std::memset(a, 0xAB, 64);
        GC::free(a);
        auto* b = static_cast<uint64_t*>(gc->alloc(64, flags | GC::kZero, 0));
        ASSERT_EQ(b, a) << flags;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(b[i], 0u) << flags << " word " << i;
    }
    auto* b = static_cast<uint64_t*>(gc->alloc(64, 0, 0));
    void* other = gc->alloc(64, 0, 2);
    EXPECT_NE(pageHeaderOf(other), pageHeaderOf(b));
}

TEST(FindBeginning, SmallAndLargeObjectsFromEveryInteriorAddress)
{
    TestCollector gc;
    for (uint32_t size : { 8u, 24u, 136u, 1968u }) {
        auto* object = static_cast<char*>(gc->alloc(size, GC::kContainsPointers));
        uint32_t itemSize = pageHeaderOf(object)->itemSize;
        for (uint32_t offset = 0; offset < itemSize; ++offset)
            ASSERT_EQ(gc->findBeginning(uintptr_t(object + offset)), uintptr_t(object)) << size << " " << offset;
        uintptr_t page = uintptr_t(pageHeaderOf(object));
        EXPECT_EQ(gc->findBeginning(page), 0u);
        EXPECT_EQ(gc->findBeginning(page + sizeof(GCBlockHeader) - 1), 0u);
    }
    // A three-page object.
    size_t size = 2 * kPageSize + 100;
    auto* large = static_cast<char*>(gc->alloc(size, GC::kZero));
    uintptr_t first = uintptr_t(pageHeaderOf(large));
    EXPECT_EQ(uintptr_t(large), first + kLargeHeaderBytes);
    EXPECT_EQ(pageHeaderOf(large)->itemSize, 3 * kPageSize - kLargeHeaderBytes);
    for (size_t offset = 0; offset < size; offset += 61)
        ASSERT_EQ(gc->findBeginning(uintptr_t(large + offset)), uintptr_t(large)) << offset;
    EXPECT_EQ(gc->findBeginning(first + 2 * kPageSize + 5), uintptr_t(large));
    EXPECT_EQ(gc->findBeginning(first + 10), 0u);
    EXPECT_EQ(gc->pageKind(first), PageKind::LargeFirst);
    EXPECT_EQ(gc->pageKind(first + kPageSize), PageKind::LargeContinuation);
    // Freed pages are no longer the collector's.
    GC::free(large);
    EXPECT_EQ(gc->pageKind(first), PageKind::None);
    EXPECT_EQ(gc->findBeginning(first + kPageSize + 8), 0u);
    EXPECT_EQ(gc->findBeginning(uintptr_t(&size)), 0u);
}

TEST(GCAlloc, ExplicitFreeReturnsMemoryAndRunsNoFinalizerTwice)
{
    TestCollector gc;
    FinalizationLog log;
    size_t before = gc->getBytesInUse();
    Node* node = newNode(gc.get(), 1);
    EXPECT_EQ(gc->getBytesInUse(), before + 48);
    delete node;   // destructor, then the allocator's free
    EXPECT_EQ(log.times(1), 1u);
    EXPECT_EQ(gc->getBytesInUse(), before);
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(log.times(1), 1u);
}

TEST(GCAlloc, ObjectFreedWhileQueuedStaysAllocatedButCleared)
{
    GCConfig config;
    config.mode = GCConfig::kModeIncremental;
    TestCollector gc(config);
    FinalizationLog log;
    auto** slots = static_cast<Node**>(gc->allocRootMemory(sizeof(Node*)));
    Node* parent = newNode(gc.get(), 1);
    Node* child = newNode(gc.get(), 2);
    parent->set(gc.get(), 0, child);
    slots[0] = parent;
    // Mark the parent by hand so that the child is queued.
    gc->collectionWork();   // starts a mark (roots are late: nothing queued yet)
    ASSERT_TRUE(gc->isMarking());
    gc->markPointer(parent);
    GCInternal::markDrain(gc.get());
    ASSERT_EQ(*markByteOf(child) & MarkBits::kColourMask, MarkBits::kMarked);
    Node* queued = newNode(gc.get(), 3);
    queued->child[1] = parent;
    gc->markPointer(queued);
    ASSERT_EQ(*markByteOf(queued) & MarkBits::kColourMask, MarkBits::kQueued);
    const GC::ObjectCounts beforeFree = gc->objectCounts();
    GC::free(queued);
    EXPECT_EQ(gc->objectCounts().freed, beforeFree.freed);   // counted when its memory comes back
    EXPECT_EQ(*markByteOf(queued) & MarkBits::kColourMask, MarkBits::kQueued);
    EXPECT_EQ(*markByteOf(queued) & MarkBits::kFinalizable, 0);
    EXPECT_NE(*reinterpret_cast<void**>(queued), nullptr);   // the virtual table stays
    EXPECT_EQ(queued->child[1], nullptr);
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_FALSE(log.finalized(1));
    EXPECT_FALSE(log.finalized(2));
    EXPECT_FALSE(log.finalized(3));   // its finalizer was dropped with the free
    // The cycle under way kept it (it was queued); the next one frees it,
    // and that is where it counts, once.
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    GCInternal::finishLazySweeping(gc.get());
    EXPECT_EQ(gc->objectCounts().freed - beforeFree.freed, 1u);
    EXPECT_EQ(gc->objectCounts().allocated, beforeFree.allocated);
    gc->freeRootMemory(slots);
}

namespace {

// Charges the budget until a cycle driven by collection work has swept.
__attribute__((noinline)) void runCycleFromWork(GC* gc)
{
    uint32_t sweeps = gc->sweeps();
    for (int i = 0; gc->sweeps() == sweeps && i < 1000000; ++i)
        gc->signalAllocWork(16384);
}

} // namespace

// After a cycle's sweep, of an allocator that runs finalizers exactly the
// blocks that hold both survivors and garbage wait for the lazy sweep,
// blocks whose items all survive are ready again, and the bytes in use are
// the survivors'. An allocator with no finalizers leaves every block to be
// judged later; once the lazy sweep has run, no block waits and the bytes in
// use are the survivors' too.
TEST(GCAlloc, SweepLeavesOnlyBlocksWithGarbageToTheLazySweep)
{
    struct Case {
        uint32_t size;
        uint32_t flags;
        uint32_t keepEvery;   // 0: none survive
    };
    const Case cases[] = {
        { 16, 0, 1 }, { 16, 0, 3 }, { 16, 0, 0 },
        { 48, GC::kContainsPointers, 1 }, { 48, GC::kContainsPointers, 2 },
        { 104, GC::kContainsPointers | GC::kFinalize, 1 }, { 104, GC::kContainsPointers | GC::kFinalize, 5 },
        { 1968, GC::kFinalize, 2 }, { 1968, GC::kFinalize, 1 },
    };
    for (const Case& c : cases) {
        TestCollector gc;
        uint32_t perBlock = itemsPerBlockFor(c.size);
        uint32_t count = 3 * perBlock;
        auto** kept = static_cast<void**>(gc->allocRootMemory(count * sizeof(void*)));
        size_t before = gc->getBytesInUse();
        allocateKeeping(gc.get(), kept, count, c.size, c.flags | GC::kZero, c.keepEvery);
        clearStackBelow();
        runCycleFromWork(gc.get());
        uint32_t survivors = c.keepEvery ? (count + c.keepEvery - 1) / c.keepEvery : 0;
        bool someDie = survivors < count;
        if (c.flags & GC::kFinalize) {
            // (The collector's own small blocks are of allocators without finalizers.)
            EXPECT_EQ(GCInternal::blocksToSweep(gc.get()) - GCInternal::blocksLeftToFinalize(gc.get()), someDie && survivors ? 3u : 0u)
                << c.size << " keep every " << c.keepEvery;
        } else {
            EXPECT_GE(GCInternal::blocksLeftToFinalize(gc.get()), 3u) << c.size << " keep every " << c.keepEvery;
            EXPECT_EQ(GCInternal::blocksToSweep(gc.get()), GCInternal::blocksLeftToFinalize(gc.get())) << c.size;
            GCInternal::finishLazySweeping(gc.get());
            EXPECT_EQ(GCInternal::blocksToSweep(gc.get()), 0u) << c.size << " keep every " << c.keepEvery;
        }
        EXPECT_EQ(gc->getBytesInUse(), before + size_t(survivors) * c.size) << c.size << " keep every " << c.keepEvery;
        gc->freeRootMemory(kept);
    }
}

// A sweep leaves its blocks with garbage to the lazy sweep without moving
// them off the with-space list (and an allocator without finalizers leaves
// all its blocks unjudged). Until each is swept, neither an allocation that
// meets one there nor the free of one of its survivors may hand out an item
// the block's sweep then takes back; the lazy sweep still reaches every one
// of them. Each object's last word carries its stamp (the first is the
// free-list link, and a finalized object's first word is its table).
TEST(GCAlloc, BlocksLeftToTheLazySweepHandOutNoItemTheirSweepTakesBack)
{
    struct Case {
        uint32_t size;
        uint32_t flags;
    };
    const Case cases[] = {
        { 16, 0 }, { 48, GC::kContainsPointers }, { 104, GC::kContainsPointers | GC::kFinalize }, { 984, 0 },
    };
    constexpr uintptr_t kSurvivorStamp = 0x5a5a0000, kMadeStamp = 0x6b6b0000;
    for (const Case& c : cases) {
        TestCollector gc;
        uint32_t perBlock = itemsPerBlockFor(c.size);
        uint32_t count = 3 * perBlock - perBlock / 2;   // the last block keeps free items
        uint32_t survivorCount = (count + 1) / 2;
        uint32_t last = c.size / sizeof(uintptr_t) - 1;
        auto** survivors = static_cast<uintptr_t**>(gc->allocRootMemory(count * sizeof(void*)));
        auto** made = static_cast<uintptr_t**>(gc->allocRootMemory(count * sizeof(void*)));
        allocateKeeping(gc.get(), reinterpret_cast<void**>(survivors), count, c.size, c.flags | GC::kZero, 2);
        for (uint32_t i = 0; i < survivorCount; ++i)
            survivors[i][last] = kSurvivorStamp + i;
        clearStackBelow();
        runCycleFromWork(gc.get());
        if (c.flags & GC::kFinalize)
            ASSERT_EQ(GCInternal::blocksToSweep(gc.get()) - GCInternal::blocksLeftToFinalize(gc.get()), 3u) << c.size;
        else
            ASSERT_GE(GCInternal::blocksLeftToFinalize(gc.get()), 3u) << c.size;
        {
            GCCollectionHold hold(gc.get());
            auto make = [&](uint32_t from, uint32_t to) {
                for (uint32_t i = from; i < to; ++i) {
                    made[i] = static_cast<uintptr_t*>(gc->alloc(c.size, c.flags | GC::kZero));
                    made[i][last] = kMadeStamp + i;
                }
            };
            // First from the with-space list, then after every fourth
            // survivor is freed, from what the frees give back.
            make(0, count / 2);
            for (uint32_t i = 0; i < survivorCount; i += 4) {
                GC::free(survivors[i]);
                survivors[i] = nullptr;
            }
            make(count / 2, count);
        }
        clearStackBelow();
        gc->collect(KKgc::CollectOptions::kSkipStackScan);   // its mark starts by finishing the lazy sweep
        EXPECT_EQ(GCInternal::blocksToSweep(gc.get()), 0u) << c.size;
        std::set<uintptr_t*> seen;
        for (uint32_t i = 0; i < survivorCount; ++i) {
            if (!survivors[i])
                continue;
            ASSERT_TRUE(seen.insert(survivors[i]).second) << c.size << " survivor " << i;
            EXPECT_EQ(survivors[i][last], kSurvivorStamp + i) << c.size << " survivor " << i;
            EXPECT_NE(*markByteOf(survivors[i]) & MarkBits::kColourMask, MarkBits::kFree) << c.size << " survivor " << i;
        }
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_TRUE(seen.insert(made[i]).second) << c.size << " made " << i;
            ASSERT_EQ(made[i][last], kMadeStamp + i) << c.size << " made " << i;
            EXPECT_NE(*markByteOf(made[i]) & MarkBits::kColourMask, MarkBits::kFree) << c.size << " made " << i;
        }
        gc->freeRootMemory(made);
        gc->freeRootMemory(survivors);
    }
}

namespace {

// Frees its object from the presweep hook, as a cache of the collector's
// objects clearing its entries would.
struct FreeingHook final : GCCallback {
    using GCCallback::GCCallback;
    void presweep() override
    {
        if (victim)
            GC::free(victim);
        victim = nullptr;
    }
    void* victim = nullptr;
};

// The first block's first item (and its second, when 'keepSecond') in
// 'kept'; the rest of two blocks garbage.
__attribute__((noinline)) void fillTwoBlocks(GC* gc, void** kept, uint32_t size, bool keepSecond)
{
    uint32_t count = 2 * itemsPerBlockFor(size);
    for (uint32_t i = 0; i < count; ++i) {
        void* p = gc->alloc(size, GC::kZero);
        if (i == 0 || (i == 1 && keepSecond))
            kept[i] = p;
    }
}

} // namespace

// An item a presweep hook frees goes on the quick list after the quick lists
// were gathered for the sweep. Its block, holding nothing else alive, is
// released by the finalize walk, or, holding a survivor, left to the lazy
// sweep: neither may hand the item out afterwards, into a page that went
// back to the heap or to a sweep that takes it back.
TEST(GCAlloc, AnItemFreedByAPresweepHookIsNotHandedOutFromItsBlockAfterTheSweep)
{
    constexpr uint32_t kSize = 16;
    constexpr uintptr_t kStamp = 0x7c7c0000;
    for (bool keepSecond : { false, true }) {
        TestCollector gc;
        FreeingHook hook(gc.get());
        uint32_t perBlock = itemsPerBlockFor(kSize);
        auto** kept = static_cast<void**>(gc->allocRootMemory(2 * sizeof(void*)));
        auto** made = static_cast<uintptr_t**>(gc->allocRootMemory(perBlock * sizeof(void*)));
        fillTwoBlocks(gc.get(), kept, kSize, keepSecond);
        hook.victim = kept[0];
        kept[0] = nullptr;
        clearStackBelow();
        gc->collect(KKgc::CollectOptions::kSkipStackScan);
        {
            GCCollectionHold hold(gc.get());
            for (uint32_t i = 0; i < perBlock; ++i) {
                made[i] = static_cast<uintptr_t*>(gc->alloc(kSize, GC::kZero));
                ASSERT_EQ(gc->findBeginning(reinterpret_cast<uintptr_t>(made[i])), reinterpret_cast<uintptr_t>(made[i]))
                    << "keep second " << keepSecond << " item " << i << " is in no block";
                made[i][1] = kStamp + i;
            }
        }
        clearStackBelow();
        gc->collect(KKgc::CollectOptions::kSkipStackScan);   // its mark starts by finishing the lazy sweep
        for (uint32_t i = 0; i < perBlock; ++i) {
            EXPECT_EQ(made[i][1], kStamp + i) << "keep second " << keepSecond << " item " << i;
            EXPECT_NE(*markByteOf(made[i]) & MarkBits::kColourMask, MarkBits::kFree) << "keep second " << keepSecond << " item " << i;
        }
        gc->freeRootMemory(made);
        gc->freeRootMemory(kept);
    }
}

// The zero-count table takes its directories and first block while the
// collector is made: a new collector already holds those pages.
TEST(GCAlloc, ANewCollectorCountsThePagesItsPartsTook)
{
    TestCollector gc;
    const size_t tablePages = 2 * (KKgc::ZeroCountTable::kDirectoryBytes / kPageSize) + KKgc::ZeroCountTable::kBlockBytes / kPageSize;
    EXPECT_GE(gc->heldBytes(), tablePages * kPageSize);
}

TEST(GCAlloc, BlocksWhoseObjectsAllDieGoBackToTheHeap)
{
    TestCollector gc;
    FinalizationLog log;
    size_t heldBefore = gc->heldBytes();
    for (uint32_t i = 0; i < 5000; ++i)
        newNode(gc.get(), i);
    EXPECT_GT(gc->heldBytes(), heldBefore + 50 * kPageSize);
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    for (uint32_t i = 0; i < 5000; ++i)
        ASSERT_TRUE(log.finalized(i)) << i;
    EXPECT_LE(gc->heldBytes(), heldBefore + 2 * kPageSize);
}

// New blocks chain their items in address order: each item once, on the
// item grid, and a block used up before the next is made.
TEST(GCAlloc, NewBlocksHandOutEachOfTheirItemsOnce)
{
    TestCollector gc(GCConfig { 256, true, false, GCConfig::kModeDisabled });
    for (uint32_t itemSize : kSizeClasses) {
        uint32_t perBlock = itemsPerBlockFor(itemSize);
        uint32_t count = 2 * perBlock + 3;
        std::set<uintptr_t> items;
        std::set<uintptr_t> pages;
        for (uint32_t i = 0; i < count; ++i) {
            auto address = reinterpret_cast<uintptr_t>(gc->alloc(itemSize, 0, 3));
            uintptr_t offset = address % kPageSize;
            ASSERT_GE(offset, kPageSize - size_t(perBlock) * itemSize) << itemSize;
            ASSERT_EQ((offset - (kPageSize - size_t(perBlock) * itemSize)) % itemSize, 0u) << itemSize;
            items.insert(address);
            pages.insert(address - offset);
        }
        EXPECT_EQ(items.size(), count) << itemSize;
        EXPECT_EQ(pages.size(), (count + perBlock - 1) / perBlock) << itemSize;
    }
}

// One-word blocks come unzeroed and go back to the heap unscrubbed; what
// later takes their pages (other size classes, large objects, with or
// without kZero) still arrives zeroed. Bytes in use count every item the
// inline path hands out.
TEST(GCAlloc, PagesOfDeadOneWordBlocksArriveZeroedForTheirNextUse)
{
    TestCollector gc;
    constexpr uint32_t kKind = 2;
    constexpr uint32_t kWords = 20'000;   // about 40 blocks
    size_t heldBefore = gc->heldBytes();
    size_t usedBefore = gc->getBytesInUse();
    for (uint32_t round = 0; round < 2; ++round) {
        GCCollectionHold hold(gc.get());
        for (uint32_t i = 0; i < kWords; ++i) {
            auto* word = static_cast<uint64_t*>(gc->alloc(8, 0, kKind));
            *word = ~uint64_t(0);
        }
        EXPECT_EQ(gc->getBytesInUse(), usedBefore + size_t(kWords) * 8) << round;
        EXPECT_GT(gc->heldBytes(), heldBefore + 30 * kPageSize) << round;
        gc->collect(KKgc::CollectOptions::kSkipStackScan);
        EXPECT_EQ(gc->getBytesInUse(), usedBefore) << round;
        EXPECT_LE(gc->heldBytes(), heldBefore + 8 * kPageSize) << round;   // the blocks, not their mark-byte pages
    }
    struct Request { size_t size; uint32_t flags; uint32_t count; };
    constexpr Request kRequests[] = { { 3 * kPageSize, 0, 2 }, { 2 * kPageSize, GC::kZero, 2 }, { kPageSize, 0, 2 }, { 16, 0, 10'000 }, { 64, GC::kZero, 2'000 } };
    for (const Request& r : kRequests) {
        for (uint32_t i = 0; i < r.count; ++i) {
            auto* bytes = static_cast<const uint8_t*>(gc->alloc(r.size, r.flags, kKind));
            size_t nonZero = 0;
            for (size_t b = 0; b < r.size; ++b)
                nonZero += bytes[b] != 0;
            ASSERT_EQ(nonZero, 0u) << r.size << " bytes, flags " << r.flags << ", item " << i;
        }
    }
}

TEST(GCAlloc, FreedItemsBeyondTheQuickListBudgetReturnToTheHeap)
{
    TestCollector gc(GCConfig { 256, true, false, GCConfig::kModeDisabled });
    constexpr size_t kCount = 1'000'000;   // 16 MB of 16-byte items, twice the quick-list budget
    auto* objects = static_cast<void**>(VMPI_alloc(kCount * sizeof(void*)));
    for (size_t i = 0; i < kCount; ++i)
        objects[i] = gc->alloc(16, 0);
    size_t held = gc->heldBytes();
    EXPECT_GT(held, kCount * 16);
    for (size_t i = 0; i < kCount; ++i)
        GC::free(objects[i]);
    VMPI_free(objects);
    EXPECT_EQ(gc->getBytesInUse(), 8u);   // the collector's own sentinel object
    // At most the budget's worth of free items stays on quick lists (and their blocks).
    EXPECT_LT(gc->heldBytes(), size_t(9) << 20);
}

namespace {

struct LargeNode final : GCTraceableObject {
    bool gcTrace(GC* gc, size_t) override
    {
        gc->markPointer(child);
        return false;
    }
    Node* child = nullptr;
    char padding[6000] = {};
};

} // namespace

TEST(LargeObjects, FreedWhileQueuedIsOnlyClearedUntilTheSweep)
{
    TestCollector gc;
    FinalizationLog log;
    auto* large = new (gc->alloc(sizeof(LargeNode), kNodeFlags)) LargeNode;
    large->child = newNode(gc.get(), 1);
    large->padding[100] = 7;
    uintptr_t page = uintptr_t(pageHeaderOf(large));
    EXPECT_EQ(pageHeaderOf(large)->itemSize, 2 * kPageSize - kLargeHeaderBytes);
    gc->collectionWork();   // starts a mark
    ASSERT_TRUE(gc->isMarking());
    gc->markPointer(large);   // queued
    GC::free(large);
    EXPECT_EQ(gc->pageKind(page), PageKind::LargeFirst);
    EXPECT_EQ(large->padding[100], 0);
    EXPECT_EQ(large->child, nullptr);
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    gc->collect(KKgc::CollectOptions::kSkipStackScan);
    EXPECT_EQ(gc->pageKind(page), PageKind::None);
    EXPECT_TRUE(log.finalized(1));
}

namespace {
std::string g_abortLog;
void captureAbortLog(const char* text) { g_abortLog += text; }
} // namespace

TEST(GCAlloc, OverflowingSizeAbortsAsTooLarge)
{
    bool aborted = false;
    g_abortLog.clear();
    VMPI_setLogCallback(&captureAbortLog);
    {
        TestCollector gc;
        try {
            gc->allocExtra(size_t(1) << 31, size_t(1) << 31, 0);
        } catch (const HeapAbort&) {
            aborted = true;
        }
    }
    VMPI_setLogCallback(nullptr);
    EXPECT_TRUE(aborted);
    EXPECT_NE(g_abortLog.find("Implementation limit exceeded: attempting to allocate too-large object\n"), std::string::npos);
}

namespace {

// Dies and, from its destructor, makes a Node (same size and flags, so the
// same allocator) kept in a root array.
struct SpawningNode final : GCTraceableObject {
    explicit SpawningNode(uint32_t nodeId) : id(nodeId) { }
    ~SpawningNode() override
    {
        FinalizationLog::current()->record(id);
        spawned[id] = newNode(gcOfThis(), kSpawnedIds + id);
    }
    bool gcTrace(GC*, size_t) override { return false; }
    GC* gcOfThis() const { return pageHeaderOf(this)->gc; }

    static constexpr uint32_t kSpawnedIds = 1000000;
    static inline Node** spawned = nullptr;
    uint32_t id;
    Node* unused[Node::kChildren] = {};
};
static_assert(sizeof(SpawningNode) == sizeof(Node));

__attribute__((noinline)) void allocateHalfSpawning(GC* gc, Node** kept, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (i % 2)
            new (gc, kNodeFlags) SpawningNode(i);
        else
            kept[i] = newNode(gc, i);
    }
}

} // namespace

// Destructors run by the finalize walk allocate: their objects fill blocks
// made during the walk, enough to grow the allocator's block array under it.
// Every one survives this sweep and the next, each dead object is finalized
// once, and every block is still walked in the sweeps after.
TEST(GCAlloc, ObjectsMadeByDestructorsDuringTheFinalizeWalkSurvive)
{
    for (uint32_t mode : { GCConfig::kModeIncremental, GCConfig::kModeGreedy }) {
        TestCollector gc(GCConfig { 256, true, false, mode });
        FinalizationLog log;
        const uint32_t count = 60 * itemsPerBlockFor(sizeof(Node));
        auto** kept = static_cast<Node**>(gc->allocRootMemory(count * sizeof(Node*)));
        SpawningNode::spawned = static_cast<Node**>(gc->allocRootMemory(count * sizeof(Node*)));
        {
            GCCollectionHold hold(gc.get());
            allocateHalfSpawning(gc.get(), kept, count);
        }
        clearStackBelow();
        gc->collect(KKgc::CollectOptions::kSkipStackScan);
        gc->collect(KKgc::CollectOptions::kSkipStackScan);
        for (uint32_t i = 0; i < count; ++i) {
            if (i % 2 == 0) {
                ASSERT_FALSE(log.finalized(i)) << mode << " " << i;
                continue;
            }
            ASSERT_EQ(log.times(i), 1u) << mode << " " << i;
            Node* made = SpawningNode::spawned[i];
            ASSERT_NE(made, nullptr) << mode << " " << i;
            EXPECT_EQ(made->id, SpawningNode::kSpawnedIds + i) << mode;
            EXPECT_NE(*markByteOf(made) & MarkBits::kColourMask, MarkBits::kFree) << mode << " " << i;
            EXPECT_FALSE(log.finalized(SpawningNode::kSpawnedIds + i)) << mode << " " << i;
        }
        // Every block was finalized in each walk: dropping the first
        // survivors finalizes each of them once.
        std::fill(kept, kept + count, nullptr);
        gc->collect(KKgc::CollectOptions::kSkipStackScan);
        gc->collect(KKgc::CollectOptions::kSkipStackScan);
        for (uint32_t i = 0; i < count; i += 2)
            ASSERT_EQ(log.times(i), 1u) << mode << " " << i;
        gc->freeRootMemory(SpawningNode::spawned);
        SpawningNode::spawned = nullptr;
        gc->freeRootMemory(kept);
    }
}

// A collector makes a small-object allocator on the first allocation that
// needs it and only then: one more per new (kind, size class, kind index),
// none for a second object of the same, and the objects it hands out are
// collected as any other.
TEST(GCAlloc, AllocatorsAreMadeOnTheirFirstAllocation)
{
    struct Row {
        size_t size;
        uint32_t flags;
        uint32_t kindIndex;
    };
    const Row rows[] = {
        { 24, 0, 0 },
        { 24, 0, 1 },                                   // another kind index
        { 24, GC::kContainsPointers, 0 },               // another kind
        { 24, GC::kContainsPointers | GC::kFinalize, 0 },
        { 1000, GC::kZero, 2 },                         // another size class
        { 1968, GC::kZero | GC::kContainsPointers, 3 },
    };
    for (uint32_t mode : { GCConfig::kModeIncremental, GCConfig::kModeGreedy }) {
        TestCollector gc(GCConfig { 256, true, false, mode });
        uint32_t made = GCInternal::madeAllocators(gc.get());
        EXPECT_LE(made, 2u) << mode;   // what the collector itself allocated
        for (const Row& row : rows) {
            void* first = gc->alloc(row.size, row.flags, row.kindIndex);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(GCInternal::madeAllocators(gc.get()), made + 1) << mode << " " << row.size << " " << row.flags;
            gc->alloc(row.size, row.flags, row.kindIndex);
            EXPECT_EQ(GCInternal::madeAllocators(gc.get()), made + 1) << mode << " " << row.size << " " << row.flags;
            ++made;
        }
        size_t before = gc->getBytesInUse();
        clearStackBelow();
        gc->collect(KKgc::CollectOptions::kSkipStackScan);
        EXPECT_LT(gc->getBytesInUse(), before) << mode;
        EXPECT_EQ(GCInternal::madeAllocators(gc.get()), made) << mode;
    }
}

namespace {

// A scanned object of a size and kind no other object of these tests has:
// the allocator that makes it is made when it is first asked for.
struct Holder {
    Node* child;
    char rest[192];
};

// Dies and, from its destructor, makes a Holder kept in a root array: its
// allocator (traced, ahead of the finalized ones in the table) is made
// during the finalize walk, after the walk passed its entry.
struct HolderMakingNode final : GCTraceableObject {
    explicit HolderMakingNode(uint32_t slot, uint32_t partition) : index(slot), kindIndex(partition) { }
    ~HolderMakingNode() override
    {
        GC* gc = pageHeaderOf(this)->gc;
        made[index] = static_cast<Holder*>(gc->alloc(sizeof(Holder), GC::kZero | GC::kContainsPointers, kindIndex));
    }
    bool gcTrace(GC*, size_t) override { return false; }

    static inline Holder** made = nullptr;
    uint32_t index;
    uint32_t kindIndex;
};

__attribute__((noinline)) void allocateHolderMakers(GC* gc, uint32_t count, uint32_t kindIndex)
{
    for (uint32_t i = 0; i < count; ++i)
        new (gc, kNodeFlags) HolderMakingNode(i, kindIndex);
}

} // namespace

// Objects whose allocator a destructor makes during the finalize walk are
// traced in the cycles after it: a child stored into them afterwards lives
// as long as they do (an allocator taken as not yet walked would keep its
// first objects marked through the next mark, and their children unmarked).
TEST(GCAlloc, AnAllocatorMadeDuringTheFinalizeWalkHasItsObjectsTracedLater)
{
    for (uint32_t mode : { GCConfig::kModeIncremental, GCConfig::kModeGreedy }) {
        for (uint32_t kindIndex : { 1u, 3u }) {
            TestCollector gc(GCConfig { 256, true, false, mode });
            FinalizationLog log;
            constexpr uint32_t kCount = 40;
            HolderMakingNode::made = static_cast<Holder**>(gc->allocRootMemory(kCount * sizeof(Holder*)));
            allocateHolderMakers(gc.get(), kCount, kindIndex);
            clearStackBelow();
            gc->collect(KKgc::CollectOptions::kSkipStackScan);
            for (uint32_t i = 0; i < kCount; ++i) {
                Holder* holder = HolderMakingNode::made[i];
                ASSERT_NE(holder, nullptr) << mode << " " << kindIndex << " " << i;
                Node* child = newNode(gc.get(), i);
                GC::writeBarrier(gc.get(), holder, &holder->child, child);
            }
            clearStackBelow();
            for (int round = 0; round < 3; ++round)
                gc->collect(KKgc::CollectOptions::kSkipStackScan);
            for (uint32_t i = 0; i < kCount; ++i) {
                Holder* holder = HolderMakingNode::made[i];
                ASSERT_FALSE(log.finalized(i)) << mode << " " << kindIndex << " " << i;
                ASSERT_NE(*markByteOf(holder->child) & MarkBits::kColourMask, MarkBits::kFree) << mode << " " << kindIndex << " " << i;
                EXPECT_EQ(holder->child->id, i) << mode << " " << kindIndex;
            }
            gc->freeRootMemory(HolderMakingNode::made);
            HolderMakingNode::made = nullptr;
        }
    }
}

namespace {

// Asks for a collection from its destructor, which runs during a sweep.
struct CollectingNode final : GCFinalizedObject {
    explicit CollectingNode(GC* collector) : gc(collector) { }
    ~CollectingNode() override
    {
        gc->collect();
        gc->alloc(64, GC::kContainsPointers);   // and allocates, which may run collection work
        sweepsSeen = gc->sweeps();
    }
    GC* gc;
    static inline uint32_t sweepsSeen = 0;
};

} // namespace

TEST(GCAlloc, CollectionRequestedDuringASweepDoesNothing)
{
    for (uint32_t mode : { GCConfig::kModeIncremental, GCConfig::kModeGreedy }) {
        TestCollector gc(GCConfig { 256, true, false, mode });
        new (gc.get(), GC::kZero) CollectingNode(gc.get());
        uint32_t before = gc->sweeps();
        gc->collect(KKgc::CollectOptions::kSkipStackScan);
        EXPECT_EQ(CollectingNode::sweepsSeen, before + 1) << mode;
        EXPECT_EQ(gc->sweeps(), before + 1) << mode;
        EXPECT_FALSE(gc->isMarking());
    }
}

// Holds nest; what allocation owes under them runs at the first
// allocation after the last one ends, in both modes that collect.
TEST(GCAlloc, HeldCollectionWorkRunsAtTheFirstAllocationAfterTheHold)
{
    for (uint32_t mode : { GCConfig::kModeGreedy, GCConfig::kModeIncremental }) {
        TestCollector gc(GCConfig { 16, true, false, mode });
        auto progress = [&] { return gc->sweeps() + gc->markIncrements() + uint32_t(gc->isMarking()); };
        // Far past the incremental budget of 16 pages.
        auto allocateMuch = [&] {
            for (int i = 0; i < 2000; ++i)
                gc->alloc(256, 0);
        };
        uint32_t before = progress(), sweepsBefore = gc->sweeps();
        {
            GCCollectionHold outer(gc.get());
            {
                GCCollectionHold inner(gc.get());
                allocateMuch();
            }
            allocateMuch();
            EXPECT_EQ(progress(), before) << mode;
        }
        gc->alloc(256, 0);
        EXPECT_GT(progress(), before) << mode;
        if (mode == GCConfig::kModeGreedy) {
            EXPECT_EQ(gc->sweeps(), sweepsBefore + 1);
        }
    }
}

} // namespace KKgc::test
