#include "base/vmpi/VMPIAlloc.h"

#include "base/FatalStop.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<const VMPIMemoryHandlers*> s_handlers { nullptr };

[[noreturn]] void outOfMemory()
{
    if (const VMPIMemoryHandlers* handlers = s_handlers.load(std::memory_order_acquire))
        handlers->abort();
    base::fatalStopWithMessage("error: out of memory");
}

} // namespace

void VMPI_setMemoryHandlers(const VMPIMemoryHandlers* handlers)
{
    s_handlers.store(handlers, std::memory_order_release);
}

void VMPI_signalObjectTooLarge()
{
    if (const VMPIMemoryHandlers* handlers = s_handlers.load(std::memory_order_acquire))
        handlers->objectTooLarge();
    // Without a heap there is no abort to take.
    base::fatalStop();
}

void* VMPI_platformAlloc(size_t size)
{
    return malloc(size ? size : 1);
}

void VMPI_platformFree(void* pointer)
{
    free(pointer);
}

void* VMPI_alloc(size_t size, uint32_t flags)
{
    // The system heap.
    void* p = VMPI_platformAlloc(size);
    if (!p) {
        // May fail, or ask the heap's listeners to free memory and retry once.
        if (flags & base::kAllocCanFail)
            return nullptr;
        const VMPIMemoryHandlers* handlers = s_handlers.load(std::memory_order_acquire);
        if (!handlers || !handlers->signalOutOfMemory(size, 0))
            outOfMemory();
        p = VMPI_platformAlloc(size);
        if (!p) {
            handlers->signalOutOfMemory(size, 1);   // aborts
            outOfMemory();
        }
    }
    // Zero-filled when asked.
    if (flags & base::kAllocZero)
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
