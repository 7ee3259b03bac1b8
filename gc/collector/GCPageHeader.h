#pragma once
// The header at the start of every page that holds collected objects (every
// page of a small-object block, the first page of a large object), and the
// per-object mark byte. Any collected object finds its collector in the
// header of its page: the address with its low 12 bits cleared.
//
// Mark byte: white = neither kMarked nor kQueued; grey = kQueued (on a mark
// stack); black = kMarked. kMarked | kQueued means the item is free.

#include "gc/GCLayout.h"

#include <cstdint>

namespace KKgc {

class GC;
class GCAllocBase;

namespace MarkBits {
constexpr uint8_t kMarked = 0x01;
constexpr uint8_t kQueued = 0x02;
constexpr uint8_t kFree = 0x03;
constexpr uint8_t kFinalizable = 0x04;
constexpr uint8_t kHasWeakRef = 0x08;
constexpr uint8_t kExactlyTraced = 0x10;
constexpr uint8_t kColourMask = 0x03;
} // namespace MarkBits

struct GCPageHeader {
    uint8_t kindTag;          // 0
    uint8_t bitsShift;        // mark-byte index = (address & 4095) >> bitsShift; 12 for large objects
    uint8_t containsPointers;
    uint8_t isRefCounted;
    uint32_t itemSize;        // item size of a block; usable bytes of a large object
    GC* gc;
    GCAllocBase* allocator;
    void* next;               // next block of the allocator, or next large object
    uint8_t* bits;            // the mark-byte array; a large object's own mark byte
};

inline GCPageHeader* pageHeaderOf(const void* object)
{
    return reinterpret_cast<GCPageHeader*>(reinterpret_cast<uintptr_t>(object) & ~uintptr_t(kPageSize - 1));
}

inline uint8_t* markByteOf(const void* object)
{
    GCPageHeader* header = pageHeaderOf(object);
    uintptr_t offset = reinterpret_cast<uintptr_t>(object) & (kPageSize - 1);
    return header->bits + (header->bitsShift >= 32 ? 0 : (offset >> header->bitsShift));
}

// The allocator an object's page header names; free() is its explicit free.
class GCAllocBase {
public:
    virtual ~GCAllocBase() = default;
    virtual void free(void* item) = 0;
};

} // namespace KKgc
