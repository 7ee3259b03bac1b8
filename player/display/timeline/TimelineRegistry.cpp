#include "player/display/timeline/TimelineRegistry.h"

namespace coreplayer {

void TimelineRegistry::forgetTimeline(ListedTimeline* timeline)
{
    for (ActionList& queue : queues)
        queue.dropTimeline(timeline, false, nullptr);
    timelines.remove(timeline);
    for (TimelineChain& chain : chains)
        chain.remove(timeline);
}

void TimelineRegistry::dropClipEvents(const ListedTimeline* timeline, bool keep, const ClipActionBlock* clipActions)
{
    for (int q : kEventQueues)
        queues[q].dropTimeline(timeline, keep, clipActions);
}

} // namespace coreplayer
