#pragma once
// A fixed-length collected array of collected pointers, one per pool index.
// A counted array holds its items with the counting barriers (namespaces
// and other counted objects); a plain one with the write barrier. The
// tracer marks 500 items per call.

#include "gc/collector/GCObject.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class PoolArray final : public KKgc::GCTraceableObject {
public:
    enum class Items : uint8_t { Plain, Counted };
    static constexpr uint32_t kItemsPerTrace = 500;

    static PoolArray* create(KKgc::GC* gc, uint32_t length, Items items);
    ~PoolArray() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    uint32_t length() const { return m_length; }
    // 'index' < length().
    void* get(uint32_t index) const { return m_items[index]; }
    // The first item's slot; items follow it contiguously.
    void* const* data() const { return m_items; }
    void set(uint32_t index, void* value);

private:
    PoolArray(KKgc::GC* gc, uint32_t length, Items items) : m_gc(gc), m_length(length), m_itemKind(items) { }

    KKgc::GC* m_gc;
    uint32_t m_length;
    Items m_itemKind;
    void* m_items[1];
};

// Typed view of a PoolArray member of an owner (null until made).
template<class T>
T* poolArrayItem(const PoolArray* array, uint32_t index)
{
    return array && index < array->length() ? static_cast<T*>(array->get(index)) : nullptr;
}

} // namespace qorex
