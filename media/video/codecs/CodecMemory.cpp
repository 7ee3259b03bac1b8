/*
 * Gives codecs zeroed heap blocks, aligned blocks that remember their real address, and shared
 * tables built on demand and freed with their last reference.
 */
#include "media/video/codecs/CodecMemory.h"

#include "base/vmpi/VMPIAlloc.h"

#include <cstring>

namespace media::video {

void* codecAlloc(size_t size) { return VMPI_alloc(size, base::kAllocZero | base::kAllocCanFail); }

void codecFree(void* block) { VMPI_free(block); }

// The system block's address sits in the word before the aligned start.
uint8_t* codecAllocAligned32(size_t size)
{
    constexpr size_t kAlign = 32;
    // Keeps the enlarged size from wrapping to a small one.
    if (size > SIZE_MAX - kAlign - sizeof(void*))
        return nullptr;
    auto* raw = static_cast<uint8_t*>(codecAlloc(size + kAlign + sizeof(void*)));
    if (!raw)
        return nullptr;
    // With 8-byte pointers, a raw block at 0x1008 yields 0x1020, and its address is stored at
    // 0x1018.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + kAlign - 1) & ~uintptr_t(kAlign - 1);
    auto* aligned = reinterpret_cast<uint8_t*>(start);
    std::memcpy(aligned - sizeof(void*), &raw, sizeof(void*));
    return aligned;
}

void codecFreeAligned(uint8_t* block)
{
    if (!block)
        return;
    void* raw;
    std::memcpy(&raw, block - sizeof(void*), sizeof(void*));
    codecFree(raw);
}

void acquireCountedTable(CountedTable& table, size_t count, void (*fill)(int16_t* entries))
{
    // The reference counts even when memory is refused, so each acquire needs its release; a later
    // acquire tries the allocation again.
    if (table.references++ > 0 && table.entries)
        return;
    table.entries = static_cast<int16_t*>(codecAlloc(count * sizeof(int16_t)));
    if (table.entries)
        fill(table.entries);
}

void releaseCountedTable(CountedTable& table)
{
    // A release without a reference is ignored, so the count never goes negative.
    if (table.references <= 0 || --table.references > 0)
        return;
    codecFree(table.entries);
    table.entries = nullptr;
}

}
