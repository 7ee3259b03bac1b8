#pragma once
// Descriptors of the page heap. They live in heap pages themselves: a
// partition's descriptor array and its region records are carved from the
// memory they describe.

#include "gc/GCLayout.h"

#include <cstdint>

namespace KKgc {

// One descriptor per page a partition has committed at some time. Only the
// first descriptor of a run counts; the others have pages == 0.
struct PageBlock {
    char* start;            // first page of the run; null inside a run
    uint32_t pages;         // pages in the run
    uint32_t pagesBefore;   // pages of the run just before this one in the array (0: none)
    PageBlock* prevFree;    // free-list links; both null while the run is allocated
    PageBlock* nextFree;
    bool isCommitted;
    bool needsZeroing;      // the pages may hold non-zero bytes

    bool isFree() const { return nextFree != nullptr; }
    char* end() const { return start + size_t(pages) * kPageSize; }
};
static_assert(sizeof(PageBlock) == kPageBlockBytes);

// One reservation of address space.
struct HeapRegion {
    HeapRegion* older;
    char* start;
    char* reservedEnd;
    char* committedEnd;
    int32_t firstDescriptor;    // index of the region's first page in the array; -1: direct region

    bool isDirect() const { return firstDescriptor < 0; }
    uint32_t committedPages() const { return uint32_t((committedEnd - start) / kPageSize); }
    uint32_t reservedPages() const { return uint32_t((reservedEnd - start) / kPageSize); }
};
static_assert(sizeof(HeapRegion) == kHeapRegionBytes);

} // namespace KKgc
