/*
 * Prints a measure on one line, with pages, K and percent rounded down.
 */
#include "gc/heap/MemoryMeasureLog.h"

#include "base/vmpi/VMPILog.h"
#include "gc/GCLayout.h"

namespace KKgc {

void logMemoryMeasure(const char* name, uint64_t bytes, uint64_t base)
{
    // A zero base gives 0% instead of a division by zero.
    uint32_t percent = base ? uint32_t(bytes * 100 / base) : 0;
    uint32_t pages = uint32_t(bytes / kPageSize);
    // Exactly 1 MiB still prints as 1024K.
    if (bytes > (uint64_t(1) << 20))
        KKgcLog("%s %u (%.1fM) %u%%\n", name, pages, double(bytes) / (1 << 20), percent);
    else
        KKgcLog("%s %u (%uK) %u%%\n", name, pages, uint32_t(bytes / 1024), percent);
}

} // namespace KKgc
