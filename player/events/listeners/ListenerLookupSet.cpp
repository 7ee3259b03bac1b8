/*
 * Finds an entry by walking from its home slot, which its hash gives, until the entry or an empty
 * slot turns up. This depends on two rules that add, grow and remove keep: some slot is empty, and
 * no gap lies between an entry's home and its slot. The bucket count must be a power of two, since
 * a mask stands in for the modulo.
 */
#include "player/events/listeners/ListenerLookupSet.h"

#include "player/events/listeners/EventListenerEntry.h"

namespace coreplayer {

namespace {
constexpr uint32_t kAllocFlags = KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced;
}

ListenerLookupSet* ListenerLookupSet::create(KKgc::GC* gc, uint32_t buckets)
{
    return new (gc, kAllocFlags) ListenerLookupSet(gc, buckets);
}

ListenerLookupSet::ListenerLookupSet(KKgc::GC* gc, uint32_t buckets) : m_slots(gc, buckets)
{
    // Setting the last slot stretches the list to its full length, from which buckets() and the
    // masks are taken.
    m_slots.set(buckets - 1, nullptr);
}

bool ListenerLookupSet::gcTrace(KKgc::GC* gc, size_t)
{
    m_slots.gcTrace(gc);
    return false;
}

EventListenerEntry* ListenerLookupSet::find(qorex::FunctionObject* listener, uintptr_t hash) const
{
    uint32_t mask = buckets() - 1;
    for (uint32_t i = home(hash);; i = (i + 1) & mask) {
        EventListenerEntry* e = m_slots.get(i);
        if (!e)
            return nullptr;
        if (e->hash() == hash && e->matches(listener))
            return e;
    }
}

void ListenerLookupSet::insert(EventListenerEntry* entry)
{
    uint32_t mask = buckets() - 1;
    uint32_t i = home(entry->hash());
    while (m_slots.get(i))
        i = (i + 1) & mask;
    m_slots.set(i, entry);
    ++m_count;
}

void ListenerLookupSet::add(EventListenerEntry* entry)
{
    // With 128 buckets the 96th entry still fits (384 against 384), while the 97th (388) first
    // doubles the table to 256.
    if ((m_count + 1) * 4 > buckets() * 3)
        grow();
    insert(entry);
}

void ListenerLookupSet::grow()
{
    uint32_t old = buckets();
    KKgc::GCList<EventListenerEntry> kept(m_slots.gc(), m_count);
    for (uint32_t i = 0; i < old; ++i)
        if (EventListenerEntry* e = m_slots.get(i))
            kept.add(e);
    m_slots.clear();
    m_slots.set(old * 2 - 1, nullptr);
    // insert counts the entries again, so the count restarts at zero. Each entry needs a new home
    // because the mask is wider.
    m_count = 0;
    for (uint32_t i = 0; i < kept.length(); ++i)
        insert(kept.get(i));
}

void ListenerLookupSet::remove(EventListenerEntry* entry)
{
    uint32_t mask = buckets() - 1;
    uint32_t i = home(entry->hash());
    while (m_slots.get(i) != entry) {
        if (!m_slots.get(i))
            return;
        i = (i + 1) & mask;
    }
    // Backward shift: pull later entries of the probe run into the hole.
    uint32_t hole = i;
    // Say entries with homes 5, 5 and 6 sit in slots 5, 6 and 7 and the first is removed. The
    // second moves to 5, the third to 6, and slot 7 ends up empty. Emptying slot 5 alone would
    // make find stop there and miss the second entry.
    for (uint32_t j = (hole + 1) & mask; EventListenerEntry* e = m_slots.get(j); j = (j + 1) & mask) {
        uint32_t want = home(e->hash());
        // 'e' may move into the hole unless its home lies cyclically in (hole, j].
        bool stays = hole <= j ? (want > hole && want <= j) : (want > hole || want <= j);
        if (stays)
            continue;
        m_slots.set(hole, e);
        hole = j;
    }
    m_slots.set(hole, nullptr);
    --m_count;
}

} // namespace coreplayer
