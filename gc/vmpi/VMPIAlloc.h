#pragma once
// System-heap allocation for memory the collector does not trace, with the
// heap's out-of-memory protocol: one free-memory signal and one retry, then
// the out-of-memory abort.

#include <cstddef>
#include <cstdint>

namespace KKgc {

// Allocation flags shared by VMPI_alloc and FixedMalloc::alloc.
enum AllocFlags : uint32_t {
    kAllocNone = 0,
    kAllocZero = 1,      // zero-fill the memory
    kAllocCanFail = 2,   // return null on failure instead of aborting
};

} // namespace KKgc

// Returns a block of 'size' bytes from the system heap, or null when
// kAllocCanFail is set and memory is exhausted.
void* VMPI_alloc(size_t size, uint32_t flags = KKgc::kAllocNone);
void VMPI_free(void* pointer);

// System allocation without the free-memory signal: on failure null when
// 'allowNull', else the out-of-memory abort.
void* VMPI_allocOrAbort(size_t size, bool allowNull);

// The system library allocator the wrappers stand on.
void* VMPI_platformAlloc(size_t size);
void VMPI_platformFree(void* pointer);
