/*
 * Tests GCHeap, which hands out runs of pages from separate partitions, and checks its bookkeeping
 * through the free-run and region lists it reports. Most tests work in partition kSpare, so that
 * no other allocations disturb the exact counts. They allocate and free runs to force a split, a
 * merge, an expansion or a decommit, then compare page counts, regions and sometimes resident
 * memory with worked-out values. Tests about the heap's own lifetime call init() and destroy()
 * directly, and the rest use ScopedHeap. Many figures rest on 4096-byte pages and on 256 pages as
 * the size from which a request gets a region of its own.
 */
#include "base/FaultInjection.h"
#include "base/vmpi/VMPIMemory.h"
#include "gc/GCLayout.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/FixedMalloc.h"
#include "gc/heap/GCHeap.h"
#include "tests/gc/GCTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace KKgc {
namespace {

using test::ScopedHeap;
using test::smallHeapConfig;

constexpr uint32_t kSpare = 7;   // the partition nothing else draws from

// Asks for the count with a null buffer first, then fills a vector of that size. The partition
// must not change between the two calls.
std::vector<FreeRunInfo> freeRunsOf(GCHeap& heap, uint32_t partition)
{
    std::vector<FreeRunInfo> runs(heap.freeRuns(partition, nullptr, 0));
    heap.freeRuns(partition, runs.data(), uint32_t(runs.size()));
    return runs;
}

// Uses the same two calls as freeRunsOf(). Tests below expect a newly added region at index 0.
std::vector<RegionInfo> regionsOf(GCHeap& heap, uint32_t partition)
{
    std::vector<RegionInfo> regions(heap.regions(partition, nullptr, 0));
    heap.regions(partition, regions.data(), uint32_t(regions.size()));
    return regions;
}

// List, length and commit state must all match one single run, so a run of the right length filed
// on the wrong list doesn't count.
bool hasRun(const std::vector<FreeRunInfo>& runs, uint32_t list, uint32_t pages, bool committed = true)
{
    for (const FreeRunInfo& r : runs)
        if (r.list == list && r.pages == pages && r.committed == committed)
            return true;
    return false;
}

TEST(GCLayout, FreeListIndexFormula)
{
    struct Case {
        uint32_t pages, list;
    };
    // Up to 15 pages each length has its own list, pages - 1. From 16 on a list spans eight
    // lengths: 15 + (pages - 16) / 8, so 23 gives 15, 24 gives 16 and 127 gives 28. List 29 takes
    // 128 pages and more.
    const Case cases[] = { { 1, 0 }, { 15, 14 }, { 16, 15 }, { 23, 15 }, { 24, 16 }, { 31, 16 },
        { 127, 28 }, { 128, 29 }, { 100000, 29 } };
    for (const Case& c : cases)
        EXPECT_EQ(freeListIndexFor(c.pages), c.list) << c.pages;
}

TEST(HeapLock, OnlyTheHoldingThreadReleasesIt)
{
    HeapLock lock;
    lock.lock();
    std::thread([&] {
        EXPECT_FALSE(lock.isHeldByCurrentThread());
        // Must do nothing here: the lock belongs to the main thread, which checks after the join
        // that it still holds it.
        lock.unlockIfHeldByCurrentThread();   // the abort's release on another thread
    }).join();
    EXPECT_TRUE(lock.isHeldByCurrentThread());
    lock.unlockIfHeldByCurrentThread();
    EXPECT_FALSE(lock.isHeldByCurrentThread());
    // Taking the lock from another thread proves it was really released; if it weren't, the test
    // would hang here.
    std::thread([&] {
        lock.lock();
        lock.unlock();
    }).join();
}

TEST(GCHeap, FirstExpansionCarvesItsBookkeepingFromTheFront)
{
    ScopedHeap heap(smallHeapConfig(512));
    // Descriptors for 512 pages plus two spare entries, and one page of region records.
    const uint32_t bookkeeping = descriptorPagesFor(512 + 2) + 1;
    // 514 descriptors of 40 bytes are 20,560 bytes, which need six pages; the region records add
    // the seventh.
    EXPECT_EQ(bookkeeping, 7u);   // 40-byte descriptors on 64 bits
    for (uint32_t p = 0; p < kPartitionCount; ++p) {
        std::vector<FreeRunInfo> runs = freeRunsOf(*heap, p);
        std::vector<RegionInfo> regions = regionsOf(*heap, p);
        // Partitions 1 and 3 already hold FixedMalloc's nothing: slices take pages lazily.
        ASSERT_EQ(runs.size(), 1u) << p;
        // A single run of 505 pages shows that the bookkeeping was taken from one end and didn't
        // split the free space.
        EXPECT_EQ(runs[0].pages, 512 - bookkeeping) << p;
        EXPECT_EQ(heap->partitionAllocatedPages(p), bookkeeping) << p;
        ASSERT_EQ(regions.size(), 1u);
        EXPECT_TRUE(heap->reservedRange().contains(regions[0].start));
        EXPECT_EQ(regions[0].committedPages, 512u);
        EXPECT_EQ(regions[0].reservedPages, 512u);
    }
    // The totals include the bookkeeping pages and cover nine partitions of 512 pages each.
    EXPECT_EQ(heap->heapPages(), 9 * 512u);
    EXPECT_EQ(heap->initialHeapPages(), 9 * 512u);
}

TEST(GCHeap, FreeListSearchSplitsTheFirstFittingRun)
{
    ScopedHeap heap(smallHeapConfig(512));
    // A 23-page free run separated from the large rest.
    void* run23 = heap->allocPages(kSpare, 23);
    // Without this allocated page the 23 pages would merge with the free rest as soon as they are
    // freed.
    void* separator = heap->allocPages(kSpare, 1);
    heap->freePages(kSpare, run23);
    ASSERT_TRUE(hasRun(freeRunsOf(*heap, kSpare), 15, 23));

    // 17 pages search list 15 first and take the 23-page run, leaving 6 on list 5.
    void* run17 = heap->allocPages(kSpare, 17);
    // List 15 holds runs of 16 to 23 pages, so a run found there may still be too short for 17.
    // This one fits, and the same address shows the search didn't go on to the large run.
    EXPECT_EQ(run17, run23);
    std::vector<FreeRunInfo> runs = freeRunsOf(*heap, kSpare);
    // The 23 - 17 = 6 pages left over are filed by their own length, on list 5.
    EXPECT_TRUE(hasRun(runs, 5, 6));
    EXPECT_FALSE(hasRun(runs, 15, 23));
    EXPECT_EQ(heap->allocatedRunBytes(kSpare, run17), 17 * kPageSize);

    // Freeing neighbours coalesces them again.
    heap->freePages(kSpare, run17);
    // The freed 17 pages join the 6 behind them, and the result moves from list 5 back to list 15.
    EXPECT_TRUE(hasRun(freeRunsOf(*heap, kSpare), 15, 23));
    heap->freePages(kSpare, separator);
    runs = freeRunsOf(*heap, kSpare);
    // The separator was the last thing between the two free runs, so freeing it merges on both
    // sides and leaves the original 505 pages.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].pages, 512 - 7u);
}

TEST(GCHeap, AlignedAndZeroedRuns)
{
    ScopedHeap heap(smallHeapConfig(512));
    auto* page = static_cast<char*>(heap->allocPages(kSpare, 3));
    // Dirties the pages, so that a zeroed run made from them has to be cleared and can't just
    // happen to be zero.
    memset(page, 0x5A, 3 * kPageSize);
    heap->freePages(kSpare, page);
    auto* again = static_cast<char*>(heap->allocPages(kSpare, 3, GCHeap::kExpand | GCHeap::kZero));
    for (size_t i = 0; i < 3 * kPageSize; ++i)
        ASSERT_EQ(again[i], 0) << i;
    // The last argument is an alignment in pages: 16 of them, or 64 KB.
    void* aligned = heap->allocPages(kSpare, 4, GCHeap::kExpand, 16);
    EXPECT_EQ(uintptr_t(aligned) % (16 * kPageSize), 0u);
    void* start;
    size_t bytes;
    // Offset 5000 is in the run's second page, so the lookup must find the start from an inner
    // page.
    ASSERT_TRUE(heap->findAllocatedRun(again + 5000, &start, &bytes));
    EXPECT_EQ(start, again);
    EXPECT_EQ(bytes, 3 * kPageSize);
    heap->freePages(kSpare, again);
    // The address still belongs to the heap, but a free run must not be reported as allocated.
    EXPECT_FALSE(heap->findAllocatedRun(again + 5000, &start, &bytes));
    heap->freePages(kSpare, aligned);
}

TEST(GCHeap, LargeRequestsGetDirectRegions)
{
    ScopedHeap heap;   // empty partitions: nothing on the free lists
    // 256 pages is the smallest request that gets a region of its own; the 255 pages further down
    // still come from the free lists.
    void* direct = heap->allocPages(kSpare, 256);
    EXPECT_EQ(heap->directPages(), 256u);
    // Plus the partition's first expansion, for its region records.
    uint32_t withoutDirect = heap->heapPages() - 256;
    EXPECT_EQ(heap->allocatedRunBytes(kSpare, direct), 256 * kPageSize);
    std::vector<RegionInfo> regions = regionsOf(*heap, kSpare);
    // One region is the direct one, the other comes from the expansion that holds the region
    // records.
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_TRUE(regions[0].direct);
    EXPECT_EQ(regions[0].reservedPages, 256u);
    EXPECT_TRUE(heap->reservedRange().contains(direct));

    void* fromLists = heap->allocPages(kSpare, 255);
    EXPECT_EQ(heap->directPages(), 256u);
    EXPECT_EQ(regionsOf(*heap, kSpare).size(), 2u);   // it extended the partition's region

    uint32_t withBoth = heap->heapPages();
    heap->freePages(kSpare, direct);
    EXPECT_EQ(heap->directPages(), 0u);
    // A direct region leaves the heap on being freed, without waiting for a decommit, so exactly
    // its 256 pages disappear.
    EXPECT_EQ(heap->heapPages(), withBoth - 256);
    EXPECT_GT(heap->heapPages(), withoutDirect);
    regions = regionsOf(*heap, kSpare);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_FALSE(regions[0].direct);
    heap->freePages(kSpare, fromLists);
}

TEST(GCHeap, OnePageExpansionGrowsBy32AndReserves512)
{
    ScopedHeap heap(smallHeapConfig(512));
    // Use up the partition's 505 free pages.
    void* a = heap->allocPages(kSpare, 255);
    // 255 + 250 uses up all 505 pages. Two requests are needed because one of 256 or more would
    // get a direct region and leave the free pages alone.
    void* b = heap->allocPages(kSpare, 250);
    ASSERT_TRUE(freeRunsOf(*heap, kSpare).empty());
    uint32_t before = heap->heapPages();
    void* one = heap->allocPages(kSpare, 1);
    // One page was asked for, but the partition grows by 32, so the next small requests needn't
    // expand it again.
    EXPECT_EQ(heap->heapPages(), before + 32);
    std::vector<RegionInfo> regions = regionsOf(*heap, kSpare);
    ASSERT_EQ(regions.size(), 2u);
    // Far more address space is reserved than committed, which leaves room for later expansions to
    // follow on in the same region.
    EXPECT_EQ(regions[0].reservedPages, 512u);
    EXPECT_EQ(regions[0].committedPages, 32u);
    // The run sits at the very start of the region, so no bookkeeping was placed in front of it.
    // The six descriptor pages have room for 614 entries, enough for the 32 new pages.
    EXPECT_EQ(regions[0].start, one);
    // The next expansion extends the same region.
    void* more = heap->allocPages(kSpare, 40);
    // The 31 pages left free were too few for 40, and the heap grew by 64 pages, not just by the 9
    // that were missing.
    regions = regionsOf(*heap, kSpare);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].committedPages, 32u + 64);
    for (void* p : { a, b, one, more })
        heap->freePages(kSpare, p);
}

TEST(GCHeap, DescriptorArrayMovesWhenThePartitionGrows)
{
    ScopedHeap heap;   // no initial pages: every expansion enlarges the request
    std::vector<char*> runs;
    // 40 runs of 100 pages need at least 4000 descriptors, about 40 pages of them, so the array
    // must outgrow its place more than once.
    for (int i = 0; i < 40; ++i) {
        auto* p = static_cast<char*>(heap->allocPages(kSpare, 100));
        // Marking both ends of each run shows up a move of the array that overwrites an allocated
        // run, and runs that overlap.
        p[0] = char(i);
        p[100 * kPageSize - 1] = char(i);
        runs.push_back(p);
    }
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(runs[i][0], char(i));
        // The lengths come from the descriptors, so they also show that the entries survived each
        // move intact.
        EXPECT_EQ(heap->allocatedRunBytes(kSpare, runs[i]), 100 * kPageSize);
    }
    for (char* p : runs)
        heap->freePages(kSpare, p);
    EXPECT_EQ(heap->allocatedPages(), heap->bookkeepingPages());
}

TEST(GCHeap, DecommitAmountFormula)
{
    struct Case {
        uint32_t heap, allocated, hard, soft, initial, amount;
    };
    constexpr uint32_t kNone = GCHeapConfig::kNoHardLimit;
    // What is free beyond 25% of the heap goes: with 1000 pages and 600 allocated, 400 - 250 =
    // 150. An amount of 10, as with 740 allocated, is raised to 32. Past a limit the amount is the
    // excess plus one, so 1000 against 900 gives 101. A soft limit of 0 means there is none.
    const Case cases[] = {
        { 1000, 600, kNone, 0, 0, 150 },       // 40% free
        { 1000, 800, kNone, 0, 0, 0 },         // 20% free, no limit passed
        { 1000, 600, kNone, 0, 900, 100 },     // never below the initial size
        { 1000, 740, kNone, 0, 0, 32 },        // 26% free: at least 32 pages
        { 1000, 800, 900, 0, 0, 101 },         // above the hard limit
        { 1000, 800, kNone, 950, 0, 51 },      // above the soft limit
        { 100, 100, kNone, 0, 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GCHeap::decommitAmount(c.heap, c.allocated, c.hard, c.soft, c.initial), c.amount)
            << c.heap << " " << c.allocated;
}

// Runs one cycle of filling, freeing, decommitting and reusing the heap, and checks the page
// counts against real resident memory. The flag is passed on as the heap's recommitMergedRuns
// setting; the expected results are the same for both values.
void checkDecommitRoundTrip(bool recommitMergedRuns)
{
    GCHeapConfig config = smallHeapConfig();
    config.recommitMergedRuns = recommitMergedRuns;
    ScopedHeap heap(config);
    // Grow the spare partition to about 1000 touched pages, then free 40% of them.
    std::vector<char*> runs;
    uint32_t flags = GCHeap::kExpand;
    for (;;) {
        // From here on kExpand is missing, so the loop ends with a null result once no free run of
        // 10 pages is left.
        if (heap->heapPages() >= 1000)
            flags = GCHeap::kCanFail;   // fill what is left without growing
        auto* p = static_cast<char*>(heap->allocPages(kSpare, 10, flags));
        if (!p)
            break;
        // Writing to the pages makes them resident; otherwise the drop in resident memory measured
        // below would fall short of the pages decommitted.
        memset(p, 1, 10 * kPageSize);
        runs.push_back(p);
    }
    // Every free page is touched: take the rest and free it again (freeing zero-fills).
    std::vector<char*> rest;
    // Single pages reach the remnants too small for a 10-page run, until the partition has nothing
    // free.
    while (char* p = static_cast<char*>(heap->allocPages(kSpare, 1, GCHeap::kCanFail)))
        rest.push_back(p);
    for (char* p : rest)
        heap->freePages(kSpare, p);
    uint32_t target = heap->heapPages() * 4 / 10;
    // Freeing every second run scatters the free pages over many runs instead of one large one, so
    // the decommit has to collect its pages from several places.
    for (size_t i = 0; i < runs.size() && heap->freePageCount() < target; i += 2) {
        heap->freePages(kSpare, runs[i]);
        // The closing loop passes these nulls to freePages() and relies on them being ignored.
        runs[i] = nullptr;
    }
    const ReservedRange& range = heap->reservedRange();
    auto residentOfHeap = [&] { return VMPI_residentBytesInRange(range.base(), range.reservedPages() * kPageSize); };
    uint32_t h = heap->heapPages();
    uint32_t u = heap->allocatedPages();
    uint32_t expected = GCHeap::decommitAmount(h, u, GCHeapConfig::kNoHardLimit, 0, 0);
    // Makes sure that the plain 25% rule decides here and neither the 32-page minimum nor a limit
    // does.
    ASSERT_EQ(expected, ((h - u) * 100 - h * 25) / 100);
    size_t residentBefore = residentOfHeap();
    heap->decommit();
    EXPECT_EQ(heap->decommittedPages(), expected);
    EXPECT_EQ(heap->heapPages(), h - expected);
    // Exact equality holds only because each free page had been written to before.
    EXPECT_EQ(residentBefore, residentOfHeap() + size_t(expected) * kPageSize);

    // Decommitted pages are committed again on demand and read as zero.
    std::vector<char*> again;
    // Stops at the first allocation that brings decommitted pages back; the bound of 200 runs ends
    // the loop if that never happens.
    while (heap->decommittedPages() == expected && again.size() < 200) {
        auto* p = static_cast<char*>(heap->allocPages(kSpare, 10, GCHeap::kExpand | GCHeap::kZero));
        again.push_back(p);
    }
    EXPECT_LT(heap->decommittedPages(), expected);
    for (char* p : again) {
        // A step of 512 looks at eight bytes in each page, enough to notice a page that came back
        // with old contents.
        for (size_t k = 0; k < 10 * kPageSize; k += 512)
            ASSERT_EQ(p[k], 0);
        heap->freePages(kSpare, p);
    }
    for (char* p : runs)
        heap->freePages(kSpare, p);
}

TEST(GCHeap, DecommitGivesPagesBackAndDropsResidentMemory)
{
    for (bool recommitMerged : { true, false }) {
        SCOPED_TRACE(recommitMerged ? "recommit merged runs whole" : "recommit piece by piece");
        // An ASSERT that fails in the helper returns only from the helper, so the second setting
        // is still tried.
        checkDecommitRoundTrip(recommitMerged);
    }
}

TEST(GCHeap, DecommitNeverGoesBelowTheInitialSize)
{
    ScopedHeap heap(smallHeapConfig(64));
    uint32_t initial = heap->initialHeapPages();
    heap->decommit();   // everything is free, but the heap is at its initial size
    EXPECT_EQ(heap->heapPages(), initial);
    // More than the 64 pages the partition started with, so the heap must grow; below 256, so the
    // growth is ordinary and not a direct region.
    void* p = heap->allocPages(kSpare, 200);
    heap->freePages(kSpare, p);
    heap->decommit();
    // Nearly all of the heap is free now, so the initial size is what stops the decommit. The
    // upper bound shows that some of the growth was given back.
    EXPECT_GE(heap->heapPages(), initial);
    EXPECT_LT(heap->heapPages(), initial + 200);
}

TEST(GCHeap, ReleasesWholeRegionsWhenMostOfTheHeapIsFree)
{
    ScopedHeap heap;
    void* first = heap->allocPages(kSpare, 1);                         // region A, with the bookkeeping
    void* big = heap->allocPages(kSpare, 600, GCHeap::kExpand, 2);     // region B (aligned: not direct)
    void* late = heap->allocPages(kSpare, 100);                        // region C; the descriptors move there
    ASSERT_EQ(regionsOf(*heap, kSpare).size(), 3u);
    heap->freePages(kSpare, big);   // B is now one free run
    uint32_t before = heap->heapPages();
    heap->decommit();
    std::vector<RegionInfo> regions = regionsOf(*heap, kSpare);
    EXPECT_EQ(regions.size(), 2u);
    // No remaining region may contain the old address, which proves that it was B that was
    // released and not one of the others.
    for (const RegionInfo& r : regions)
        EXPECT_FALSE(big >= r.start && big < static_cast<const char*>(r.start) + r.reservedPages * kPageSize);
    // Adding 600 on the left instead of subtracting it on the right avoids unsigned wrap-around.
    EXPECT_LE(heap->heapPages() + 600, before);
    // The released addresses stay reserved by the heap: nothing else can map there.
    EXPECT_TRUE(heap->reservedRange().contains(big));
    // Asking for that exact address must fail, because the heap gave up the memory there but kept
    // the reservation.
    EXPECT_EQ(VMPI_reserveAddressRange(big, kPageSize), nullptr);
    // The heap still works after the region went away.
    auto* p = static_cast<char*>(heap->allocPages(kSpare, 700, GCHeap::kExpand | GCHeap::kZero, 2));
    EXPECT_EQ(p[699 * kPageSize], 0);
    // The list in braces needs one common type, hence the cast of p from char* to void*.
    for (void* q : { first, late, static_cast<void*>(p) })
        heap->freePages(kSpare, q);
}

TEST(GCHeap, CommittedAndDecommittedNeighboursDoNotMerge)
{
    ScopedHeap heap;
    std::vector<void*> runs;
    for (int i = 0; i < 30; ++i)
        runs.push_back(heap->allocPages(kSpare, 32));
    // 20 of the 30 runs make 640 adjacent free pages, well above a quarter of the heap, so the
    // decommit has something to take.
    for (int i = 0; i < 20; ++i)
        heap->freePages(kSpare, runs[i]);
    heap->decommit();
    ASSERT_GT(heap->decommittedPages(), 0u);
    // A free run carries a single committed flag, so a run merged from both kinds would be
    // described wrongly. Both must therefore still appear in the list.
    heap->freePages(kSpare, runs[20]);   // next to the decommitted run
    bool sawCommitted = false, sawDecommitted = false;
    for (const FreeRunInfo& r : freeRunsOf(*heap, kSpare)) {
        sawCommitted |= r.committed;
        sawDecommitted |= !r.committed;
    }
    EXPECT_TRUE(sawCommitted);
    EXPECT_TRUE(sawDecommitted);
    for (int i = 21; i < 30; ++i)
        heap->freePages(kSpare, runs[i]);
}

TEST(GCHeap, MayFailRequestsReturnNullWhenReservationsFail)
{
    ScopedHeap heap;
    uint32_t before = heap->heapPages();
    {
        // Reservations fail only while this object lives, so the block's end restores them for the
        // retry below.
        base::ScopedReservationFailure failure;
        EXPECT_EQ(heap->allocPages(kSpare, 600, GCHeap::kExpand | GCHeap::kCanFail), nullptr);
        EXPECT_EQ(heap->allocPages(kSpare, 300, GCHeap::kExpand | GCHeap::kCanFail), nullptr);
    }
    // A refused request must not leave pages counted for an expansion that never happened.
    EXPECT_EQ(heap->heapPages(), before);
    void* p = heap->allocPages(kSpare, 600, GCHeap::kExpand | GCHeap::kCanFail);
    EXPECT_NE(p, nullptr);
    heap->freePages(kSpare, p);
}

TEST(GCHeap, SoftLimitChangesStatusAndDecommitReturnsIt)
{
    GCHeapConfig config = smallHeapConfig();
    config.softLimitPages = 1000;
    ScopedHeap heap(config);
    test::RecordingListener listener;
    heap->addMemoryStatusListener(&listener);
    std::vector<void*> runs;
    // Stops with the first expansion that takes the heap past 1000 pages, which is the moment the
    // status should change.
    while (heap->heapPages() <= 1000)
        runs.push_back(heap->allocPages(kSpare, 50));
    EXPECT_EQ(heap->status(), MemoryStatus::SoftLimit);
    EXPECT_GE(listener.freeRequests, 1);
    ASSERT_GE(listener.changeCount, 1);
    EXPECT_EQ(listener.changes[0].from, MemoryStatus::Normal);
    EXPECT_EQ(listener.changes[0].to, MemoryStatus::SoftLimit);
    // A may-fail request fails at the soft limit.
    EXPECT_EQ(heap->allocPages(kSpare, 1, GCHeap::kExpand | GCHeap::kCanFail), nullptr);
    for (void* p : runs)
        heap->freePages(kSpare, p);
    // Freeing alone leaves the heap at its size. The decommit shrinks it below the soft limit, and
    // that brings the status back to normal.
    heap->decommit();
    EXPECT_LE(heap->heapPages(), 1000u);
    EXPECT_EQ(heap->status(), MemoryStatus::Normal);
    EXPECT_EQ(listener.changes[listener.changeCount - 1].to, MemoryStatus::Normal);
    // The listener is declared after the heap and so is destroyed before it; left registered, it
    // would leave the heap with a dangling pointer.
    heap->removeMemoryStatusListener(&listener);
}

TEST(GCHeap, MemoryWarningAsksEveryListenerOnce)
{
    ScopedHeap heap;
    test::RecordingListener a, b;
    heap->addMemoryStatusListener(&a);
    heap->addMemoryStatusListener(&b);
    heap->signalFreeMemory(0xFFFFFFFFu);
    EXPECT_EQ(a.freeRequests, 1);
    EXPECT_EQ(b.freeRequests, 1);
    heap->removeMemoryStatusListener(&a);
    heap->removeMemoryStatusListener(&a);   // not registered: ignored
    heap->signalFreeMemory(0xFFFFFFFFu);
    // The count of the removed listener stays at 1 while the other goes on to 2, so removal
    // affects only the listener named.
    EXPECT_EQ(a.freeRequests, 1);
    EXPECT_EQ(b.freeRequests, 2);
    heap->removeMemoryStatusListener(&b);
}

TEST(GCHeap, DestroyReportsTheBytesStillAllocatedInTheSlices)
{
    // Uses init() and destroy() directly because the value destroy() returns is what is being
    // tested.
    GCHeap::init(smallHeapConfig(32));
    FixedMalloc* slice = GCHeap::instance()->fixedMalloc(1);
    void* kept = slice->alloc(40);
    void* large = slice->alloc(3 * 4096);
    // Read before the heap goes, since the slice can't be asked afterwards. The check below is a
    // lower bound because requests may be rounded up.
    size_t expected = slice->bytesInUse();
    EXPECT_GE(expected, 40u + 3 * 4096u);
    EXPECT_EQ(GCHeap::destroy(), expected);
    (void)kept;
    (void)large;
    EXPECT_EQ(GCHeap::destroy(), 0u);   // no heap
    GCHeap::init(smallHeapConfig(32));
    EXPECT_EQ(GCHeap::destroy(), 0u);
}

TEST(GCHeap, AHoldKeepsAnAbortedHeapUntilItIsReleased)
{
    GCHeapConfig config = smallHeapConfig(32);
    // The request for 2000 pages below can't be met under this limit, so it is certain to abort.
    config.hardLimitPages = 1000;
    for (bool held : { false, true }) {
        GCHeap::init(config);
        if (held)
            GCHeap::instance()->addHold();
        {
            // Leaving this block ends the last frame. Without a hold the heap goes down at that
            // point, so the checks have to come after it.
            HeapEnterFrame frame;
            EXPECT_FALSE(frame.run([] { GCHeap::instance()->allocPages(kSpare, 2000); }));
        }
        if (!held) {
            EXPECT_EQ(GCHeap::instance(), nullptr);   // the last frame took it down
            continue;
        }
        // With a hold the heap object outlives the frame, but it stays in the aborting state and
        // new entries are refused.
        ASSERT_NE(GCHeap::instance(), nullptr);
        EXPECT_EQ(GCHeap::instance()->status(), MemoryStatus::Aborting);
        EXPECT_TRUE(GCHeap::shouldNotEnter());
        // Takes the count from one to two and back, to show that holds are counted and that only
        // the final release destroys the heap.
        GCHeap::instance()->addHold();
        GCHeap::instance()->releaseHold();
        ASSERT_NE(GCHeap::instance(), nullptr);   // one hold left
        GCHeap::instance()->releaseHold();
        EXPECT_EQ(GCHeap::instance(), nullptr);
    }
    // Holds on a healthy heap change nothing when released.
    GCHeap::init(config);
    GCHeap::instance()->addHold();
    GCHeap::instance()->releaseHold();
    EXPECT_EQ(GCHeap::instance()->holdCount(), 0u);
    GCHeap::destroy();
}

TEST(GCHeap, HeapsCanBeBuiltOneAfterAnother)
{
    for (int round = 0; round < 3; ++round) {
        GCHeapConfig config = smallHeapConfig(32);
        // The first round uses 0 and the next two 0x1235 and 0x1236, so a cookie kept from an
        // earlier heap would be noticed.
        config.listGuardCookie = round ? 0x1234u + uint32_t(round) : 0;
        GCHeap::init(config);
        GCHeap* heap = GCHeap::instance();
        ASSERT_NE(heap, nullptr);
        EXPECT_EQ(GCHeap::listGuardCookie(), config.listGuardCookie);
        void* p = heap->allocPages(kSpare, 3);
        heap->freePages(kSpare, p);
        GCHeap::destroy();
        EXPECT_EQ(GCHeap::instance(), nullptr);
        EXPECT_EQ(GCHeap::listGuardCookie(), 0u);
        // Entry is refused when there is no heap at all, not only while one is aborting.
        EXPECT_TRUE(GCHeap::shouldNotEnter());
    }
}

// The front of a partition's initial expansion is resident before anything
// writes it, reads as zero, and the count is clipped to the expansion; the
// other partitions are written only where their bookkeeping is.
TEST(GCHeap, PopulatedInitialPagesAreResidentBeforeTheirFirstWrite)
{
    constexpr uint32_t kClipped = 6;
    GCHeapConfig config = smallHeapConfig(64);
    config.populatedInitialPages[kSpare] = 40;
    // Far more than the 64 pages of the expansion, so the count has to be clipped to 64.
    config.populatedInitialPages[kClipped] = 100000;
    ScopedHeap heap(config);
    auto residentOf = [&](uint32_t partition) {
        std::vector<RegionInfo> regions = regionsOf(*heap, partition);
        EXPECT_EQ(regions.size(), 1u) << partition;
        return regions.empty() ? 0 : VMPI_residentBytesInRange(regions[0].start, size_t(regions[0].committedPages) * kPageSize);
    };
    // Partition 0 has no populate setting and serves as the baseline. If kSpare has no more
    // resident pages than it, the system doesn't populate ahead and there is nothing to test.
    size_t unpopulated = residentOf(0);
    if (residentOf(kSpare) == unpopulated)
        GTEST_SKIP() << "the system writes in no pages ahead of their first use";
    // Exactly 40, because the bookkeeping pages lie at the front and are already part of the
    // populated ones.
    EXPECT_EQ(residentOf(kSpare), 40 * kPageSize);
    EXPECT_EQ(residentOf(kClipped), 64 * kPageSize);
    // 66 descriptors of 40 bytes fit in one page, and the region records take another, so only a
    // couple of pages have been written.
    EXPECT_LT(unpopulated, 8 * kPageSize);
    auto* run = static_cast<const char*>(heap->allocPages(kSpare, 20, GCHeap::kExpand | GCHeap::kZero));
    ASSERT_NE(run, nullptr);
    for (size_t k = 0; k < 20 * kPageSize; ++k)
        ASSERT_EQ(run[k], 0) << k;
    heap->freePages(kSpare, const_cast<char*>(run));
}

// A later expansion up to the configured size is resident before anything
// writes it; a larger one, or any without the setting, is written in as it
// is used.
TEST(GCHeap, SmallLaterExpansionsAreResidentBeforeTheirFirstWrite)
{
    // With a setting of 64 pages the 20-page request's expansion is within the limit and the
    // 200-page one is not; a setting of 0 turns populating off.
    const struct {
        uint32_t populatedPages, request;
        bool resident;
    } cases[] = { { 64, 20, true }, { 64, 200, false }, { 0, 20, false } };
    {
        const size_t probeBytes = 4 * kPageSize;
        void* probe = VMPI_reserveAddressRange(nullptr, probeBytes);
        ASSERT_NE(probe, nullptr);
        // Tries the system on a small range of its own first, so that a platform without this
        // feature skips the test instead of failing it.
        const bool populates = VMPI_commitRange(probe, probeBytes) && VMPI_populateRange(probe, probeBytes) &&
                               VMPI_residentBytesInRange(probe, probeBytes) == probeBytes;
        VMPI_releaseRange(probe, probeBytes);
        if (!populates)
            GTEST_SKIP() << "the system writes in no pages ahead of their first use";
    }
    for (const auto& c : cases) {
        GCHeapConfig config = smallHeapConfig();
        config.populatedExpansionPages = c.populatedPages;
        ScopedHeap heap(config);
        auto* run = static_cast<char*>(heap->allocPages(kSpare, c.request, GCHeap::kExpand));
        ASSERT_NE(run, nullptr);
        const size_t bytes = size_t(c.request) * kPageSize;
        // Measured before the test touches the run, since reading or writing it could make pages
        // resident.
        const size_t resident = VMPI_residentBytesInRange(run, bytes);
        if (c.resident)
            EXPECT_EQ(resident, bytes) << c.request;
        else
            EXPECT_LT(resident, 8 * kPageSize) << c.populatedPages << " " << c.request;
        // The odd step lands on a different offset in each page, where a step of a power of two
        // would keep testing the same ones.
        for (size_t k = 0; k < bytes; k += 997)
            ASSERT_EQ(run[k], 0) << k;
        heap->freePages(kSpare, run);
    }
}

TEST(GCHeap, WithoutAddressSpaceReservation)
{
    GCHeapConfig config = smallHeapConfig(64);
    config.reserveAddressSpace = false;
    ScopedHeap heap(config);
    EXPECT_FALSE(heap->usesVirtualMemory());
    // 300 pages would get a direct region in a heap with reserved address space; here the run must
    // come from ordinary growth, so directPages() stays 0.
    void* big = heap->allocPages(kSpare, 300, GCHeap::kExpand | GCHeap::kZero);
    EXPECT_EQ(heap->directPages(), 0u);
    EXPECT_EQ(static_cast<char*>(big)[299 * kPageSize], 0);
    heap->freePages(kSpare, big);
    heap->decommit();
    // Even without virtual memory a decommit may be called, and the initial size remains the lower
    // bound.
    EXPECT_GE(heap->heapPages(), heap->initialHeapPages());
}

} // namespace
} // namespace KKgc
