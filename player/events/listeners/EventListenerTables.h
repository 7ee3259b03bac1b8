#pragma once
// Everything one dispatcher has registered: the capture table and the
// target-and-bubble table (each made when first needed), the counters of
// the listener types with side registrations, and the "render"
// registrations made while the dispatcher had no display list (code
// contexts, standing for their security contexts). Made by the first
// addEventListener. Collected, exactly traced.

#include "gc/collector/GCObject.h"
#include "gc/containers/GCList.h"

#include <cstdint>

namespace coreplayer {

class ListenerPriorityTable;
class PlayerCodeContext;

// The listener types counted for a side registration.
enum class CountedType : uint8_t {
    Touch,
    Gesture,
    EnterFrame,
    FrameConstructed,
    ExitFrame,
    Activate,
    Deactivate,
    Throttle,
    FrameLabel,
    Count
};

class EventListenerTables final : public KKgc::GCTraceableObject {
public:
    static EventListenerTables* create(KKgc::GC* gc);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    ListenerPriorityTable* table(bool capture) const { return capture ? m_capture : m_bubble; }
    // The table, made (room for one level) when missing.
    ListenerPriorityTable* tableFor(bool capture);

    int32_t& count(CountedType type) { return m_counts[size_t(type)]; }
    int32_t count(CountedType type) const { return m_counts[size_t(type)]; }

    KKgc::GCList<PlayerCodeContext>& pendingRenderContexts() { return m_pendingRender; }
    size_t bytesUsed() const;

private:
    explicit EventListenerTables(KKgc::GC* gc) : m_pendingRender(gc, 0) { }

    ListenerPriorityTable* m_capture = nullptr;
    ListenerPriorityTable* m_bubble = nullptr;
    int32_t m_counts[size_t(CountedType::Count)] = {};
    KKgc::GCList<PlayerCodeContext> m_pendingRender;
};

} // namespace coreplayer
