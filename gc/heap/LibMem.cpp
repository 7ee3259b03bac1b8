/*
 * Exposes FixedMalloc's compat allocator through C linkage; the wrappers keep no state and leave
 * null, zero and overflow handling to it.
 */
#include "gc/heap/LibMem.h"

#include "gc/heap/FixedMalloc.h"

extern "C" {

void* libMemMalloc(size_t size)
{
    return KKgc::FixedMalloc::compatMalloc(size);
}

void* libMemCalloc(size_t count, size_t size)
{
    return KKgc::FixedMalloc::compatCalloc(count, size);
}

void* libMemRealloc(void* block, size_t size)
{
    return KKgc::FixedMalloc::compatRealloc(block, size);
}

void libMemFree(void* block)
{
    KKgc::FixedMalloc::compatFree(block);
}

} // extern "C"
