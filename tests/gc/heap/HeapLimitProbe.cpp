// Builds a heap from the environment ("KKGC_HEAP_LIMIT"), ends the process
// with the player's exit status on out-of-memory, and takes pages one at a
// time. Prints "no abort" when 5000 pages were granted.

#include "gc/config/GCHeapConfig.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"

#include <cstdio>

int main()
{
    KKgc::GCHeapConfig config;
    config.initialPages = 32;
    config.outOfMemoryExitStatus = 128;
    KKgc::GCHeap::init(config);
    KKgc::HeapEnterFrame frame;
    for (int i = 0; i < 5000; ++i)
        KKgc::GCHeap::instance()->allocPages(7, 1);
    printf("no abort\n");
    return 0;
}
