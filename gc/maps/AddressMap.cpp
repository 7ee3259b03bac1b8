/*
 * Tells tables whether the heap is aborting; with no heap, it isn't.
 */
#include "gc/maps/AddressMap.h"

#include "gc/heap/GCHeap.h"

namespace KKgc {

bool addressMapHeapAborting()
{
    GCHeap* heap = GCHeap::instance();
    return heap && heap->status() == MemoryStatus::Aborting;
}

} // namespace KKgc
