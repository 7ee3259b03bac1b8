/*
 * Remembers where each clip-action block lies in the movie's data and decodes it anew on each
 * query. parse stores only the bounds and the all-events flags; queueForEvent and containsActions
 * then go through walk, which steps over the variable-length actions and checks each length. A
 * malformed length therefore shows up when a block is walked, not when it is parsed.
 */
#include "player/display/timeline/ClipActionList.h"

#include "player/display/timeline/ActionList.h"
#include "player/display/timeline/ClipEvents.h"
#include "player/display/timeline/NodeTimeline.h"

namespace coreplayer {

namespace {

// Starts at the last byte, so the bytes 02 01 give 1, then 1 << 8 | 2 = 0x102. The caller checks
// that enough bytes remain.
uint32_t readLittle(const uint8_t* at, int32_t bytes)
{
    uint32_t v = 0;
    for (int32_t i = bytes - 1; i >= 0; --i)
        v = v << 8 | at[i];
    return v;
}

// Clip-event flags are 32 bits wide from the version that queues clip events.
int32_t flagBytes(int32_t version) { return versions::queuesClipEvents(version) ? 4 : 2; }

// One clip action of a block: its flags, key code and action bytes.
struct ClipAction {
    uint32_t flags = 0;
    uint8_t keyCode = 0;
    const uint8_t* actions = nullptr;
    int32_t length = 0;
};

// Calls 'visit' for each clip action of the record until it answers false
// or the flags end the sequence; false when a length is malformed: its top
// bit set, unreadable, past the record, or a key press too short for its
// key code.
template<typename Visit>
bool walk(const ClipActionList::Record& record, int32_t version, Visit&& visit)
{
    const int32_t width = flagBytes(version);
    const uint8_t* at = record.begin;
    while (true) {
        // Running out of bytes before the next flags ends the sequence normally, just as zero
        // flags do.
        if (record.end - at < width)
            return true;
        ClipAction action;
        action.flags = readLittle(at, width);
        at += width;
        if (!action.flags)
            return true;
        if (record.end - at < 4)
            return false;
        const uint32_t length = readLittle(at, 4);
        at += 4;
        // Testing the top bit first keeps the later cast to int32_t from going negative.
        if ((length & 0x80000000u) || length > uint32_t(record.end - at))
            return false;
        action.actions = at;
        action.length = int32_t(length);
        // The key code counts towards the stated length: a length of 5 is one key code and 4
        // action bytes.
        if (action.flags & clipevents::kKeyPress) {
            if (action.length < 1)
                return false;
            action.keyCode = *action.actions++;
            --action.length;
        }
        // Still lands at the end of the stated length after a key press, since the start went up
        // by one and the length down by one.
        at = action.actions + action.length;
        if (!visit(action))
            return true;
    }
}

} // namespace

// One version serves all records, so the blocks parsed into a list must share it: it sets the
// width of the flags.
bool ClipActionList::parse(const uint8_t* data, int32_t length, int32_t version)
{
    const int32_t width = flagBytes(version);
    if (!data || length < width)
        return false;
    Record record;
    record.allEvents = readLittle(data, width);
    record.begin = data + width;
    record.end = data + length;
    m_records.push_back(record);
    m_version = version;
    return true;
}

uint32_t ClipActionList::allEvents() const
{
    uint32_t events = 0;
    for (const Record& r : m_records)
        events |= r.allEvents;
    return events;
}

ClipActionList::Queued ClipActionList::queueForEvent(NodeTimeline& target, uint32_t flag, uint8_t keyCode,
    ActionList& destination, int32_t extra) const
{
    Queued result;
    for (const Record& record : m_records) {
        // The all-events flags decide whether a block is walked at all; an action whose event is
        // missing from them is not reached.
        if (!(record.allEvents & flag))
            continue;
        const bool wellFormed = walk(record, m_version, [&](const ClipAction& a) {
            if (!(a.flags & flag))
                return true;
            if (flag == clipevents::kKeyPress && a.keyCode != keyCode)
                return true;
            // The limit reaches to the end of the whole block, not of this action: a 10-byte
            // action starting 30 bytes before the end gets length 10 and limit 30.
            const int32_t limit = int32_t(record.end - a.actions);
            // The null security context makes queueAction use the target's; when it refuses, the
            // walk goes on and queued stays as it was.
            if (destination.queueAction(a.actions, a.length, &target, ActionEntry::kPlainActions, nullptr, nullptr, limit, extra))
                result.queued = true;
            return true;
        });
        if (!wellFormed)
            result.malformed = true;
    }
    return result;
}

bool ClipActionList::containsActions(const uint8_t* address, int32_t eventIndex) const
{
    if (eventIndex == 0 || eventIndex == 2)
        return true;
    if (eventIndex != ActionEntry::kPlainActions)
        return false;
    for (const Record& record : m_records) {
        if (!(record.allEvents & (clipevents::kLoad | clipevents::kUnload)))
            continue;
        bool found = false;
        walk(record, m_version, [&](const ClipAction& a) {
            // The address must be the first action byte, past any key code; one further inside an
            // action does not match.
            if (a.actions != address)
                return true;
            found = (a.flags & (clipevents::kLoad | clipevents::kUnload)) != 0;
            return false;
        });
        if (found)
            return true;
    }
    return false;
}

} // namespace coreplayer
