#include "vm/core/heaptable/WeakValueHashtable.h"

#include "gc/collector/GCPageHeader.h"
#include "vm/core/heaptable/WeakAtoms.h"

namespace qorex {

WeakValueHashtable* WeakValueHashtable::create(KKgc::GC* gc, uint32_t capacityWords)
{
    auto* table = new (gc, kAllocFlags) WeakValueHashtable;
    table->m_table.initialize(gc, capacityWords);
    return table;
}

void WeakValueHashtable::add(Atom key, Atom value)
{
    KKgc::GC* gc = KKgc::pageHeaderOf(this)->gc;
    if (m_table.put(key, WeakAtoms::toStored(gc, value)) && m_table.isFull()) {
        m_table.removeIf([](Atom, Atom v) { return WeakAtoms::isDead(v); });
        m_table.grow();
    }
}

Atom WeakValueHashtable::get(Atom key)
{
    if (!m_table.contains(key))
        return kUndefinedAtom;
    Atom live = WeakAtoms::fromStored(m_table.get(key));
    if (live != kEmptyAtom)
        return live;
    m_table.remove(key);
    return kUndefinedAtom;
}

Atom WeakValueHashtable::remove(Atom key)
{
    Atom live = WeakAtoms::fromStored(m_table.remove(key));
    return live == kEmptyAtom ? kUndefinedAtom : live;
}

bool WeakValueHashtable::contains(Atom key)
{
    get(key);   // drops a dead entry
    return m_table.contains(key);
}

} // namespace qorex
