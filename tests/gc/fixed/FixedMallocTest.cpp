/*
 * Exercises the allocator behind FixedMalloc: the table of item sizes, blocks of small items,
 * whole-page allocations, refused requests and the per-thread caches. Tests take a slice, allocate
 * and free through it, then compare bytesInUse(), blockCount() and totalPages() with exact values.
 * The two counters answer different questions: a freed item leaves bytesInUse() at once, while its
 * block can stay in totalPages() as long as a live thread caches the item. For that reason tests
 * that expect zero pages after freeing small items do the freeing on worker threads and join them
 * first. The final two tests replace the heap itself while caches filled from the old one still
 * exist.
 */
#include "base/FaultInjection.h"
#include "gc/GCLayout.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/FixedMalloc.h"
#include "tests/support/BoundedWait.h"
#include "tests/gc/GCTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace KKgc {
namespace {

using test::ScopedHeap;
using test::smallHeapConfig;

TEST(FixedMallocLayout, ClassSizesFollowFromTheItemArea)
{
    // The classes above 128 bytes: largest multiple of 8 with k items per block.
    EXPECT_EQ(kFixedBlockItemBytes, kPageSize - sizeof(FixedBlock));
    // The two bounds together pin each size from both sides: k items of this size fit in a block,
    // and k items of the next multiple of 8 no longer do.
    for (size_t i = 0; i < kFixedItemsPerBlockOfLargeClasses.size(); ++i) {
        uint32_t k = kFixedItemsPerBlockOfLargeClasses[i];
        // Index 17 is the first class above 128 bytes; before it come the 4-byte class and the
        // sixteen multiples of 8 from 8 to 128.
        uint32_t size = kFixedItemSizes[17 + i];
        EXPECT_EQ(size % 8, 0u);
        EXPECT_GE(kFixedBlockItemBytes / size, k) << size;
        EXPECT_LT(kFixedBlockItemBytes / (size + 8), k) << size;
    }
    // With the 32-bit item area the same formula gives the 32-bit table.
    constexpr uint32_t kThirtyTwoBitArea = 4064;
    // With two items per block 4064 / 2 gives 2032, already a multiple of 8; with three, 4064 / 3
    // is 1354, and masking the low three bits gives 1352.
    const uint32_t thirtyTwoBit[] = { 144, 160, 176, 184, 192, 200, 208, 224, 232, 248, 264, 288,
        312, 336, 368, 400, 448, 504, 576, 672, 808, 1016, 1352, 2032 };
    for (size_t i = 0; i < kFixedItemsPerBlockOfLargeClasses.size(); ++i)
        EXPECT_EQ((kThirtyTwoBitArea / kFixedItemsPerBlockOfLargeClasses[i]) & ~7u, thirtyTwoBit[i]);
}

TEST(FixedMallocLayout, ClassChoiceIsTheSmallestThatFits)
{
    // Trying each size, including 0 and the largest item, catches a lookup that is off by one at a
    // class boundary.
    for (size_t n = 0; n <= kFixedLargestItem; ++n) {
        uint32_t cls = FixedMalloc::classIndexFor(n);
        ASSERT_GE(kFixedItemSizes[cls], n) << n;
        // Class 0 has no smaller neighbour to compare with. For the others, the class below must
        // be too small, or the choice wasted space.
        if (cls > 0) {
            ASSERT_LT(kFixedItemSizes[cls - 1], n) << n;
        }
    }
    struct Case {
        size_t size;
        uint32_t itemSize;
    };
    // The pairs sit on both sides of a boundary: 4 stays in the 4-byte class and 5 moves to 8, 128
    // stays and 129 moves to 144. A request for 0 bytes still gets a 4-byte item.
    const Case cases[] = { { 0, 4 }, { 4, 4 }, { 5, 8 }, { 8, 8 }, { 9, 16 }, { 128, 128 }, { 129, 144 },
        { kFixedLargestItem, kFixedLargestItem } };
    for (const Case& c : cases)
        EXPECT_EQ(kFixedItemSizes[FixedMalloc::classIndexFor(c.size)], c.itemSize) << c.size;
}

TEST(FixedMalloc, LastClassHoldsTwoItemsAndGivesItsPageBack)
{
    ScopedHeap heap;
    FixedMalloc* fixed = FixedMalloc::slice(3);
    uint32_t heapAllocated = heap->allocatedPages();
    // This reference is read again after each step, so the counts below show the live class and
    // not a snapshot.
    const FixedAlloc& last = fixed->sizeClass(kFixedClassCount - 1);
    EXPECT_EQ(last.itemsPerBlock(), 2u);
    void* a = fixed->alloc(kFixedLargestItem);
    void* b = fixed->alloc(kFixedLargestItem);
    EXPECT_EQ(FixedAlloc::blockOf(a), FixedAlloc::blockOf(b));
    EXPECT_EQ(last.blockCount(), 1u);
    // Two items fill the first block, so the third forces a second one.
    void* c = fixed->alloc(kFixedLargestItem);
    EXPECT_EQ(last.blockCount(), 2u);
    EXPECT_EQ(fixed->bytesInUse(), 3 * size_t(kFixedLargestItem));
    for (void* p : { a, b, c })
        fixed->free(p);
    // The freeing thread is still running, so these blocks must have gone back at the free itself
    // and not when a cache was given up.
    EXPECT_EQ(last.blockCount(), 0u);
    EXPECT_EQ(fixed->totalPages(), 0u);
    EXPECT_EQ(heap->allocatedPages(), heapAllocated + (heap->bookkeepingPages() - heapAllocated));
    // Once the slices hold nothing, the pages still allocated are exactly those the heap uses for
    // its own records.
    EXPECT_EQ(heap->allocatedPages(), heap->bookkeepingPages());
}

TEST(FixedMalloc, LargeAllocationsTakeWholePages)
{
    ScopedHeap heap;
    FixedMalloc* fixed = FixedMalloc::slice(0);
    // One byte more than the largest class is the smallest request served in pages, and it is
    // rounded up to one whole page.
    auto* p = static_cast<char*>(fixed->alloc(kFixedLargestItem + 1, kAllocZero));
    EXPECT_EQ(uintptr_t(p) % kPageSize, 0u);
    EXPECT_EQ(fixed->largeAllocationBytes(p), kPageSize);
    EXPECT_EQ(fixed->totalPages(), 1u);
    // One byte past three pages rounds up to four; with the page of p that makes the five pages
    // expected in bytesInUse().
    void* q = fixed->alloc(3 * kPageSize + 1);
    EXPECT_EQ(fixed->largeAllocationBytes(q), 4 * kPageSize);
    EXPECT_EQ(fixed->bytesInUse(), 5 * kPageSize);
    void* start;
    size_t size;
    // Offset 9000 lies in the third 4096-byte page of q, so the lookup has to walk back from an
    // inner page to the start of the allocation.
    ASSERT_TRUE(fixed->findAllocation(static_cast<char*>(q) + 9000, &start, &size));
    EXPECT_EQ(start, q);
    EXPECT_EQ(size, 4 * kPageSize);
    fixed->free(p);
    fixed->free(q);
    // Freeing null is accepted and must leave the counts below untouched.
    fixed->free(nullptr);
    EXPECT_EQ(fixed->totalPages(), 0u);
    EXPECT_EQ(fixed->bytesInUse(), 0u);
}

TEST(FixedMalloc, ItemsAreZeroedAndFoundAgain)
{
    ScopedHeap heap;
    FixedMalloc* fixed = FixedMalloc::slice(3);
    auto* item = static_cast<char*>(fixed->alloc(100));
    // The item is dirtied so that the zero check further down can't pass merely because the memory
    // was fresh.
    memset(item, 0x77, 100);
    void* start;
    size_t size;
    ASSERT_TRUE(fixed->findAllocation(item + 50, &start, &size));
    EXPECT_EQ(start, item);
    // A 100-byte request lives in the 104-byte class, and the lookup reports the item size, not
    // the size asked for.
    EXPECT_EQ(size, 104u);
    void* keep = fixed->alloc(100);   // keeps the block alive
    fixed->free(item);
    auto* again = static_cast<char*>(fixed->alloc(100, kAllocZero));
    // The item freed last is handed out first. Getting the same address back is what makes the
    // zero check meaningful, since this memory held 0x77.
    EXPECT_EQ(again, item);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(again[i], 0);
    fixed->free(again);
    fixed->free(keep);
    EXPECT_EQ(fixed->bytesInUse(), 0u);
}

TEST(FixedMalloc, MayFailRequestReturnsNullWhenTheHeapRefuses)
{
    GCHeapConfig config = smallHeapConfig();
    config.hardLimitPages = 1;   // nothing can grow
    ScopedHeap heap(config);
    FixedMalloc* fixed = FixedMalloc::slice(0);
    EXPECT_EQ(fixed->alloc(64, kAllocCanFail), nullptr);
    // The refused request must not leave a half-made block behind in its class.
    EXPECT_EQ(fixed->sizeClass(FixedMalloc::classIndexFor(64)).blockCount(), 0u);
    // 10000 bytes is beyond the largest item, so this covers refusal on the whole-page path as
    // well.
    EXPECT_EQ(fixed->alloc(10000, kAllocCanFail), nullptr);
    EXPECT_EQ(fixed->totalPages(), 0u);

    // Without the flag the request ends in the out-of-memory abort.
    bool aborted = false;
    {
        // run() returns false when the abort cuts its callback short. The frame has its own scope
        // because leaving it is what takes the aborted heap down; neither heap nor fixed may be
        // used after that.
        HeapEnterFrame frame;
        ASSERT_TRUE(frame.isRegistered());
        aborted = !frame.run([&] { fixed->alloc(64); });
    }
    EXPECT_TRUE(aborted);
    EXPECT_EQ(GCHeap::instance(), nullptr);   // the last frame left took the heap down
}

TEST(FixedMalloc, ThreadsAllocateAndFreeConcurrently)
{
    ScopedHeap heap;
    constexpr int kThreads = 8;
    constexpr int kOperations = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // A fixed seed per thread makes its sequence of sizes and choices repeatable, though
            // not the way the threads interleave.
            std::mt19937 random(1234u + unsigned(t));
            // Threads whose numbers differ by a multiple of the slice count share a slice, so they
            // compete for the same classes.
            FixedMalloc* fixed = FixedMalloc::slice(uint32_t(t) % kFixedMallocSliceCount);
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int i = 0; i < kOperations; ++i) {
                // Two steps in three allocate, so the live set grows by about a third of the
                // steps, to some 6,700 items. The empty check comes first and also protects the
                // modulo by live.size() below.
                if (live.empty() || random() % 3 != 0) {
                    // One request in eight ranges up to 8999 bytes and so reaches the whole-page
                    // path; the rest stay below 300. Size 0 can occur in both.
                    size_t size = random() % 8 == 0 ? random() % 9000 : random() % 300;
                    auto* p = static_cast<unsigned char*>(fixed->alloc(size, kAllocZero));
                    // A failed ASSERT in here returns from this thread's function only; its live
                    // items then stay allocated and the totals below fail too.
                    for (size_t k = 0; k < size; ++k)
                        ASSERT_EQ(p[k], 0);
                    // The fill is t + 1, so it is non-zero and differs between threads. Memory
                    // given to two owners shows up as a wrong byte either here or when the item is
                    // freed.
                    memset(p, t + 1, size);
                    live.emplace_back(p, size);
                } else {
                    size_t index = random() % live.size();
                    auto [p, size] = live[index];
                    for (size_t k = 0; k < size; ++k)
                        ASSERT_EQ(p[k], t + 1);
                    fixed->free(p);
                    // The last entry fills the gap, so removal needs no shifting. p and size are
                    // copies taken before, so overwriting the slot doesn't affect them.
                    live[index] = live.back();
                    live.pop_back();
                }
            }
            for (auto [p, size] : live)
                fixed->free(p);
        });
    }
    // The page counts are read only after the joins, because a thread's cached items go back when
    // it ends.
    for (std::thread& thread : threads)
        thread.join();
    size_t pages = 0;
    for (uint32_t s = 0; s < kFixedMallocSliceCount; ++s) {
        EXPECT_EQ(FixedMalloc::slice(s)->bytesInUse(), 0u) << s;
        pages += FixedMalloc::slice(s)->totalPages();
    }
    EXPECT_EQ(pages, 0u);
    EXPECT_EQ(heap->allocatedPages(), heap->bookkeepingPages());
}


// A thread's freed items wait in its cache without counting as in use, and
// go back to the class that owns their block when that thread ends.
TEST(FixedMalloc, ItemsFreedOnAnotherThreadGoBackToTheirClassWhenItEnds)
{
    ScopedHeap heap;
    FixedMalloc* fixed = FixedMalloc::slice(3);
    constexpr size_t kSizes[] = { 8, 24, 64, 104, 240, 1000 };
    std::vector<void*> items;
    std::thread producer([&] {
        for (int i = 0; i < 300; ++i)
            items.push_back(fixed->alloc(kSizes[i % 6]));
    });
    // Joining first makes items readable without a lock and returns the producer's unused spares,
    // so only the 300 items handed out remain in use.
    producer.join();
    size_t expected = 0;
    for (int i = 0; i < 300; ++i)
        expected += kFixedItemSizes[FixedMalloc::classIndexFor(kSizes[i % 6])];
    EXPECT_EQ(fixed->bytesInUse(), expected);

    std::mutex mutex;
    std::condition_variable changed;
    bool freed = false, checked = false;
    std::thread consumer([&] {
        for (void* p : items)
            fixed->free(p);
        // The consumer has to stay alive until the checks are done: ending now would give its
        // cache back and hide the state under test.
        std::unique_lock<std::mutex> hold(mutex);
        freed = true;
        changed.notify_all();
        qx::test::waitUntil(changed, hold, [&] { return checked; }, "the test to check the freed heap");
    });
    {
        std::unique_lock<std::mutex> hold(mutex);
        qx::test::waitUntil(changed, hold, [&] { return freed; }, "the consumer to free the items");
        // Free, though the consumer's cache still holds some of the items.
        EXPECT_EQ(fixed->bytesInUse(), 0u);
        // Cached items keep their blocks allocated even though no bytes count as in use.
        EXPECT_GT(fixed->totalPages(), 0u);
        checked = true;
        changed.notify_all();
    }
    consumer.join();
    EXPECT_EQ(fixed->totalPages(), 0u);
    EXPECT_EQ(heap->allocatedPages(), heap->bookkeepingPages());
}

// Items of the 4-byte class, cached in arrays rather than linked lists,
// counted exactly while threads other than their makers hold them freed,
// after their makers end, and given back whole once every thread has.
TEST(FixedMalloc, SmallestItemsMoveBetweenThreadsWithExactCounts)
{
    ScopedHeap heap;
    // Must equal the number of slices, since expectInUse() wants the items of exactly one maker in
    // each of them.
    constexpr int kThreads = 4;
    constexpr int kItems = 1500;   // per thread: several refills and flushes
    std::vector<std::vector<unsigned char*>> made(kThreads);
    // Values run from 1 to 250, so none looks like zeroed memory, and consecutive items differ.
    // Thread 3, item 1499: (93 + 1499) % 250 is 92, giving 93.
    auto pattern = [](int t, int i) { return (unsigned char)(1 + (t * 31 + i) % 250); };
    {
        std::vector<std::thread> makers;
        for (int t = 0; t < kThreads; ++t) {
            makers.emplace_back([&, t] {
                FixedMalloc* fixed = FixedMalloc::slice(uint32_t(t) % kFixedMallocSliceCount);
                for (int i = 0; i < kItems; ++i) {
                    size_t size = 1 + size_t(i) % 4;
                    auto* p = static_cast<unsigned char*>(fixed->alloc(size, kAllocZero));
                    // All four bytes are checked and later filled even when fewer were requested,
                    // because sizes 1 to 4 each get a whole 4-byte item.
                    for (size_t k = 0; k < 4; ++k)
                        ASSERT_EQ(p[k], 0) << "thread " << t << ", item " << i;
                    memset(p, pattern(t, i), 4);
                    made[t].push_back(p);
                }
            });
        }
        for (std::thread& thread : makers)
            thread.join();   // their caches' spare items go back as they end
    }
    // 1500 items per slice make 6000 bytes, and 3000 once the odd half is freed.
    auto expectInUse = [&](size_t itemsPerSlice, const char* when) {
        for (uint32_t s = 0; s < kFixedMallocSliceCount; ++s)
            EXPECT_EQ(FixedMalloc::slice(s)->bytesInUse(), itemsPerSlice * 4) << when << ", slice " << s;
    };
    expectInUse(kItems, "made");

    // Each freer frees the odd items of another thread's and waits, its cache holding some.
    std::mutex mutex;
    std::condition_variable changed;
    int freed = 0;
    bool checked = false;
    std::vector<std::thread> freers;
    for (int t = 0; t < kThreads; ++t) {
        freers.emplace_back([&, t] {
            // Each thread frees its neighbour's items, with thread 3 wrapping round to thread 0,
            // so nobody frees what it made itself.
            int owner = (t + 1) % kThreads;
            FixedMalloc* fixed = FixedMalloc::slice(uint32_t(owner) % kFixedMallocSliceCount);
            for (int i = 1; i < kItems; i += 2)
                fixed->free(made[owner][size_t(i)]);
            std::unique_lock<std::mutex> hold(mutex);
            ++freed;
            changed.notify_all();
            qx::test::waitUntil(changed, hold, [&] { return checked; }, "the test to check the half-freed heap");
        });
    }
    {
        std::unique_lock<std::mutex> hold(mutex);
        qx::test::waitUntil(changed, hold, [&] { return freed == kThreads; }, "every owner to free its half");
        expectInUse(kItems / 2, "half freed, caches full");
        checked = true;
        changed.notify_all();
    }
    for (std::thread& thread : freers)
        thread.join();
    // Giving the caches back moves items from the threads to their classes but must not count them
    // as freed a second time.
    expectInUse(kItems / 2, "half freed, freers ended");
    // Zeroing and linking the freed items left their neighbours alone.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kItems; i += 2)
            for (size_t k = 0; k < 4; ++k)
                ASSERT_EQ(made[t][size_t(i)][k], pattern(t, i)) << "thread " << t << ", item " << i;

    // A separate thread frees the rest so that its cache goes back at the join; freed on the
    // test's own thread, items could stay cached and keep pages allocated.
    std::thread last([&] {
        for (int t = 0; t < kThreads; ++t)
            for (int i = 0; i < kItems; i += 2)
                FixedMalloc::slice(uint32_t(t) % kFixedMallocSliceCount)->free(made[t][size_t(i)]);
    });
    last.join();
    expectInUse(0, "all freed");
    for (uint32_t s = 0; s < kFixedMallocSliceCount; ++s)
        EXPECT_EQ(FixedMalloc::slice(s)->totalPages(), 0u) << s;
    EXPECT_EQ(heap->allocatedPages(), heap->bookkeepingPages());
}

// A cache filled under one heap hands nothing of it out under the next.
TEST(FixedMalloc, ACacheOfAnEarlierHeapIsDropped)
{
    std::mutex mutex;
    std::condition_variable changed;
    // Stage 1 means the worker has cached an item, stage 2 that the heap was replaced. Waiting for
    // "at least" a stage lets a late waiter pass straight through.
    int stage = 0;
    auto waitFor = [&](int wanted) {
        std::unique_lock<std::mutex> hold(mutex);
        qx::test::waitUntil(changed, hold, [&] { return stage >= wanted; }, "stage " + std::to_string(wanted));
    };
    auto advance = [&](int to) {
        std::lock_guard<std::mutex> hold(mutex);
        stage = to;
        changed.notify_all();
    };
    size_t blocksInNewHeap = 0, bytesInNewHeap = 0;
    GCHeap::init(smallHeapConfig());
    std::thread worker([&] {
        FixedMalloc::slice(3)->free(FixedMalloc::slice(3)->alloc(64));   // cached under the first heap
        advance(1);
        waitFor(2);
        // The slice is looked up again instead of kept from before the replacement. Were this
        // request met from the old cache, the new heap would show no block for the class.
        void* p = FixedMalloc::slice(3)->alloc(64);
        const FixedAlloc& cls = FixedMalloc::slice(3)->sizeClass(FixedMalloc::classIndexFor(64));
        blocksInNewHeap = cls.blockCount();
        bytesInNewHeap = FixedMalloc::slice(3)->bytesInUse();
        FixedMalloc::slice(3)->free(p);
    });
    waitFor(1);
    // The worker is blocked waiting for stage 2, so its cache is certainly still filled when the
    // heap goes away.
    GCHeap::destroy();
    GCHeap::init(smallHeapConfig());
    advance(2);
    worker.join();
    EXPECT_GE(blocksInNewHeap, 1u);   // a refill takes a batch
    // Only p counts; the other items of the batch sit in the cache.
    EXPECT_EQ(bytesInNewHeap, 64u);
    EXPECT_EQ(FixedMalloc::slice(3)->totalPages(), 0u);
    GCHeap::destroy();
}

// Threads that end just after saying they are done give their caches back
// while the heap they filled them from is destroyed and the next is built:
// each cache goes back whole to its own heap or is dropped with it, so the
// next heap gets none of it (a flush overlapping a destroy would free
// pages of the old heap into the new one).
TEST(FixedMalloc, ThreadsEndingWhileTheHeapIsReplacedLeaveTheNextHeapAlone)
{
    constexpr int kRounds = 60;
    constexpr int kThreads = 6;
    constexpr size_t kSizes[] = { 3, 8, 40, 96, 200, 512, 1000 };
    GCHeap::init(smallHeapConfig());
    for (int round = 0; round < kRounds; ++round) {
        // The mutex and the condition belong to one round, so the joins below must come before the
        // end of the loop body.
        std::mutex mutex;
        std::condition_variable changed;
        int done = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                FixedMalloc* fixed = FixedMalloc::slice(uint32_t(t) % kFixedMallocSliceCount);
                std::vector<void*> items;
                for (int i = 0; i < 1400; ++i)
                    items.push_back(fixed->alloc(kSizes[i % 7]));
                for (void* p : items)
                    fixed->free(p);   // most stay in this thread's bins
                // Counting itself done is the last thing a thread does before it ends, so its
                // cache is returned close to the destroy() below.
                std::lock_guard<std::mutex> hold(mutex);
                ++done;
                changed.notify_all();
            });
        }
        {
            std::unique_lock<std::mutex> hold(mutex);
            qx::test::waitUntil(changed, hold, [&] { return done == kThreads; }, "every thread to use its cache");
        }
        GCHeap::destroy();   // the threads are ending meanwhile
        GCHeap::init(smallHeapConfig());
        // Joining only after the new heap exists lets a cache be given back before, during or
        // after the replacement. The checks need all threads finished, so they follow the joins.
        for (std::thread& thread : threads)
            thread.join();
        GCHeap* heap = GCHeap::instance();
        ASSERT_NE(heap, nullptr);
        for (uint32_t s = 0; s < kFixedMallocSliceCount; ++s) {
            ASSERT_EQ(FixedMalloc::slice(s)->totalPages(), 0u) << "round " << round << ", slice " << s;
            ASSERT_EQ(FixedMalloc::slice(s)->bytesInUse(), 0u) << "round " << round << ", slice " << s;
        }
        ASSERT_EQ(heap->allocatedPages(), heap->bookkeepingPages()) << "round " << round;
    }
    GCHeap::destroy();
}

} // namespace
} // namespace KKgc
