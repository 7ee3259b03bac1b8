#pragma once
// Codec buffers come from the system heap (VMPI_alloc) and may be refused:
// a codec answers an allocation failure with its own result code.

#include <cstddef>
#include <cstdint>

namespace media::video {

// A zero-filled block, or null when memory is exhausted.
void* codecAlloc(size_t size);
void codecFree(void* block);

// A block whose start is a multiple of 32 bytes, or null; freed with
// codecFreeAligned.
uint8_t* codecAllocAligned32(size_t size);
void codecFreeAligned(uint8_t* block);

// A process-wide table of 16-bit entries under a plain reference count
// (not locked: callers serialise acquire and release). The first reference
// builds it, the last frees it; it stays null when memory is refused.
struct CountedTable {
    int16_t* entries = nullptr;
    int32_t references = 0;
};

void acquireCountedTable(CountedTable& table, size_t count, void (*fill)(int16_t* entries));
void releaseCountedTable(CountedTable& table);

}
