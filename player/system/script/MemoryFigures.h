#pragma once
// System's memory figures over the page heap's page counts, in 64 bits: the
// counts are 32-bit, their byte products are not, and the free count of a
// heap that released more than it holds is 0, not a wrapped difference.

#include <cstdint>

namespace coreplayer {

struct PageHeapCounts {
    uint32_t regionPages = 0;     // pages of the heap's regions
    uint32_t largePages = 0;      // pages of large blocks
    uint32_t releasedPages = 0;   // returned to the system
    uint32_t pagesInUse = 0;

    static constexpr uint64_t kPageBytes = 4096;

    // The process heap's counts (zero without a heap).
    static PageHeapCounts current();

    double totalMemoryBytes() const { return double(uint64_t(pagesInUse) * kPageBytes); }
    double freeMemoryBytes() const
    {
        int64_t held = int64_t(regionPages) + int64_t(largePages) - int64_t(releasedPages) - int64_t(pagesInUse);
        return held > 0 ? double(uint64_t(held) * kPageBytes) : 0;
    }
};

// The process's resident bytes (from /proc/self/statm), 0 when unknown.
double residentMemoryBytes();

// The process's user plus system CPU seconds (getrusage) divided by the
// processor count, 0 when unknown.
double processCpuSecondsPerProcessor();

} // namespace coreplayer
