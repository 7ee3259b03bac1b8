#include "vm/core/heaptable/WeakKeyHashtable.h"

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/heaptable/WeakAtoms.h"

namespace qorex {

WeakKeyHashtable* WeakKeyHashtable::create(KKgc::GC* gc, uint32_t capacityWords)
{
    auto* table = new (gc, kAllocFlags) WeakKeyHashtable;
    table->m_table.initialize(gc, capacityWords);
    return table;
}

void WeakKeyHashtable::add(Atom key, Atom value)
{
    KKgc::GC* gc = KKgc::pageHeaderOf(this)->gc;
    if (m_table.put(WeakAtoms::toStored(gc, key), value) && m_table.isFull()) {
        m_table.removeIf([](Atom k, Atom) { return WeakAtoms::isDead(k); });
        m_table.grow();
    }
}

Atom WeakKeyHashtable::get(Atom key)
{
    Atom stored = WeakAtoms::findStored(key);
    return stored == kEmptyAtom ? kUndefinedAtom : m_table.get(stored);
}

Atom WeakKeyHashtable::remove(Atom key)
{
    Atom stored = WeakAtoms::findStored(key);
    return stored == kEmptyAtom ? kUndefinedAtom : m_table.remove(stored);
}

bool WeakKeyHashtable::contains(Atom key)
{
    Atom stored = WeakAtoms::findStored(key);
    return stored != kEmptyAtom && m_table.contains(stored);
}

int32_t WeakKeyHashtable::next(int32_t index)
{
    for (;;) {
        int32_t n = m_table.next(index);
        if (n == 0 || !WeakAtoms::isDead(m_table.findKey(n)))
            return n;
        m_table.removeAt(n);   // the entries after it move down one index
    }
}

} // namespace qorex
