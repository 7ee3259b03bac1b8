#include "player/display/timeline/ActionList.h"

#include "player/display/timeline/NodeTimeline.h"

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

size_t ActionList::moveTimelineEntries(const ListedTimeline* timeline, ActionList& target, bool all)
{
    size_t moved = 0;
    for (ActionEntry& e : m_entries) {
        if (e.isClear())
            continue;
        if (e.timeline != timeline) {
            if (all)
                continue;
            break;
        }
        target.push(e);
        e = ActionEntry {};
        ++moved;
    }
    return moved;
}

bool ActionList::queueAction(const uint8_t* actionData, int32_t length, NodeTimeline* timeline, int32_t eventIndex,
    const void* securityContext, SCharacter* character, int32_t limit, int32_t extra)
{
    if (m_blocked)
        return false;
    if (timeline && eventIndex != ActionEntry::kPlainActions && !versions::queuesClipEvents(timeline->movieVersion()))
        return false;
    // Without a security context, the timeline's; none queues nothing.
    if (!securityContext) {
        if (!timeline)
            return false;
        securityContext = timeline->securityContext();
        if (!securityContext)
            return false;
    }
    ActionEntry entry;
    entry.timeline = timeline;
    entry.actionData = actionData;
    entry.length = length;
    entry.eventIndex = eventIndex;
    entry.securityContext = securityContext;
    entry.character = character;
    entry.limit = limit;
    entry.extra = extra;
    m_entries.push_back(entry);
    return true;
}

} // namespace coreplayer
