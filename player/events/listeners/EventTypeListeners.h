#pragma once
// The listeners of one event type in one phase table at one priority, in
// registration order. A list that grows beyond kLinearScanLimit entries
// gets a lookup set of the same entries (open addressing by the entries'
// identity hashes) the first time a duplicate check runs on it, and keeps it
// in step afterwards. Dead weak entries are pruned at most once per
// collector sweep (the stamp is the sweep count of the last prune).
//
// Collected, exactly traced; the entries live in a traced list.

#include "gc/collector/GCObject.h"
#include "gc/containers/GCList.h"

#include <cstdint>

namespace qorex {
class FunctionObject;
}

namespace coreplayer {

class EventListenerEntry;
class ListenerLookupSet;
class ScriptMovie;

class EventTypeListeners final : public KKgc::GCTraceableObject {
public:
    static constexpr uint32_t kLinearScanLimit = 49;

    static EventTypeListeners* create(KKgc::GC* gc, uint32_t capacity = 0);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    uint32_t length() const { return m_entries.length(); }
    EventListenerEntry* at(uint32_t index) const { return m_entries.get(index); }

    // The entry of the same listener ('hash' its identity hash), or null.
    EventListenerEntry* find(qorex::FunctionObject* listener, uintptr_t hash);
    void append(EventListenerEntry* entry);
    // Removes 'entry' (keeping the order of the rest); false when absent.
    bool remove(EventListenerEntry* entry);
    // Removes every dead entry unless the list was pruned at this stamp.
    void prune(uint32_t stamp);
    // Removes, from the last to the first, every entry registered by code of 'movie'.
    void removeEntriesOf(const ScriptMovie* movie);
    void clear();
    // The same entries in a new list (the snapshot a dispatch walks).
    EventTypeListeners* copy() const;
    bool hasLookupSet() const { return m_lookup != nullptr; }

private:
    EventTypeListeners(KKgc::GC* gc, uint32_t capacity) : m_entries(gc, capacity) { }
    void buildLookupSet();
    void removeAt(uint32_t index);

    KKgc::GCList<EventListenerEntry> m_entries;
    ListenerLookupSet* m_lookup = nullptr;
    uint32_t m_pruneStamp = UINT32_MAX;
};

} // namespace coreplayer
