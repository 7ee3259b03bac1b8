#pragma once
// System-heap allocation for memory the collector does not trace, with the
// heap's out-of-memory protocol: one free-memory signal and one retry, then
// the out-of-memory abort. The page heap (gc/heap) takes part through the
// handlers it installs; without a heap a failure stops the process.

#include <cstddef>
#include <cstdint>

namespace base {

// Allocation flags shared by VMPI_alloc and FixedMalloc::alloc.
enum AllocFlags : uint32_t {
    kAllocNone = 0,
    kAllocZero = 1,      // zero-fill the memory
    kAllocCanFail = 2,   // return null on failure instead of aborting
};

} // namespace base

// What the page heap adds to a failed allocation. Each handler answers false
// when no heap exists at the time; otherwise signalOutOfMemory returns true
// after asking the heap's listeners to free memory (attempt 0) or after the
// last attempt's abort unwinds past it (attempt 1), and the other two do not
// return.
struct VMPIMemoryHandlers {
    bool (*signalOutOfMemory)(size_t size, int attempt);
    bool (*abort)();            // the out-of-memory abort
    bool (*objectTooLarge)();   // the too-large stop: its message, then the abort
};

// Installs 'handlers' (static storage) for every later allocation.
void VMPI_setMemoryHandlers(const VMPIMemoryHandlers* handlers);

// Returns a block of 'size' bytes from the system heap, or null when
// kAllocCanFail is set and memory is exhausted.
void* VMPI_alloc(size_t size, uint32_t flags = base::kAllocNone);
void VMPI_free(void* pointer);

// System allocation without the free-memory signal: on failure null when
// 'allowNull', else the out-of-memory abort.
void* VMPI_allocOrAbort(size_t size, bool allowNull);

// The size-limit stop of the utility containers: a size computation that
// would overflow ends here instead of allocating a wrapped size. The heap's
// too-large stop; without a heap the process stops at once.
[[noreturn]] void VMPI_signalObjectTooLarge();

// The system library allocator the wrappers stand on.
void* VMPI_platformAlloc(size_t size);
void VMPI_platformFree(void* pointer);
