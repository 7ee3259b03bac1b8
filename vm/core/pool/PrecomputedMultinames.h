#pragma once
// The decoded multinames of a pool, one per multiname index (entry 0 stays
// empty). Entries hold their name and single namespace counted, a set with
// the plain barrier; dying, the table releases every entry. The tracer marks
// the two reference words of 500 entries per call.

#include "gc/collector/GCObject.h"
#include "vm/core/names/Multiname.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class PrecomputedMultinames final : public KKgc::GCTraceableObject {
public:
    static constexpr uint32_t kEntriesPerTrace = 500;

    static PrecomputedMultinames* create(KKgc::GC* gc, uint32_t count);
    ~PrecomputedMultinames() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    uint32_t count() const { return m_count; }
    const Multiname& get(uint32_t index) const { return m_entries[index]; }
    void set(uint32_t index, const Multiname& name);

private:
    PrecomputedMultinames(KKgc::GC* gc, uint32_t count) : m_gc(gc), m_count(count) { }

    KKgc::GC* m_gc;
    uint32_t m_count;
    Multiname m_entries[1];
};

} // namespace qorex
