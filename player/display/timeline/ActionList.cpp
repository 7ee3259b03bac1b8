/*
 * Keeps queued action entries in a vector and lets them be added, moved between lists, or cleared
 * by timeline. Dropping or moving a timeline's entries overwrites them with default ones, so the
 * indexes of the others hold; prependList and dropLegacyEntries do shift them. Cleared entries
 * therefore stay in the vector, and code that reads it must test isClear.
 */
#include "player/display/timeline/ActionList.h"

#include "player/display/timeline/ClipActionList.h"
#include "player/display/timeline/NodeTimeline.h"

#include <algorithm>

namespace coreplayer {

void ActionList::dropTimeline(const ListedTimeline* timeline, bool keep, const ClipActionBlock* clipActions,
    const ClipActionList* clipActionList)
{
    for (ActionEntry& e : m_entries) {
        if (e.timeline != timeline)
            continue;
        if (keep) {
            if (!clipActions || !clipActions->begin)
                continue;
            // Null for an entry without code, which the block's contains() answers with false.
            const uint8_t* at = e.actionData ? e.actionData + e.offset : nullptr;
            // Plain blocks (index -1) skip this test and are judged by the clip action list below.
            if (e.eventIndex >= 0 && clipActions->contains(at))
                continue;
            if (clipActionList && clipActionList->containsActions(at, e.eventIndex))
                continue;
        }
        e = ActionEntry {};
    }
}

size_t ActionList::moveTimelineEntries(const ListedTimeline* timeline, ActionList& target)
{
    size_t moved = 0;
    for (ActionEntry& e : m_entries) {
        // Cleared entries do not end the head run: for timeline A, [clear, A, A, B, A] moves two
        // entries and stops at B, leaving the last A.
        if (e.isClear())
            continue;
        if (e.timeline != timeline)
            break;
        target.push(e);
        e = ActionEntry {};
        ++moved;
    }
    return moved;
}

size_t ActionList::moveEntriesOfTarget(const ListedTimeline* timeline, ActionList& target, bool keepHead)
{
    // Pushing onto the list being walked would grow it under the loop.
    if (&target == this)
        return 0;
    size_t moved = 0;
    for (size_t i = keepHead ? 1 : 0; i < m_entries.size(); ++i) {
        ActionEntry& e = m_entries[i];
        if (e.isClear() || e.timeline != timeline)
            continue;
        target.push(e);
        e = ActionEntry {};
        ++moved;
    }
    return moved;
}

void ActionList::prependList(ActionList& other)
{
    m_entries.insert(m_entries.begin(), other.m_entries.begin(), other.m_entries.end());
    other.m_entries.clear();
}

namespace {

// Everything but the construction entries of TV3 clips (no action data,
// no event), which the VM's phase takes from the init queue.
bool isLegacyEntry(const ActionEntry& e)
{
    // The downcast is unchecked, so a listed timeline must be a NodeTimeline, the type queueAction
    // accepts.
    const auto* timeline = static_cast<const NodeTimeline*>(e.timeline);
    const bool tv3Construction = timeline && timeline->isTv3Content() && !e.actionData && e.eventIndex == ActionEntry::kPlainActions;
    return !e.isClear() && !tv3Construction;
}

} // namespace

size_t ActionList::legacyCount() const { return size_t(std::count_if(m_entries.begin(), m_entries.end(), isLegacyEntry)); }

// Cleared entries go too, so what remains moves to new indexes.
void ActionList::dropLegacyEntries() { std::erase_if(m_entries, [](const ActionEntry& e) { return e.isClear() || isLegacyEntry(e); }); }

bool ActionList::queueAction(const uint8_t* actionData, int32_t length, NodeTimeline* timeline, int32_t eventIndex,
    const void* securityContext, SCharacter* character, int32_t limit, int32_t extra)
{
    if (m_blocked)
        return false;
    // In a version 5 movie, event index 0 is refused while -1 still queues; without a timeline
    // there is no version to test.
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
