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

} // namespace coreplayer
