// The malloc-compatible front end. Everything lives in slice 1.

#include "gc/heap/FixedMalloc.h"

#include "gc/heap/GCHeap.h"

#include <algorithm>
#include <cstring>

namespace KKgc {

namespace {

constexpr uint32_t kCompatSlice = 1;

FixedMalloc* compatSlice()
{
    return FixedMalloc::slice(kCompatSlice);
}

} // namespace

void* FixedMalloc::compatMalloc(size_t size)
{
    return compatSlice()->alloc(size ? size : 1, kAllocNone);
}

void* FixedMalloc::compatCalloc(size_t count, size_t size)
{
    FixedMalloc* fixed = compatSlice();
    // The product is a 32-bit quantity; checking in 64 bits also catches
    // operands that are themselves wider than 32 bits.
    uint64_t bytes;
    if (__builtin_mul_overflow(uint64_t(count), uint64_t(size), &bytes) || bytes > UINT32_MAX)
        fixed->m_heap->signalObjectTooLarge();
    if (bytes == 0)
        bytes = 1;
    void* block = fixed->alloc(size_t(bytes), kAllocNone);
    memset(block, 0, size_t(bytes));
    return block;
}

void* FixedMalloc::compatRealloc(void* block, size_t size)
{
    FixedMalloc* fixed = compatSlice();
    if (size == 0)
        size = 1;
    size_t capacity = block ? fixed->blockCapacity(block) : 0;
    // What fits the block it has stays there, unless it shrinks below a
    // quarter of it.
    if (block && size <= capacity && size > capacity / 4)
        return block;
    void* fresh = fixed->alloc(size, kAllocNone);
    if (block) {
        memcpy(fresh, block, std::min(size, capacity));
        fixed->free(block);
    }
    return fresh;
}

void FixedMalloc::compatFree(void* block)
{
    compatSlice()->free(block);
}

size_t FixedMalloc::blockCapacity(const void* pointer) const
{
    if ((uintptr_t(pointer) & (kPageSize - 1)) == 0)
        return largeAllocationBytes(pointer);
    return FixedAlloc::blockOf(pointer)->itemBytes;
}

} // namespace KKgc
