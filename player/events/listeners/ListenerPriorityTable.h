#pragma once
// The listeners of one phase table (capture, or target and bubble) of a
// dispatcher: its priority levels sorted by ascending priority, at most one
// per value; each level maps an interned event type to its listener list.
//
// A level's map is open-addressed by the type string's identity over two
// traced lists of its capacity (types counted, lists traced); types are
// never removed (an emptied list stays), so there are no tombstones, and the
// map doubles when three quarters full. Collected, exactly traced.

#include "gc/collector/GCObject.h"
#include "gc/containers/GCList.h"
#include "gc/containers/RCList.h"

#include <cstdint>

namespace qorex {
class String;
}

namespace coreplayer {

class EventTypeListeners;
class ScriptMovie;

class ListenerPriorityLevel final : public KKgc::GCTraceableObject {
public:
    static constexpr uint32_t kInitialSlots = 8;

    static ListenerPriorityLevel* create(KKgc::GC* gc, int32_t priority);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    int32_t priority() const { return m_priority; }
    // The list of 'type' (interned), or null.
    EventTypeListeners* find(const qorex::String* type) const;
    // The list of 'type', made empty when absent.
    EventTypeListeners* findOrCreate(qorex::String* type);
    // Calls 'visit' with every list of the level.
    template<class F> void forEachList(F visit) const
    {
        for (uint32_t i = 0; i < m_lists.length(); ++i)
            if (EventTypeListeners* list = m_lists.get(i))
                visit(list);
    }
    uint32_t typeCount() const { return m_count; }
    // 24 bytes and the map's storage.
    size_t bytesUsed() const;

private:
    ListenerPriorityLevel(KKgc::GC* gc, int32_t priority);
    uint32_t slotOf(const qorex::String* type) const;
    void grow();

    int32_t m_priority;
    uint32_t m_count = 0;
    KKgc::RCList<qorex::String> m_types;
    KKgc::GCList<EventTypeListeners> m_lists;
};

class ListenerPriorityTable final : public KKgc::GCTraceableObject {
public:
    static ListenerPriorityTable* create(KKgc::GC* gc);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    uint32_t levelCount() const { return m_levels.length(); }
    // By index, ascending priority.
    ListenerPriorityLevel* levelAt(uint32_t index) const { return m_levels.get(index); }
    ListenerPriorityLevel* find(int32_t priority) const;
    // Made and inserted before the first level of greater priority when absent.
    ListenerPriorityLevel* findOrCreate(int32_t priority);
    // 4 bytes per level and 4, and the levels' own.
    size_t bytesUsed() const;

private:
    explicit ListenerPriorityTable(KKgc::GC* gc) : m_levels(gc, 1) { }

    KKgc::GCList<ListenerPriorityLevel> m_levels;
};

} // namespace coreplayer
