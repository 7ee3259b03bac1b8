/*
 * Keeps membership unique on top of a weak reference list, squeezing out collected entries before
 * an add or a count.
 */
#include "player/core/broadcast/BroadcastList.h"

namespace coreplayer {

// m_held is declared before m_root, so the root covers a block that is already constructed and
// goes before it.
BroadcastList::BroadcastList(KKgc::GC* gc) : m_held(gc), m_root(gc, &m_held, sizeof(m_held)) { }

bool BroadcastList::add(const void* object)
{
    if (contains(object))
        return false;
    m_held.list.removeCollected();
    m_held.list.add(const_cast<void*>(object));
    return true;
}

bool BroadcastList::remove(const void* object)
{
    int32_t index = m_held.list.indexOf(object);
    if (index < 0)
        return false;
    m_held.list.removeAt(uint32_t(index));
    return true;
}

bool BroadcastList::contains(const void* object) const { return object && m_held.list.indexOf(object) >= 0; }

uint32_t BroadcastList::count()
{
    m_held.list.removeCollected();
    return m_held.list.length();
}

} // namespace coreplayer
