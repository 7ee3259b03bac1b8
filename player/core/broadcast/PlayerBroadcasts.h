#pragma once
// The player-wide broadcast lists of event dispatchers: the objects that
// hear "activate", "deactivate" and "throttle". Held weakly (BroadcastList).

#include "player/core/broadcast/BroadcastList.h"

namespace coreplayer {

struct PlayerBroadcasts {
    explicit PlayerBroadcasts(KKgc::GC* gc) : activate(gc), deactivate(gc), throttle(gc) { }

    BroadcastList activate;
    BroadcastList deactivate;
    BroadcastList throttle;
};

} // namespace coreplayer
