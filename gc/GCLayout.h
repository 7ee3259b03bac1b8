#pragma once
// Layout numbers of the page heap and the plain allocator that follow from
// structure sizes. They are derived here from the 64-bit sizes with the same
// formulas the 32-bit layout used; nothing else in gc/ hard-codes them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace KKgc {

constexpr size_t kPageSize = 4096;
constexpr uint32_t kPageShift = 12;

// Page heap: partitions, free lists and the growth quantum.
constexpr uint32_t kPartitionCount = 9;
constexpr uint32_t kFreeListCount = 30;
constexpr uint32_t kExpansionQuantumPages = 32;     // expansions round up to this
constexpr uint32_t kRegionReservePages = 512;       // a fresh reservation (2 MB)
constexpr uint32_t kDirectRegionMinPages = 256;     // larger requests get a region of their own
constexpr uint32_t kMinDecommitPages = 32;

// Size of a page descriptor (PageBlock) and of a region record (HeapRegion);
// static_asserts next to the structures keep these in step.
constexpr size_t kPageBlockBytes = 40;              // 24 on 32 bits
constexpr size_t kHeapRegionBytes = 40;             // 20 on 32 bits
constexpr size_t kRegionRecordsPerPage = kPageSize / kHeapRegionBytes;

// Pages needed for a descriptor array of 'descriptors' entries.
constexpr uint32_t descriptorPagesFor(uint64_t descriptors)
{
    return uint32_t((descriptors * kPageBlockBytes + kPageSize - 1) / kPageSize);
}

// Free-list index of a run of 'pages' pages (pages >= 1).
constexpr uint32_t freeListIndexFor(uint32_t pages)
{
    if (pages <= 16)
        return pages - 1;
    if (pages < 128)
        return 15 + (pages - 16) / 8;
    return kFreeListCount - 1;
}

// Plain allocator. A FixedBlock is one page: a header, then items.
constexpr size_t kFixedBlockHeaderBytes = 64;       // 32 on 32 bits
constexpr size_t kFixedBlockItemBytes = kPageSize - kFixedBlockHeaderBytes;   // 4064 on 32 bits
constexpr uint32_t kFixedClassCount = 41;

// The classes above 128 bytes are the largest multiple of 8 that lets a block
// hold k items, for these k. With a 4064-byte item area they give the 32-bit
// table (144, 160, 176, ..., 1016, 1352, 2032).
constexpr std::array<uint32_t, 24> kFixedItemsPerBlockOfLargeClasses {
    28, 25, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2 };

constexpr uint32_t largestItemSizeForCount(uint32_t itemsPerBlock)
{
    return uint32_t(kFixedBlockItemBytes / itemsPerBlock) & ~7u;
}

constexpr std::array<uint32_t, kFixedClassCount> makeFixedItemSizes()
{
    std::array<uint32_t, kFixedClassCount> sizes {};
    sizes[0] = 4;
    for (uint32_t i = 1; i <= 16; ++i)
        sizes[i] = i * 8;                 // 8 .. 128
    for (size_t i = 0; i < kFixedItemsPerBlockOfLargeClasses.size(); ++i)
        sizes[17 + i] = largestItemSizeForCount(kFixedItemsPerBlockOfLargeClasses[i]);
    return sizes;
}

constexpr std::array<uint32_t, kFixedClassCount> kFixedItemSizes = makeFixedItemSizes();
constexpr uint32_t kFixedLargestItem = kFixedItemSizes[kFixedClassCount - 1];

// Requests at or above this size cannot be expressed in 32-bit page counts.
constexpr size_t kLargeAllocationLimitBytes = 0xFFFFF000u;

// A StringRep16: its dispatch table and five pointer fields, a 32-bit length,
// a 32-bit integer value and two flag bytes, rounded up to pointer alignment
// (36 on 32 bits).
constexpr size_t stringRep16BytesFor(size_t pointerBytes)
{
    return (6 * pointerBytes + 2 * sizeof(int32_t) + 2 + pointerBytes - 1) / pointerBytes * pointerBytes;
}
constexpr size_t kStringRep16Bytes = stringRep16BytesFor(sizeof(void*));

// Collector: bytes of a small-object block header (GCBlockHeader) and of a
// large object's header, 48 and 32 on 32 bits; static_asserts beside the
// structures keep them in step.
constexpr size_t kBlockHeaderBytes = 88;
constexpr size_t kLargeHeaderBytes = 48;
constexpr size_t kBlockItemBytes = kPageSize - kBlockHeaderBytes;   // 4048 on 32 bits

constexpr uint32_t itemsPerBlockFor(uint32_t itemSize) { return uint32_t(kBlockItemBytes / itemSize); }

// Pages of a large object of 'size' bytes, with room for its header.
constexpr uint32_t largeObjectPagesFor(uint64_t size)
{
    return uint32_t((size + kLargeHeaderBytes + kPageSize - 1) >> kPageShift);
}

} // namespace KKgc
