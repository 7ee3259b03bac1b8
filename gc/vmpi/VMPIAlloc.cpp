/*
 * Passes requests to malloc and free under two failure policies. VMPI_alloc signals the heap and
 * tries once more, while VMPI_allocOrAbort gives up at the first failure. Both can end in
 * outOfMemory, which needs no heap to stop the process.
 */
#include "gc/vmpi/VMPIAlloc.h"

#include "base/FatalStop.h"
#include "gc/heap/GCHeap.h"

#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void outOfMemory()
{
    if (KKgc::GCHeap* heap = KKgc::GCHeap::instance())
        heap->abort();
    base::fatalStopWithMessage("error: out of memory");
}

} // namespace

void* VMPI_platformAlloc(size_t size)
{
    // malloc(0) may return null, which callers would take for exhausted memory.
    return malloc(size ? size : 1);
}

void VMPI_platformFree(void* pointer)
{
    free(pointer);
}

void* VMPI_alloc(size_t size, uint32_t flags)
{
    // 1. The system heap.
    void* p = VMPI_platformAlloc(size);
    if (!p) {
        // 2. May fail, or ask the heap's listeners to free memory and retry once.
        if (flags & KKgc::kAllocCanFail)
            return nullptr;
        KKgc::GCHeap* heap = KKgc::GCHeap::instance();
        // Without a heap nobody can be asked to free memory, so a retry would be pointless.
        if (!heap)
            outOfMemory();
        heap->signalOutOfMemory(size, 0);
        p = VMPI_platformAlloc(size);
        if (!p) {
            heap->signalOutOfMemory(size, 1);   // aborts
            outOfMemory();
        }
    }
    // 3. Zero-filled when asked.
    if (flags & KKgc::kAllocZero)
        memset(p, 0, size);
    return p;
}

void VMPI_free(void* pointer)
{
    VMPI_platformFree(pointer);
}

void* VMPI_allocOrAbort(size_t size, bool allowNull)
{
    void* p = VMPI_platformAlloc(size);
    if (!p && !allowNull)
        outOfMemory();
    return p;
}
