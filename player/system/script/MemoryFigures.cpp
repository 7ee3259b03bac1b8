/*
 * Gathers raw memory and CPU figures from the page heap and the operating system, with 0 wherever
 * a source can't be read.
 */
#include "player/system/script/MemoryFigures.h"

#include "gc/heap/GCHeap.h"
#include "platform/threads/ProcessorCount.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace coreplayer {

PageHeapCounts PageHeapCounts::current()
{
    PageHeapCounts counts;
    if (KKgc::GCHeap* heap = KKgc::GCHeap::instance()) {
        // For example, 1000 region, 50 large, 200 released and 600 used pages leave 250 free, or
        // 1024000 bytes.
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
    // statm counts pages of the system's size, so kPageBytes is not used here.
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) : 0;
}

double processCpuSecondsPerProcessor()
{
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    int32_t processors = platform::PlatformGetProcessorCount();
    // 3 s user plus 1 s system on 4 processors gives 1.
    return (seconds(usage.ru_utime) + seconds(usage.ru_stime)) / double(processors > 0 ? processors : 1);
}

} // namespace coreplayer
