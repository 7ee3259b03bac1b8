/*
 * Takes a timeline out of the action queues, the list and the chains, or only out of its queued
 * clip events.
 */
#include "player/display/timeline/TimelineRegistry.h"

#include "player/display/timeline/NodeTimeline.h"

namespace coreplayer {

void TimelineRegistry::forgetTimeline(ListedTimeline* timeline)
{
    for (ActionList& queue : queues)
        queue.dropTimeline(timeline, false, nullptr);
    timelines.remove(timeline);
    for (TimelineChain& chain : chains)
        chain.remove(timeline);
}

void TimelineRegistry::dropClipEvents(const NodeTimeline* timeline, bool keep)
{
    // Only queues 2 and 3 are touched; plain and construction actions stay queued.
    for (int q : kEventQueues)
        queues[q].dropTimeline(timeline, keep, timeline->clipActions(), timeline->clipActionList());
}

} // namespace coreplayer
