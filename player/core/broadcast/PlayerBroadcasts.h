#pragma once
// The player-wide broadcast lists of event dispatchers: the objects that
// hear "activate", "deactivate" and "throttle". Held weakly (BroadcastList).
// Also the state of the broadcasts: whether a render broadcast runs, whether
// the player counts as throttled (a "resume" is sent only then), and the
// object a frame broadcast serves (held in root memory).

#include "gc/roots/GCRoot.h"
#include "player/core/broadcast/BroadcastList.h"

namespace coreplayer {

struct PlayerBroadcasts {
    explicit PlayerBroadcasts(KKgc::GC* gc) : activate(gc), deactivate(gc), throttle(gc), m_root(gc, &m_held, sizeof m_held) { }

    BroadcastList activate;
    BroadcastList deactivate;
    BroadcastList throttle;
    bool renderDispatching = false;
    bool throttled = true;

    // A collected object, or null.
    void* currentTarget() const { return m_held.currentTarget; }
    void setCurrentTarget(void* object) { m_held.currentTarget = object; }

private:
    struct Held {
        void* currentTarget = nullptr;
    } m_held;
    KKgc::GCRoot m_root;
};

} // namespace coreplayer
