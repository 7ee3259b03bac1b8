/*
 * Keeps registration order in a plain list and lets a hash set answer the duplicate check once
 * that list is long. A change goes to the list first and then to the set, if there is one. The set
 * can hold fewer entries than the list, because entries already dead when it is built are left
 * out.
 */
#include "player/events/listeners/EventTypeListeners.h"

#include "player/events/listeners/EventListenerEntry.h"
#include "player/events/listeners/ListenerLookupSet.h"

namespace coreplayer {

namespace {
constexpr uint32_t kAllocFlags = KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced;
}

EventTypeListeners* EventTypeListeners::create(KKgc::GC* gc, uint32_t capacity)
{
    return new (gc, kAllocFlags) EventTypeListeners(gc, capacity);
}

bool EventTypeListeners::gcTrace(KKgc::GC* gc, size_t)
{
    m_entries.gcTrace(gc);
    gc->markPointer(m_lookup);
    return false;
}

void EventTypeListeners::buildLookupSet()
{
    // Skipping dead entries is possible because removeAt may later pass one to the set: its remove
    // ends at an empty slot and changes nothing.
    ListenerLookupSet* set = ListenerLookupSet::create(m_entries.gc());
    for (uint32_t i = 0; i < length(); ++i)
        if (at(i)->resolve())
            set->add(at(i));
    KKgc::GC::writeBarrier(m_entries.gc(), this, &m_lookup, set);
}

EventListenerEntry* EventTypeListeners::find(qorex::FunctionObject* listener, uintptr_t hash)
{
    // With the limit at 49, a list of 49 entries is still scanned, and one of 50 gets its set on
    // the next find. The set then stays in use even if the list shrinks, until clear drops it.
    if (!m_lookup && length() > kLinearScanLimit)
        buildLookupSet();
    if (m_lookup)
        return m_lookup->find(listener, hash);
    for (uint32_t i = 0; i < length(); ++i) {
        EventListenerEntry* e = at(i);
        if (e->hash() == hash && e->matches(listener))
            return e;
    }
    return nullptr;
}

void EventTypeListeners::append(EventListenerEntry* entry)
{
    m_entries.add(entry);
    if (m_lookup)
        m_lookup->add(entry);
}

void EventTypeListeners::removeAt(uint32_t index)
{
    EventListenerEntry* e = m_entries.removeAt(index);
    if (m_lookup)
        m_lookup->remove(e);
}

bool EventTypeListeners::remove(EventListenerEntry* entry)
{
    int32_t index = m_entries.indexOf(entry);
    if (index < 0)
        return false;
    removeAt(uint32_t(index));
    return true;
}

void EventTypeListeners::prune(uint32_t stamp)
{
    if (m_pruneStamp == stamp)
        return;
    m_pruneStamp = stamp;
    // Walking from the end means a removal shifts only entries already checked, so none is
    // skipped.
    for (uint32_t i = length(); i > 0; --i)
        if (!at(i - 1)->resolve())
            removeAt(i - 1);
}

void EventTypeListeners::removeEntriesOf(const ScriptMovie* movie)
{
    for (uint32_t i = length(); i > 0; --i)
        if (at(i - 1)->movie() == movie)
            removeAt(i - 1);
}

void EventTypeListeners::clear()
{
    m_entries.clear();
    KKgc::GC::writeBarrier(m_entries.gc(), this, &m_lookup, static_cast<ListenerLookupSet*>(nullptr));
}

EventTypeListeners* EventTypeListeners::copy() const
{
    // The snapshot shares the entries but has its own list, so later additions and removals here
    // do not reach it. It starts without a lookup set.
    EventTypeListeners* snapshot = create(m_entries.gc(), length());
    for (uint32_t i = 0; i < length(); ++i)
        snapshot->m_entries.add(at(i));
    return snapshot;
}

} // namespace coreplayer
