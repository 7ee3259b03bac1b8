/*
 * Flushes both streams by hand, because _exit ends the process without flushing stdio buffers.
 */
#include "gc/heap/HeapAbort.h"

#include <cstdio>
#include <unistd.h>

namespace KKgc {

void endProcessAfterHeapAbort(const char* program)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: the heap limit was reached\n", program);
    std::fflush(stderr);
    _exit(kHeapAbortExitStatus);
}

} // namespace KKgc
