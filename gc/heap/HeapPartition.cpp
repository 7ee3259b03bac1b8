/*
 * Hands out runs of pages from its regions and takes them back, merging, committing and
 * decommitting them on the way. Pages of ordinary regions have one PageBlock each in a single
 * array, where only a run's first descriptor has a nonzero page count; direct regions have none.
 * allocRun searches the free lists, expand adds pages, freeRun returns them and decommitFree gives
 * memory back to the system. The array and the region records live in the partition's own pages,
 * so expand and releaseRegion can move descriptors and invalidate PageBlock pointers held across
 * them.
 */
#include "gc/heap/HeapPartition.h"

#include "base/vmpi/VMPILog.h"
#include "base/vmpi/VMPIMemory.h"
#include "gc/heap/GCHeap.h"

#include <algorithm>
#include <cstring>

namespace KKgc {

namespace {

uint32_t alignmentPad(const char* start, uint32_t alignment)
{
    if (alignment <= 1)
        return 0;
    uintptr_t unit = uintptr_t(alignment) * kPageSize;
    uintptr_t address = uintptr_t(start);
    // Rounds up by division, so the alignment need not be a power of two. With an alignment of 4
    // pages, a start one page past a boundary gives a pad of 3.
    uintptr_t aligned = (address + unit - 1) / unit * unit;
    return uint32_t((aligned - address) / kPageSize);
}

bool contiguous(const PageBlock* a, const PageBlock* b)
{
    // Neighbours in the descriptor array can belong to different regions with a gap in the address
    // space between them, so index adjacency alone does not allow a merge.
    return a->end() == b->start;
}

} // namespace

void HeapPartition::init(GCHeap* heap, uint32_t index)
{
    m_heap = heap;
    m_index = index;
    for (PageBlock& sentinel : m_freeLists) {
        sentinel = {};
        // An empty list is a sentinel linked to itself, which lets insertFree and removeFree work
        // without null checks.
        sentinel.prevFree = sentinel.nextFree = &sentinel;
        sentinel.isCommitted = true;
        sentinel.needsZeroing = true;
    }
}

bool HeapPartition::usesVirtualMemory() const
{
    return m_heap->usesVirtualMemory();
}

void HeapPartition::countAllocated(int64_t pages)
{
    // The arithmetic is signed because frees pass a negative count. The partition and heap totals
    // move together here and must not be changed separately.
    m_allocatedPages = uint32_t(int64_t(m_allocatedPages) + pages);
    m_heap->m_allocatedPages = uint32_t(int64_t(m_heap->m_allocatedPages) + pages);
}

// ---- runs and free lists ---------------------------------------------------

PageBlock* HeapPartition::nextRun(PageBlock* b) const
{
    uint32_t next = indexOf(b) + b->pages;
    return next < m_blockCount ? blockAt(next) : nullptr;
}

PageBlock* HeapPartition::previousRun(PageBlock* b) const
{
    // pagesBefore is the length of the preceding run, so stepping back by it lands on that run's
    // first descriptor. It is 0 for the first run of the array.
    return b->pagesBefore ? b - b->pagesBefore : nullptr;
}

// Pages of the run that ends just before descriptor 'index' (0: none).
uint32_t HeapPartition::pagesOfRunEndingAt(uint32_t index) const
{
    // 'index' must be a run boundary. Interior descriptors hold 0 pages, so the first nonzero one
    // met going back is the run's head: after runs of 4 and 3 pages, index 7 passes 6 and 5 and
    // returns 3 from descriptor 4.
    for (uint32_t i = index; i > 0; --i) {
        if (m_blocks[i - 1].pages)
            return m_blocks[i - 1].pages;
    }
    return 0;
}

void HeapPartition::insertFree(PageBlock* b)
{
    uint32_t list = freeListIndexFor(b->pages);
    PageBlock* head = &m_freeLists[list];
    PageBlock* before = head;   // insert before this one; the head means at the end
    // These lists are kept in ascending page count, so a forward search meets the smaller runs
    // first. A run goes in front of others of its own size. In the lower lists it is simply
    // appended.
    if (list >= 15) {
        for (PageBlock* p = head->nextFree; p != head; p = p->nextFree) {
            if (p->pages >= b->pages) {
                before = p;
                break;
            }
        }
    }
    b->nextFree = before;
    b->prevFree = before->prevFree;
    before->prevFree->nextFree = b;
    before->prevFree = b;
}

void HeapPartition::removeFree(PageBlock* b)
{
    b->prevFree->nextFree = b->nextFree;
    b->nextFree->prevFree = b->prevFree;
    // Null links mark a run as off the lists; moveDescriptorLinks relies on this to skip it.
    b->prevFree = b->nextFree = nullptr;
}

// 'next' is the run right after 'into'; both are off the free lists.
void HeapPartition::absorb(PageBlock* into, PageBlock* next)
{
    into->pages += next->pages;
    // One page that may be dirty makes the whole merged run need zeroing.
    into->needsZeroing = into->needsZeroing || next->needsZeroing;
    next->pages = 0;
    next->start = nullptr;
    next->pagesBefore = 0;
    // The page count must already be updated, because nextRun steps by it. When 4 pages absorb 3,
    // the following run's pagesBefore changes from 3 to 7.
    if (PageBlock* after = nextRun(into))
        after->pagesBefore = into->pages;
}

// Requires 0 < pages < b->pages and leaves listing both parts to the caller. Splitting 10 pages at
// 4 makes b + 4 the head of a 6-page run with pagesBefore 4, and the run after it now records 6
// instead of 10.
PageBlock* HeapPartition::split(PageBlock* b, uint32_t pages)
{
    PageBlock* rest = b + pages;
    rest->start = b->start + size_t(pages) * kPageSize;
    rest->pages = b->pages - pages;
    rest->pagesBefore = pages;
    rest->isCommitted = b->isCommitted;
    rest->needsZeroing = b->needsZeroing;
    rest->prevFree = rest->nextFree = nullptr;
    b->pages = pages;
    if (PageBlock* after = nextRun(rest))
        after->pagesBefore = rest->pages;
    return rest;
}

// Coalesces with free neighbours in the same commit state, then lists the run.
void HeapPartition::returnToFreeLists(PageBlock* b)
{
    PageBlock* previous = previousRun(b);
    // The commit states must agree because one isCommitted flag describes the entire run.
    if (previous && previous->isFree() && previous->isCommitted == b->isCommitted && contiguous(previous, b)) {
        removeFree(previous);
        absorb(previous, b);
        // The merged run is headed by the earlier descriptor; the one passed in is now interior,
        // so callers must not use it afterwards.
        b = previous;
    }
    PageBlock* next = nextRun(b);
    if (next && next->isFree() && next->isCommitted == b->isCommitted && contiguous(b, next)) {
        removeFree(next);
        absorb(b, next);
    }
    insertFree(b);
}

char* HeapPartition::take(PageBlock* b, uint32_t count, uint32_t pad, bool& needsZeroing)
{
    removeFree(b);
    // The pad pages in front go back as a free run of their own. From a 10-page run with pad 3 and
    // count 4, the lists get 3 pages from the front and 3 from the end.
    if (pad) {
        PageBlock* prefix = b;
        b = split(prefix, pad);
        insertFree(prefix);
    }
    if (b->pages > count)
        insertFree(split(b, count));
    needsZeroing = b->needsZeroing;
    return b->start;
}

bool HeapPartition::extendCandidate(PageBlock* b, uint32_t count, uint32_t alignment, PageBlock*& first, PageBlock*& last) const
{
    first = last = b;
    uint64_t total = b->pages;
    // Evaluated anew each time because moving 'first' back changes the padding its address needs.
    auto needed = [&] { return uint64_t(count) + alignmentPad(first->start, alignment); };
    // The window grows backwards first and forwards only if still short, with free runs in either
    // commit state. Nothing is modified, so a failed attempt costs nothing. For 8 unaligned pages,
    // a run of 3 with 4 free before it and 2 after reaches 9.
    while (total < needed()) {
        PageBlock* p = previousRun(first);
        if (!p || !p->isFree() || !contiguous(p, first))
            break;
        first = p;
        total += p->pages;
    }
    while (total < needed()) {
        PageBlock* n = nextRun(last);
        if (!n || !n->isFree() || !contiguous(last, n))
            break;
        last = n;
        total += n->pages;
    }
    return total >= needed();
}

char* HeapPartition::commitCandidate(PageBlock* first, PageBlock* last, uint32_t count, uint32_t alignment, bool& needsZeroing)
{
    GCHeap& heap = *m_heap;
    char* start = first->start;
    char* end = last->end();
    uint32_t recommitted = 0;
    // With this setting one call commits the whole span, including pieces that are committed
    // already, and it can fail before any bookkeeping changes. Otherwise just the decommitted
    // pieces are committed, one by one, in the loop below.
    if (heap.m_config.recommitMergedRuns) {
        if (!VMPI_commitRange(start, size_t(end - start)))
            return nullptr;
    }
    for (PageBlock* piece = first;; piece = nextRun(piece)) {
        if (!piece->isCommitted) {
            if (!heap.m_config.recommitMergedRuns && !VMPI_commitRange(piece->start, size_t(piece->pages) * kPageSize))
                return nullptr;   // the pieces committed so far stay committed and listed
            piece->isCommitted = true;
            piece->needsZeroing = false;   // decommitted pages read as zero
            // Updated per piece, so the heap's count stays right even if a later piece fails to
            // commit.
            heap.m_decommittedPages -= piece->pages;
            recommitted += piece->pages;
        }
        if (piece == last)
            break;
    }
    if (heap.m_config.logHeapDetails)
        KKgcLog("recommitted %d pages\n", int(recommitted));
    // Merge the pieces into one run.
    removeFree(first);
    // The pieces are adjacent in the array, so nextRun finds each following one as 'first' grows.
    // The end is recognised by address, which still works after absorb has cleared the last
    // descriptor.
    while (first != last) {
        PageBlock* next = nextRun(first);
        removeFree(next);
        absorb(first, next);
        if (next == last)
            break;
    }
    PageBlock* run = first;
    uint32_t pad = alignmentPad(run->start, alignment);
    if (pad) {
        PageBlock* prefix = run;
        run = split(prefix, pad);
        insertFree(prefix);
    }
    // The tail is split off only when the run exceeds both the request and the expansion quantum.
    // A shorter run is handed out whole, so the caller may receive more than 'count' pages and
    // must ask allocatedRunPages for the real size.
    uint32_t keep = count > kExpansionQuantumPages ? count : kExpansionQuantumPages;
    if (run->pages > keep)
        insertFree(split(run, count));
    needsZeroing = run->needsZeroing;
    return run->start;
}

// Neither expands the partition nor counts the pages as allocated: on null the caller may expand
// and retry, and on success it must call countAllocated, which freeRun later reverses.
char* HeapPartition::allocRun(uint32_t count, uint32_t alignment, bool& needsZeroing)
{
    bool vm = usesVirtualMemory();
    PageBlock* candidateFirst = nullptr;
    PageBlock* candidateLast = nullptr;
    for (uint32_t list = freeListIndexFor(count); list < kFreeListCount; ++list) {
        PageBlock* head = &m_freeLists[list];
        for (PageBlock* b = head->nextFree; b != head; b = b->nextFree) {
            if (b->isCommitted) {
                uint32_t pad = alignmentPad(b->start, alignment);
                // The sum is 64-bit so a large count plus padding cannot wrap.
                if (b->pages >= uint64_t(count) + pad)
                    return take(b, count, pad, needsZeroing);
            } else if (vm && !candidateFirst) {
                // Only the first workable decommitted candidate is remembered. The search goes on,
                // since a committed run in any later list is preferred and saves the commit call.
                PageBlock* first;
                PageBlock* last;
                if (extendCandidate(b, count, alignment, first, last)) {
                    candidateFirst = first;
                    candidateLast = last;
                }
            }
        }
    }
    if (candidateFirst)
        return commitCandidate(candidateFirst, candidateLast, count, alignment, needsZeroing);
    return nullptr;
}

// ---- regions ------------------------------------------------------------------

HeapRegion* HeapPartition::regionContaining(const void* p) const
{
    for (HeapRegion* r = m_regions; r; r = r->older) {
        // The bound is committedEnd, so an address in the reserved tail belongs to no region.
        // Decommitting free runs does not lower committedEnd, so their addresses are still found.
        if (p >= r->start && p < r->committedEnd)
            return r;
    }
    return nullptr;
}

// The newest region with descriptors: its descriptors end the array.
HeapRegion* HeapPartition::newestArrayRegion() const
{
    for (HeapRegion* r = m_regions; r; r = r->older) {
        if (!r->isDirect())
            return r;
    }
    return nullptr;
}

PageBlock* HeapPartition::descriptorOf(const void* p) const
{
    HeapRegion* r = regionContaining(p);
    if (!r || r->isDirect())
        return nullptr;
    // The page offset within the region is added to its first descriptor: page 5 of a region
    // starting at descriptor 100 gives 105. The result can be an interior descriptor with 0 pages,
    // which callers have to check.
    return blockAt(uint32_t(r->firstDescriptor) + uint32_t((static_cast<const char*>(p) - r->start) / kPageSize));
}

HeapRegion* HeapPartition::takeRegionRecord()
{
    // Recycled records are used before fresh ones. Null means both are used up, so callers make
    // sure of a record beforehand.
    if (HeapRegion* spare = m_spareRegions) {
        m_spareRegions = spare->older;
        return spare;
    }
    return m_recordCursor < m_recordEnd ? m_recordCursor++ : nullptr;
}

// Makes sure a region record is available, taking a fresh page for records
// from this partition when the current one is used up.
bool HeapPartition::ensureRegionRecord()
{
    if (haveRegionRecord())
        return true;
    bool ignored;
    char* page = allocRun(1, 1, ignored);
    if (!page) {
        if (!expand(1, false))
            return false;
        if (haveRegionRecord())   // the expansion carved a record page
            return true;
        page = allocRun(1, 1, ignored);
        if (!page)
            return false;
    }
    // The run can be longer than the one page asked for, so its real length is counted; otherwise
    // freeing and the totals would disagree.
    uint32_t pages = allocatedRunPages(page);
    countAllocated(pages);
    m_bookkeepingPages += pages;
    memset(page, 0, kPageSize);
    m_recordCursor = reinterpret_cast<HeapRegion*>(page);
    m_recordEnd = m_recordCursor + kRegionRecordsPerPage;
    return true;
}

void HeapPartition::unlinkRegion(HeapRegion* region)
{
    // Walking the address of each link treats the newest region like any other. The record then
    // joins the spare list through the same 'older' field, so a walk over m_regions must not
    // continue from it.
    for (HeapRegion** link = &m_regions; *link; link = &(*link)->older) {
        if (*link == region) {
            *link = region->older;
            break;
        }
    }
    region->older = m_spareRegions;
    m_spareRegions = region;
}

void HeapPartition::freeRegionMemory(char* start, uint32_t reservedPages)
{
    if (usesVirtualMemory())
        m_heap->m_range.release(start, reservedPages);
    else
        VMPI_freePageAligned(start);
}

// Re-points every free-list link that points into [from, fromEnd) by 'by' descriptors.
void HeapPartition::moveDescriptorLinks(PageBlock* from, PageBlock* fromEnd, ptrdiff_t by)
{
    // Expects m_blocks and m_blockCount to describe the array in its new place, while the links
    // still hold old addresses. With 'by' at -20, a link to descriptor 60 becomes one to 40. The
    // sentinels lie outside the array and do not move, but their links can point into it.
    auto fix = [&](PageBlock*& link) {
        if (link >= from && link < fromEnd)
            link += by;
    };
    for (PageBlock& sentinel : m_freeLists) {
        fix(sentinel.prevFree);
        fix(sentinel.nextFree);
    }
    for (uint32_t i = 0; i < m_blockCount; ++i) {
        if (m_blocks[i].nextFree) {
            fix(m_blocks[i].prevFree);
            fix(m_blocks[i].nextFree);
        }
    }
}

// The region is one free committed run (off the lists): drop its
// descriptors, compact the array and give the reservation back.
void HeapPartition::releaseRegion(HeapRegion* region)
{
    GCHeap& heap = *m_heap;
    uint32_t first = uint32_t(region->firstDescriptor);
    uint32_t count = region->committedPages();
    if (heap.m_config.logHeapDetails) {
        KKgcLog("unreserved region 0x%p - 0x%p (commitTop: %p)\n", region->start, region->reservedEnd, region->committedEnd);
        KKgcLog("Removing block %p %d\n", region->start, int(count));
    }
    // Copied out first because the record goes to the spare list before the memory is freed.
    char* start = region->start;
    uint32_t reserved = region->reservedPages();
    unlinkRegion(region);
    // Descriptors after the region slide down over its own. With 100 descriptors and a region of
    // 20 starting at 40, the 40 from index 60 on move to 40, and their links and regions are
    // shifted by 20 to match.
    uint32_t tail = m_blockCount - first - count;
    memmove(&m_blocks[first], &m_blocks[first + count], sizeof(PageBlock) * tail);
    m_blockCount -= count;
    heap.m_totalBlocks -= count;
    // Links to the moved descriptors (their old places) move down by 'count'.
    moveDescriptorLinks(&m_blocks[first + count], &m_blocks[first + count + tail], -ptrdiff_t(count));
    for (HeapRegion* r = m_regions; r; r = r->older) {
        if (!r->isDirect() && uint32_t(r->firstDescriptor) > first)
            r->firstDescriptor -= int32_t(count);
    }
    // The run now at this index still records the length of a removed neighbour, so the distance
    // back is worked out again.
    if (first < m_blockCount)
        m_blocks[first].pagesBefore = pagesOfRunEndingAt(first);
    freeRegionMemory(start, reserved);
}

// ---- growth ---------------------------------------------------------------------

bool HeapPartition::expand(uint32_t request, bool initial)
{
    GCHeap& heap = *m_heap;
    const GCHeapConfig& config = heap.m_config;
    bool vm = usesVirtualMemory();
    // Rounds up to a whole number of quanta; the mask needs the quantum to be a power of two.
    uint64_t pages = (uint64_t(request) + kExpansionQuantumPages - 1) & ~uint64_t(kExpansionQuantumPages - 1);
    HeapRegion* newest = newestArrayRegion();
    // Room in the newest region's reserved tail lets the partition grow in place, without a new
    // reservation or region record.
    auto tailRoom = [&](uint64_t total) {
        return vm && newest && uint64_t(newest->reservedEnd - newest->committedEnd) >= total * kPageSize;
    };

    // Room for the descriptors: a new array, when needed, goes to the front
    // of the new pages and (after start-up) enlarges the request.
    uint64_t total = pages;
    uint32_t arrayPages = 0;
    bool recordPage = false;
    // Array pages enlarge the total, and a larger total needs more descriptors and may no longer
    // fit the tail, so the sizes are recomputed until they settle. The very first expansion keeps
    // its total and carves the array out of the requested pages.
    for (;;) {
        recordPage = !tailRoom(total) && !haveRegionRecord();
        uint64_t descriptors = uint64_t(m_blockCount) + total + (recordPage ? 2 : 1);
        arrayPages = descriptors > m_blockCapacity ? descriptorPagesFor(descriptors) : 0;
        uint64_t next = initial && m_blockCount == 0 ? pages : pages + arrayPages;
        if (next == total)
            break;
        total = next;
    }
    // All failure returns in this function come before the first change to descriptors, lists or
    // region records, so a false result leaves the partition as it was.
    if (total > 0xFFFFF || uint64_t(heap.heapPages()) + total > config.hardLimitPages)
        return false;
    // At least one page must remain after the bookkeeping, since the splits below need a nonempty
    // rest.
    if (arrayPages + (recordPage ? 1 : 0) >= total)
        return false;

    size_t bytes = size_t(total) * kPageSize;
    char* base = nullptr;
    uint32_t reservedPages = 0;
    bool extendsNewest = tailRoom(total);
    if (extendsNewest) {
        base = newest->committedEnd;
        if (!VMPI_commitRange(base, bytes))
            return false;
    } else if (vm) {
        // Reserving more than is committed leaves a tail for later expansions. The hint asks for
        // the address right after the newest region; if granted, free runs can merge across the
        // boundary.
        reservedPages = total < kRegionReservePages ? kRegionReservePages : uint32_t(total);
        char* hint = newest ? newest->reservedEnd : nullptr;
        base = heap.m_range.reserve(hint, reservedPages);
        if (!base)
            return false;
        if (!VMPI_commitRange(base, bytes)) {
            heap.m_range.release(base, reservedPages);
            return false;
        }
        if (config.logHeapDetails)
            KKgcLog("reserved new region, %p - %p %s\n", base, base + size_t(reservedPages) * kPageSize,
                hint == base ? "contiguous" : "non-contiguous");
    } else {
        base = static_cast<char*>(VMPI_allocPageAligned(bytes));
        if (!base)
            return false;
        reservedPages = uint32_t(total);
    }

    if (initial && vm && config.populatedInitialPages[m_index])
        VMPI_populateRange(base, std::min<size_t>(bytes, size_t(config.populatedInitialPages[m_index]) * kPageSize));
    else if (!initial && vm && total <= config.populatedExpansionPages)
        VMPI_populateRange(base, bytes);

    // Descriptors: move the array into the new memory if it must grow.
    PageBlock* oldArray = m_blocks;
    if (arrayPages) {
        auto* newArray = reinterpret_cast<PageBlock*>(base);
        if (m_blockCount)
            memcpy(newArray, m_blocks, sizeof(PageBlock) * m_blockCount);
        m_blocks = newArray;
        // The copied links still point into the old array, so they are shifted by the distance
        // between the two. The old pages stay untouched until they are given back near the end.
        moveDescriptorLinks(oldArray, oldArray + m_blockCount, newArray - oldArray);
        m_blockCapacity = uint32_t(size_t(arrayPages) * kPageSize / sizeof(PageBlock));
    }
    uint32_t firstIndex = m_blockCount;
    PageBlock* head = &m_blocks[firstIndex];
    // An array just moved into fresh committed pages reads as zero past the
    // copied descriptors: clearing it again would only touch every page.
    if (!(vm && arrayPages))
        memset(static_cast<void*>(head), 0, sizeof(PageBlock) * total);
    // At first the run covers the whole new range, including array and record pages, so that these
    // have descriptors too and can later be found and freed like other runs.
    head->start = base;
    head->pages = uint32_t(total);
    head->pagesBefore = pagesOfRunEndingAt(firstIndex);
    head->isCommitted = true;
    head->needsZeroing = !vm;   // fresh mappings read as zero; the system allocator's may not
    m_blockCount += uint32_t(total);
    heap.m_totalBlocks += uint32_t(total);

    if (extendsNewest) {
        newest->committedEnd += bytes;
    } else {
        if (recordPage) {
            // The record page follows the array pages at the front.
            m_recordCursor = reinterpret_cast<HeapRegion*>(base + size_t(arrayPages) * kPageSize);
            m_recordEnd = m_recordCursor + kRegionRecordsPerPage;
        }
        // A record is sure to exist here: either one was left over, or recordPage has just
        // supplied a page of them.
        HeapRegion* region = takeRegionRecord();
        *region = { m_regions, base, base + size_t(reservedPages) * kPageSize, base + bytes, int32_t(firstIndex) };
        m_regions = region;
    }

    // Take the bookkeeping pages off the front of the new run.
    if (arrayPages) {
        // The front part keeps null links and so counts as allocated, while 'head' moves on to the
        // remaining pages.
        head = split(head, arrayPages);
        countAllocated(arrayPages);
        m_bookkeepingPages += arrayPages;
    }
    if (recordPage) {
        head = split(head, 1);
        countAllocated(1);
        m_bookkeepingPages += 1;
    }
    // The old array's pages go back to the free lists.
    if (arrayPages && oldArray) {
        // The old array is looked up through the new descriptors. Its pages hold stale
        // descriptors, so they are marked for zeroing before reuse.
        if (PageBlock* oldRun = descriptorOf(oldArray)) {
            countAllocated(-int64_t(oldRun->pages));
            m_bookkeepingPages -= oldRun->pages;
            oldRun->needsZeroing = true;
            returnToFreeLists(oldRun);
        }
    }
    // Listed last, after the bookkeeping is cut off; when the newest region was extended, this
    // also joins the new pages to a free committed run at its old end.
    returnToFreeLists(head);
    heap.noteHeapGrowth();
    if (config.logHeapDetails)
        KKgcLog("heap expanded by %d pages\n", int(total));
    return true;
}

char* HeapPartition::allocDirect(uint32_t count)
{
    GCHeap& heap = *m_heap;
    if (uint64_t(heap.heapPages()) + count > heap.m_config.hardLimitPages)
        return nullptr;
    // Secured before anything is reserved, so takeRegionRecord cannot fail once the memory is
    // committed.
    if (!ensureRegionRecord())
        return nullptr;
    char* base = heap.m_range.reserve(nullptr, count);
    if (!base)
        return nullptr;
    if (!VMPI_commitRange(base, size_t(count) * kPageSize)) {
        heap.m_range.release(base, count);
        return nullptr;
    }
    HeapRegion* region = takeRegionRecord();
    *region = { m_regions, base, base + size_t(count) * kPageSize, base + size_t(count) * kPageSize, -1 };
    m_regions = region;
    // Direct pages are counted here and in the heap, but countAllocated is left to the caller, as
    // with allocRun. freeRun subtracts from all of these counters.
    m_directPages += count;
    heap.m_directPages += count;
    heap.noteHeapGrowth();
    return base;
}

// ---- lookup and free ---------------------------------------------------------------

uint32_t HeapPartition::allocatedRunPages(const void* start) const
{
    for (HeapRegion* r = m_regions; r; r = r->older) {
        if (r->isDirect() && r->start == start)
            return r->committedPages();
    }
    PageBlock* b = descriptorOf(start);
    // Only the exact start of an allocated run qualifies; an interior address, a free run or an
    // unknown pointer gives 0.
    if (!b || b->start != start || b->pages == 0 || b->isFree())
        return 0;
    return b->pages;
}

bool HeapPartition::findAllocatedRun(const void* p, char** start, uint32_t* pages) const
{
    HeapRegion* r = regionContaining(p);
    if (!r)
        return false;
    if (r->isDirect()) {
        *start = r->start;
        *pages = r->committedPages();
        return true;
    }
    uint32_t index = uint32_t(r->firstDescriptor) + uint32_t((static_cast<const char*>(p) - r->start) / kPageSize);
    // Interior descriptors hold 0 pages, so stepping back finds the run's head. For an address at
    // descriptor 107 in a run starting at 104, this takes three steps.
    while (index > 0 && m_blocks[index].pages == 0)
        --index;
    PageBlock* b = blockAt(index);
    if (b->isFree() || static_cast<const char*>(p) >= b->end())
        return false;
    *start = b->start;
    *pages = b->pages;
    return true;
}

uint32_t HeapPartition::freeRun(char* start, bool scrub)
{
    GCHeap& heap = *m_heap;
    for (HeapRegion* r = m_regions; r; r = r->older) {
        if (r->isDirect() && r->start == start) {
            // A direct region reserves exactly what it commits, so this count also serves as the
            // reservation to release.
            uint32_t pages = r->committedPages();
            unlinkRegion(r);
            freeRegionMemory(start, pages);
            m_directPages -= pages;
            heap.m_directPages -= pages;
            countAllocated(-int64_t(pages));
            return pages;
        }
    }
    PageBlock* b = descriptorOf(start);
    // A repeated free or an interior address returns 0 before any counter or list is touched.
    if (!b || b->start != start || b->pages == 0 || b->isFree())
        return 0;
    // A scrubbed run is not zeroed again when next taken.
    uint32_t pages = b->pages;
    if (scrub)
        memset(start, 0, size_t(pages) * kPageSize);
    countAllocated(-int64_t(pages));
    b->needsZeroing = !scrub;
    returnToFreeLists(b);
    return pages;
}

// ---- decommit -------------------------------------------------------------------------

uint32_t HeapPartition::decommitFree(uint32_t amount)
{
    GCHeap& heap = *m_heap;
    const GCHeapConfig& config = heap.m_config;
    bool vm = usesVirtualMemory();
    uint32_t done = 0;
    // Starts with the highest lists, where the larger runs are, so fewer system calls reach the
    // amount.
    for (int list = int(kFreeListCount) - 1; list >= 0 && done < amount; --list) {
        PageBlock* head = &m_freeLists[list];
        // Each success edits the lists, and releasing a region also moves descriptors, so the walk
        // restarts at the list head. It ends because released runs are gone and decommitted ones
        // are skipped.
        bool changed = true;
        while (changed && done < amount) {
            changed = false;
            for (PageBlock* b = head->nextFree; b != head; b = b->nextFree) {
                if (!b->isCommitted)
                    continue;
                HeapRegion* region = regionContaining(b->start);
                uint64_t heapPages = heap.heapPages();
                uint64_t freePages = heapPages - heap.m_allocatedPages;
                // The run may reach beyond the region's end, as free runs also merge across
                // contiguous regions.
                bool wholeRegion = region && !region->isDirect() && b->start == region->start
                    && b->end() >= region->committedEnd;
                if (!vm) {
                    // Only a region's whole committed range can go back to the system.
                    if (!wholeRegion || b->end() != region->committedEnd)
                        continue;
                    removeFree(b);
                    // Added before releaseRegion, which overwrites this descriptor. The result can
                    // exceed 'amount', because a region goes back whole.
                    done += b->pages;
                    releaseRegion(region);
                    changed = true;
                    break;
                }
                // A whole region is unreserved only when more than half of the heap is free: with
                // 1000 heap pages, 501 free ones suffice and 500 do not.
                if (wholeRegion && config.releaseWholeRegions && freePages * 100 > heapPages * 50) {
                    removeFree(b);
                    // Pages past the boundary belong to the next region and must stay listed, so
                    // the run is cut there first.
                    if (b->end() > region->committedEnd)
                        insertFree(split(b, region->committedPages()));
                    done += b->pages;
                    releaseRegion(region);
                    changed = true;
                    break;
                }
                removeFree(b);
                // Trims the last run to the amount still wanted: with 90 of 100 pages done, a
                // 32-page run gives up 10 and 22 return to the lists.
                if (b->pages > amount - done)
                    insertFree(split(b, amount - done));
                if (!VMPI_decommitRange(b->start, size_t(b->pages) * kPageSize)) {
                    insertFree(b);
                    return done;   // leave the rest committed
                }
                if (config.logHeapDetails)
                    KKgcLog("decommitted %d page block from %p\n", int(b->pages), b->start);
                b->isCommitted = false;
                b->needsZeroing = false;
                heap.m_decommittedPages += b->pages;
                done += b->pages;
                // With its flag changed, the run can now merge with decommitted neighbours, which
                // keeps the address space in larger pieces.
                returnToFreeLists(b);
                changed = true;
                break;
            }
        }
    }
    return done;
}

// ---- teardown and introspection ---------------------------------------------------------

void HeapPartition::reportLeaks() const
{
    const char* recordPage = reinterpret_cast<const char*>(uintptr_t(m_recordCursor) & ~uintptr_t(kPageSize - 1));
    // Steps from run to run; a descriptor with 0 pages advances by one so the loop cannot stall.
    for (uint32_t i = 0; i < m_blockCount; i += m_blocks[i].pages ? m_blocks[i].pages : 1) {
        const PageBlock& b = m_blocks[i];
        if (!b.pages || b.isFree())
            continue;
        if (b.start == reinterpret_cast<const char*>(m_blocks) || b.start == recordPage)
            continue;   // the partition's own bookkeeping
        KKgcLog("[%d] Block 0x%p not freed\n", int(m_index), b.start);
    }
}

void HeapPartition::releaseAll()
{
    if (usesVirtualMemory()) {
        // The whole reserved range goes at once (GCHeap); nothing to do per region.
    } else {
        // Region records live in heap pages: collect the starts before freeing any.
        uint32_t count = 0;
        for (HeapRegion* r = m_regions; r; r = r->older)
            ++count;
        if (count) {
            auto** starts = static_cast<char**>(__builtin_alloca(sizeof(char*) * (count < 4096 ? count : 4096)));
            uint32_t n = 0;
            for (HeapRegion* r = m_regions; r && n < 4096; r = r->older)
                starts[n++] = r->start;
            for (uint32_t i = 0; i < n; ++i)
                VMPI_freePageAligned(starts[i]);
        }
    }
    // The heap's totals are reduced while this partition's counts are still known, before they are
    // cleared below.
    m_heap->m_totalBlocks -= m_blockCount;
    m_heap->m_directPages -= m_directPages;
    m_blocks = nullptr;
    m_blockCount = m_blockCapacity = 0;
    m_regions = m_spareRegions = nullptr;
    m_recordCursor = m_recordEnd = nullptr;
    m_allocatedPages = m_directPages = m_bookkeepingPages = 0;
    // The sentinels still link to descriptors in released memory, so the lists are made empty
    // again.
    init(m_heap, m_index);
}

uint32_t HeapPartition::freeRuns(FreeRunInfo* out, uint32_t capacity) const
{
    uint32_t n = 0;
    for (uint32_t list = 0; list < kFreeListCount; ++list) {
        const PageBlock* head = &m_freeLists[list];
        for (const PageBlock* b = head->nextFree; b != head; b = b->nextFree) {
            // Counting goes on past the capacity: with room for 10 and 14 free runs, ten entries
            // are written and 14 is returned. A capacity of 0 just asks for the number.
            if (n < capacity)
                out[n] = { list, b->pages, b->isCommitted };
            ++n;
        }
    }
    return n;
}

uint32_t HeapPartition::regions(RegionInfo* out, uint32_t capacity) const
{
    uint32_t n = 0;
    for (HeapRegion* r = m_regions; r; r = r->older) {
        // As in freeRuns, the return value is the full count even when fewer entries fit.
        if (n < capacity)
            out[n] = { r->start, r->reservedPages(), r->committedPages(), r->isDirect() };
        ++n;
    }
    return n;
}

void HeapPartition::printMap() const
{
    KKgcLog("PARTITION %d\n", int(m_index));
    // Regions in address order: repeatedly pick the lowest not yet printed.
    const char* printedUpTo = nullptr;
    for (;;) {
        HeapRegion* lowest = nullptr;
        for (HeapRegion* r = m_regions; r; r = r->older) {
            // Each round scans the whole list for the lowest start above the last one printed, so
            // no sorted copy is needed.
            if ((!printedUpTo || r->start > printedUpTo) && (!lowest || r->start < lowest->start))
                lowest = r;
        }
        if (!lowest)
            break;
        printedUpTo = lowest->start;
        uint64_t reservedBytes = uint64_t(lowest->reservedEnd - lowest->start);
        KKgcLog("0x%p -  0x%p/0x%p [%llu]\n", lowest->start, lowest->committedEnd, lowest->reservedEnd,
            (unsigned long long)lowest->committedPages());
        char line[kKKgcLogBufferBytes];
        size_t used = 0;
        auto put = [&](char c) {
            line[used++] = c;
            // Long maps are written in pieces. Flushing two bytes before the end leaves room for
            // the terminator here and after the final newline.
            if (used == sizeof line - 2) {
                line[used] = 0;
                VMPI_debugLog(line);
                used = 0;
            }
        };
        if (lowest->isDirect()) {
            for (uint32_t i = 0; i < lowest->committedPages(); ++i)
                put('1');
        } else {
            uint32_t first = uint32_t(lowest->firstDescriptor);
            uint32_t end = first + lowest->committedPages();
            for (uint32_t i = first; i < end;) {
                const PageBlock& b = m_blocks[i];
                uint32_t run = b.pages ? b.pages : 1;
                char c = !b.isCommitted ? '-' : (b.isFree() ? '0' : '1');
                // Clipped at the region's end, because a free run may continue into a contiguous
                // region.
                for (uint32_t k = 0; k < run && i + k < end; ++k)
                    put(c);
                i += run;
            }
        }
        put('\n');
        line[used] = 0;
        VMPI_debugLog(line);
        KKgcLog("%llu bytes reserved\n", (unsigned long long)reservedBytes);
    }
}

} // namespace KKgc
