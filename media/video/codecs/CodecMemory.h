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

}
