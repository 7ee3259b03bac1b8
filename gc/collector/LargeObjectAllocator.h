#pragma once
// Collected objects above the largest small size: each a run of whole heap
// pages with a header of kLargeHeaderBytes in front. One allocator per kind
// index; its live objects form a list through the header's 'next'.

#include "gc/collector/GCPageHeader.h"
#include "gc/collector/SizeClasses.h"

#include <cstddef>
#include <cstdint>

namespace KKgc {

class GC;

struct LargeObjectHeader : GCPageHeader {
    static constexpr uint8_t kContinuationQueued = 0x01;   // a continuation of its tracing is on the mark stack
    static constexpr uint8_t kTracedInSteps = 0x02;        // a GCSteppedObject

    uint8_t markByte;
    uint8_t flags;

    void* object() { return reinterpret_cast<char*>(this) + kLargeHeaderBytes; }
    uint32_t pages() const { return uint32_t((itemSize + kLargeHeaderBytes) >> kPageShift); }
};
static_assert(sizeof(LargeObjectHeader) <= kLargeHeaderBytes);

class LargeObjectAllocator final : public GCAllocBase {
public:
    LargeObjectAllocator(GC* gc, uint32_t kindIndex);
    ~LargeObjectAllocator() override;

    void* alloc(size_t size, uint32_t flags);
    void free(void* object) override;

    void finalize();
    // Returns the pages of an object that finalize found dead.
    void releaseDead(LargeObjectHeader* header);
    void clearMarks();
    void rescanMarked();

    uint32_t bytesInUse() const { return m_bytesInUse; }
    // Objects made and objects freed (explicitly or found dead by a sweep).
    uint64_t objectsAllocated() const { return m_objectsAllocated; }
    uint64_t objectsFreed() const { return m_objectsFreed; }
    LargeObjectHeader* objects() const { return m_objects; }

    static LargeObjectHeader* headerOf(const void* object) { return reinterpret_cast<LargeObjectHeader*>(pageHeaderOf(object)); }

private:
    void unlink(LargeObjectHeader* header);

    GC* m_gc;
    LargeObjectHeader* m_objects = nullptr;
    uint32_t m_bytesInUse = 0;
    uint64_t m_objectsAllocated = 0;
    uint64_t m_objectsFreed = 0;
    uint32_t m_partition;
    bool m_sweeping = false;
};

} // namespace KKgc
