/*
 * Takes page counts from the collector's heap and the process's resident size from /proc, which
 * reads as 0 when the file can't be opened or parsed.
 */
#include "player/host/system/MemoryFigures.h"

#include "gc/heap/GCHeap.h"

#include <unistd.h>

#include <cstdio>

namespace coreplayer {

PageHeapCounts PageHeapCounts::current()
{
    PageHeapCounts counts;
    if (KKgc::GCHeap* heap = KKgc::GCHeap::instance()) {
        counts.regionPages = heap->totalBlocks();
        counts.largePages = heap->directPages();
        counts.releasedPages = heap->decommittedPages();
        counts.pagesInUse = heap->allocatedPages();
    }
    return counts;
}

double residentMemoryBytes()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long long size = 0, resident = 0;
    int read = std::fscanf(statm, "%llu %llu", &size, &resident);
    std::fclose(statm);
    // The second field counts pages: 2560 pages of 4096 bytes give 10485760.
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace coreplayer
