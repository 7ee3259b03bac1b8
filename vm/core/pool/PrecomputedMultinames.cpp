/*
 * Allocates, fills, traces and releases the table of decoded multinames. Entries start without
 * flags, which the pool takes as not yet decoded, and set stores a decoded name with the table as
 * owner.
 */
#include "vm/core/pool/PrecomputedMultinames.h"

#include "gc/collector/GC.h"
#include "vm/core/names/NamespaceSet.h"

#include <algorithm>
#include <new>

namespace qorex {

using KKgc::GC;

PrecomputedMultinames* PrecomputedMultinames::create(GC* gc, uint32_t count)
{
    size_t slots = std::max<uint32_t>(count, 1);
    size_t size = sizeof(PrecomputedMultinames) + (slots - 1) * sizeof(Multiname);
    void* memory = gc->alloc(size, GC::kZero | GC::kFinalize | GC::kContainsPointers | GC::kExactlyTraced);
    PrecomputedMultinames* table = new (memory) PrecomputedMultinames(gc, count);
    // The constructor has already built entry 0 as part of the object, so only the extra slots
    // need construction: a count of 4 builds entries 1 to 3.
    for (uint32_t i = 1; i < slots; ++i)
        new (&table->m_entries[i]) Multiname();
    return table;
}

PrecomputedMultinames::~PrecomputedMultinames()
{
    for (uint32_t i = 0; i < m_count; ++i)
        m_entries[i].release();
}

bool PrecomputedMultinames::gcTrace(GC* gc, size_t cursor)
{
    size_t begin = cursor * kEntriesPerTrace;
    size_t end = std::min<size_t>(begin + kEntriesPerTrace, m_count);
    for (size_t i = begin; i < end; ++i) {
        const Multiname& m = m_entries[i];
        gc->markPointer(m.name());
        // An entry refers to either a set or a single namespace, so the flag must choose which to
        // mark.
        if (m.hasNamespaceSet())
            gc->markPointer(m.namespaceSet());
        else
            gc->markPointer(m.singleNamespace());
    }
    return end < m_count;
}

void PrecomputedMultinames::set(uint32_t index, const Multiname& name)
{
    m_entries[index].copyFrom(m_gc, this, name);
}

} // namespace qorex
