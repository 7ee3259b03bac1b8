#pragma once
// The lookup set of a long listener list: its entries in an open-addressed
// table keyed by their identity hashes (linear probing, removal by backward
// shift, so no tombstones). It grows by doubling at three quarters full.
// Collected, exactly traced; the slots are a traced list of the table's
// capacity, null for an empty slot.

#include "gc/collector/GCObject.h"
#include "gc/containers/GCList.h"

#include <cstdint>

namespace qorex {
class FunctionObject;
}

namespace coreplayer {

class EventListenerEntry;

class ListenerLookupSet final : public KKgc::GCTraceableObject {
public:
    static constexpr uint32_t kInitialBuckets = 128;

    static ListenerLookupSet* create(KKgc::GC* gc, uint32_t buckets = kInitialBuckets);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    EventListenerEntry* find(qorex::FunctionObject* listener, uintptr_t hash) const;
    void add(EventListenerEntry* entry);
    void remove(EventListenerEntry* entry);
    uint32_t count() const { return m_count; }
    uint32_t buckets() const { return m_slots.length(); }

private:
    ListenerLookupSet(KKgc::GC* gc, uint32_t buckets);
    uint32_t home(uintptr_t hash) const { return uint32_t(hash ^ (hash >> 16)) & (buckets() - 1); }
    void insert(EventListenerEntry* entry);
    void grow();

    KKgc::GCList<EventListenerEntry> m_slots;
    uint32_t m_count = 0;
};

} // namespace coreplayer
