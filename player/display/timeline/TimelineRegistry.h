#pragma once
// What a player keeps of its timelines: the registry, the two chains the
// frame step walks and the four action queues. forgetTimeline takes a dying
// timeline out of all of them.

#include "player/display/timeline/ActionList.h"
#include "player/display/timeline/TimelineChain.h"
#include "player/display/timeline/TimelineList.h"

namespace coreplayer {

struct TimelineRegistry {
    static constexpr int kChains = 2;
    static constexpr int kQueues = 4;
    // The queues: plain actions, clip construction, and the two of clip events.
    static constexpr int kActionQueue = 0;
    static constexpr int kInitQueue = 1;
    static constexpr int kEventQueues[2] = { 2, 3 };

    TimelineList timelines;
    TimelineChain chains[kChains];
    ActionList queues[kQueues];

    // The new live count.
    int32_t registerTimeline(ListedTimeline* timeline) { return timelines.add(timeline); }
    // Every queue entry of the timeline is cleared, then it leaves the
    // registry and both chains.
    void forgetTimeline(ListedTimeline* timeline);
    // The timeline's entries leave both clip-event queues; with 'keep' those
    // running its own load or unload code stay (ActionList::dropTimeline).
    void dropClipEvents(const NodeTimeline* timeline, bool keep);
};

} // namespace coreplayer
