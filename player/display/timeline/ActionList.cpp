#include "player/display/timeline/ActionList.h"

namespace coreplayer {

void ActionList::dropTimeline(const ListedTimeline* timeline, bool keep, const ClipActionBlock* clipActions)
{
    for (ActionEntry& e : m_entries) {
        if (e.timeline != timeline)
            continue;
        if (keep) {
            if (!clipActions || !clipActions->begin)
                continue;
            if (e.eventIndex >= 0 && clipActions->contains(e.actionData + e.offset))
                continue;
        }
        e = ActionEntry {};
    }
}

} // namespace coreplayer
