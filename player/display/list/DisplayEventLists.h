#pragma once
// What a display list keeps for the listeners of its display objects: the
// enter-frame, frame-constructed and exit-frame broadcast lists and the
// frame-label list, the "render" registrations, the contexts that
// invalidated the stage, and the counts of touch and gesture listeners in
// its tree. Dispatchers are held weakly; the security
// context of a render registration (an opaque collected object) is held.
// Main thread only; made on the list's collector and gone before it.

#include "gc/containers/GCList.h"
#include "gc/containers/WeakRefList.h"
#include "gc/roots/GCRoot.h"
#include "player/core/broadcast/BroadcastList.h"

#include <cstdint>
#include <vector>

namespace coreplayer {

class DisplayEventLists {
public:
    enum class Broadcast : uint8_t { EnterFrame, FrameConstructed, ExitFrame, FrameLabel, Count };

    explicit DisplayEventLists(KKgc::GC* gc);

    BroadcastList& broadcast(Broadcast kind) { return m_broadcasts[size_t(kind)]; }

    // A registration of (dispatcher, security context). 'counted' (content
    // above version 9): each registration counts and each release counts
    // down, the record going at 0; otherwise a registration that exists is
    // not counted again and one release drops it.
    void registerRender(const void* dispatcher, const void* context, bool counted);
    void releaseRender(const void* dispatcher, const void* context, bool counted);
    // 0 when not registered.
    int32_t renderUses(const void* dispatcher, const void* context) const;
    uint32_t renderRegistrations() const { return uint32_t(m_renderUses.size()); }
    // Registration 'i' < renderRegistrations(): its dispatcher (null once
    // collected) and context.
    void* renderDispatcher(uint32_t i) const { return m_held.dispatchers.get(i); }
    void* renderContext(uint32_t i) const { return m_held.contexts.get(i); }

    // The security contexts that invalidated the stage since the last
    // render broadcast (each once).
    void noteInvalidation(const void* context);
    uint32_t invalidations() const { return m_held.invalidating.length(); }
    void* invalidation(uint32_t i) const { return m_held.invalidating.get(i); }
    void clearInvalidations() { m_held.invalidating.clear(); }

    int32_t touchListeners = 0;
    int32_t gestureListeners = 0;

private:
    int32_t findRender(const void* dispatcher, const void* context) const;

    BroadcastList m_broadcasts[size_t(Broadcast::Count)];
    struct Held {
        explicit Held(KKgc::GC* gc) : dispatchers(gc, 0), contexts(gc, 0), invalidating(gc, 0) { }
        KKgc::WeakRefList<void> dispatchers;
        KKgc::GCList<void> contexts;
        KKgc::GCList<void> invalidating;
    };
    // Rooted before the lists allocate: a collection at a later block's
    // allocation must see the earlier ones.
    KKgc::GCRoot m_root;
    Held m_held;
    std::vector<int32_t> m_renderUses;   // parallel to the two lists
};

} // namespace coreplayer
