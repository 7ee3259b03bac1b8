/*
 * Stores listener lists under two keys: a linear search over the sorted levels picks the priority,
 * then a hash probe inside the level picks the event type. The findOrCreate methods build that
 * path on demand, while the find methods only read and give null for a missing step. In a level,
 * the type at an index of m_types belongs to the list at the same index of m_lists, so both are
 * written, cleared and resized together.
 */
#include "player/events/listeners/ListenerPriorityTable.h"

#include "player/events/listeners/EventTypeListeners.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

namespace {

constexpr uint32_t kAllocFlags = KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced;

uint32_t hashOf(const qorex::String* type)
{
    // The hash comes from the address, not the characters, so equal texts count as one type only
    // when interned to the same object. The low three bits are dropped because they hardly differ
    // between aligned objects.
    uintptr_t p = reinterpret_cast<uintptr_t>(type) >> 3;
    return uint32_t(p ^ (p >> 15));
}

} // namespace

// ---- Level ----

ListenerPriorityLevel* ListenerPriorityLevel::create(KKgc::GC* gc, int32_t priority)
{
    return new (gc, kAllocFlags) ListenerPriorityLevel(gc, priority);
}

ListenerPriorityLevel::ListenerPriorityLevel(KKgc::GC* gc, int32_t priority)
    : m_priority(priority), m_types(gc, kInitialSlots), m_lists(gc, kInitialSlots)
{
    // Stretches both lists to the full slot count. slotOf takes its mask from that length, so it
    // must stay a power of two.
    m_types.set(kInitialSlots - 1, nullptr);
    m_lists.set(kInitialSlots - 1, nullptr);
}

bool ListenerPriorityLevel::gcTrace(KKgc::GC* gc, size_t)
{
    m_types.gcTrace(gc);
    m_lists.gcTrace(gc);
    return false;
}

// The slot holding 'type', or the empty slot where it would go.
uint32_t ListenerPriorityLevel::slotOf(const qorex::String* type) const
{
    uint32_t mask = m_types.length() - 1;
    uint32_t i = hashOf(type) & mask;
    while (qorex::String* held = m_types.get(i)) {
        if (held == type)
            return i;
        i = (i + 1) & mask;
    }
    return i;
}

// An unknown type leads slotOf to an empty slot, whose list is null too.
EventTypeListeners* ListenerPriorityLevel::find(const qorex::String* type) const { return m_lists.get(slotOf(type)); }

EventTypeListeners* ListenerPriorityLevel::findOrCreate(qorex::String* type)
{
    uint32_t slot = slotOf(type);
    if (EventTypeListeners* list = m_lists.get(slot))
        return list;
    // Checked only for a new type: with 8 slots six types fit (24 against 24), and the seventh
    // (28) doubles the map to 16. Growing rearranges the slots, so the one found above is stale
    // and must be looked up again.
    if ((m_count + 1) * 4 > m_types.length() * 3) {
        grow();
        slot = slotOf(type);
    }
    EventTypeListeners* list = EventTypeListeners::create(m_lists.gc());
    m_types.set(slot, type);
    m_lists.set(slot, list);
    ++m_count;
    return list;
}

void ListenerPriorityLevel::grow()
{
    KKgc::GC* gc = m_lists.gc();
    uint32_t old = m_types.length();
    // Holds the pairs while the map is emptied; the counted list keeps the strings referenced
    // meanwhile. m_count is left alone, since the same types go back in.
    KKgc::RCList<qorex::String> types(gc, m_count);
    KKgc::GCList<EventTypeListeners> lists(gc, m_count);
    for (uint32_t i = 0; i < old; ++i) {
        if (qorex::String* type = m_types.get(i)) {
            types.add(type);
            lists.add(m_lists.get(i));
        }
    }
    m_types.clear();
    m_lists.clear();
    m_types.set(old * 2 - 1, nullptr);
    m_lists.set(old * 2 - 1, nullptr);
    for (uint32_t i = 0; i < types.length(); ++i) {
        uint32_t slot = slotOf(types.get(i));
        m_types.set(slot, types.get(i));
        m_lists.set(slot, lists.get(i));
    }
}

size_t ListenerPriorityLevel::bytesUsed() const
{
    // Counts capacity rather than length, so room the lists hold in reserve is included.
    return 24 + size_t(m_types.capacity() + m_lists.capacity()) * sizeof(void*);
}

// ---- Table ----

ListenerPriorityTable* ListenerPriorityTable::create(KKgc::GC* gc) { return new (gc, kAllocFlags) ListenerPriorityTable(gc); }

bool ListenerPriorityTable::gcTrace(KKgc::GC* gc, size_t)
{
    m_levels.gcTrace(gc);
    return false;
}

ListenerPriorityLevel* ListenerPriorityTable::find(int32_t priority) const
{
    for (uint32_t i = 0; i < levelCount(); ++i) {
        ListenerPriorityLevel* level = levelAt(i);
        if (level->priority() == priority)
            return level;
        // Levels ascend, so a greater priority proves the wanted one absent: looking for 3 among 0
        // and 5 ends at 5.
        if (level->priority() > priority)
            return nullptr;
    }
    return nullptr;
}

ListenerPriorityLevel* ListenerPriorityTable::findOrCreate(int32_t priority)
{
    uint32_t i = 0;
    for (; i < levelCount(); ++i) {
        ListenerPriorityLevel* level = levelAt(i);
        if (level->priority() == priority)
            return level;
        if (level->priority() > priority)
            break;
    }
    ListenerPriorityLevel* level = ListenerPriorityLevel::create(m_levels.gc(), priority);
    // Here i is the first level of greater priority, or the level count when there is none, which
    // puts the new level last. Levels after it move up one index.
    m_levels.insert(i, level);
    return level;
}

size_t ListenerPriorityTable::bytesUsed() const
{
    size_t bytes = 4 * (size_t(levelCount()) + 1);
    for (uint32_t i = 0; i < levelCount(); ++i)
        bytes += levelAt(i)->bytesUsed();
    return bytes;
}

} // namespace coreplayer
