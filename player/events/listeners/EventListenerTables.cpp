/*
 * Creates a dispatcher's two listener tables on demand, keeps them reachable for the collector and
 * adds up their size.
 */
#include "player/events/listeners/EventListenerTables.h"

#include "player/events/listeners/ListenerPriorityTable.h"

namespace coreplayer {

namespace {
constexpr uint32_t kAllocFlags = KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced;
}

EventListenerTables* EventListenerTables::create(KKgc::GC* gc) { return new (gc, kAllocFlags) EventListenerTables(gc); }

// The tables and the pending list are the only collected references here; the counters are plain
// integers and need no marking.
bool EventListenerTables::gcTrace(KKgc::GC* gc, size_t)
{
    gc->markPointer(m_capture);
    gc->markPointer(m_bubble);
    m_pendingRender.gcTrace(gc);
    return false;
}

ListenerPriorityTable* EventListenerTables::tableFor(bool capture)
{
    // Points at the member itself, so the barrier below stores the new table in the right field.
    ListenerPriorityTable** slot = capture ? &m_capture : &m_bubble;
    if (!*slot) {
        KKgc::GC* gc = m_pendingRender.gc();
        KKgc::GC::writeBarrier(gc, this, slot, ListenerPriorityTable::create(gc));
    }
    return *slot;
}

// Covers the tables made so far, not this object or its pending list.
size_t EventListenerTables::bytesUsed() const
{
    size_t bytes = 0;
    for (ListenerPriorityTable* t : {m_capture, m_bubble})
        if (t)
            bytes += t->bytesUsed();
    return bytes;
}

} // namespace coreplayer
