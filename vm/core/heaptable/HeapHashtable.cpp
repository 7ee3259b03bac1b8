#include "vm/core/heaptable/HeapHashtable.h"

#include "gc/collector/GC.h"
#include "vm/core/heaptable/WeakAtoms.h"

namespace qorex {

using KKgc::GC;

HeapHashtable* HeapHashtable::create(GC* gc, uint32_t capacityWords)
{
    static_assert(kAllocFlags == (GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced));
    auto* table = new (gc, kAllocFlags) HeapHashtable;
    table->m_table.initialize(gc, capacityWords);
    return table;
}

HeapHashtable::~HeapHashtable() { m_table.destroy(); }

bool HeapHashtable::gcTrace(GC* gc, size_t)
{
    m_table.gcTrace(gc);
    return false;
}

int32_t HeapHashtable::next(int32_t index) { return m_table.next(index); }
void HeapHashtable::add(Atom key, Atom value) { m_table.add(key, value); }
Atom HeapHashtable::get(Atom key) { return m_table.get(key); }
Atom HeapHashtable::remove(Atom key) { return m_table.remove(key); }
bool HeapHashtable::contains(Atom key) { return m_table.contains(key); }

size_t HeapHashtable::bytesUsed() const { return sizeof(*this) + m_table.bytesUsed(); }

Atom HeapHashtable::keyAt(int32_t index)
{
    Atom key = m_table.findKey(index);
    if (!hasWeakKeys() || key == kNullStringAtom)
        return key;
    Atom live = WeakAtoms::fromStored(key);
    return live == kEmptyAtom ? kNullStringAtom : live;
}

Atom HeapHashtable::valueAt(int32_t index)
{
    Atom value = m_table.getCached(index);
    if (!hasWeakValues())
        return value;
    Atom live = WeakAtoms::fromStored(value);
    return live == kEmptyAtom ? kUndefinedAtom : live;
}

} // namespace qorex
