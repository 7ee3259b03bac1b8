#pragma once
// The onClipEvent blocks a PlaceObject record attached to a clip: per block
// the events it handles, then a sequence of (event flags, 32-bit length,
// key code for key presses, action bytes) ended by zero flags. Flags are 16
// bits wide in movies before version 6 and 32 bits from 6. The list points
// into the movie's data, which outlives the clip's timeline.

#include <cstdint>
#include <vector>

namespace coreplayer {

class ActionList;
class NodeTimeline;

class ClipActionList {
public:
    struct Record {
        const uint8_t* begin = nullptr;   // the first clip action, after the all-events flags
        const uint8_t* end = nullptr;
        uint32_t allEvents = 0;
    };
    // What queueForEvent did: whether blocks were queued, and whether a
    // malformed length stopped a walk (the caller aborts the content; what
    // was queued before stays queued).
    struct Queued {
        bool queued = false;
        bool malformed = false;
    };

    // Reads one block of 'length' bytes at 'data' for a movie of 'version';
    // false (and nothing kept) when its all-events flags cannot be read.
    bool parse(const uint8_t* data, int32_t length, int32_t version);
    void clear() { m_records.clear(); }
    bool empty() const { return m_records.empty(); }
    // The events any block handles.
    uint32_t allEvents() const;

    // Queues on 'destination', for 'target', every clip action of the blocks
    // handling 'flag' whose flags include it; for a key press only those for
    // 'keyCode'. Each entry is a block of actions (event index -1).
    Queued queueForEvent(NodeTimeline& target, uint32_t flag, uint8_t keyCode, ActionList& destination, int32_t extra) const;
    // Whether an entry of 'eventIndex' running the code at 'address' belongs
    // to this clip's load or unload code: handler calls of load (0) and
    // unload (2) always do; a block (-1) when the clip action starting there
    // handles load or unload (the other actions of such a block do not).
    bool containsActions(const uint8_t* address, int32_t eventIndex) const;

private:
    std::vector<Record> m_records;
    int32_t m_version = 0;
};

} // namespace coreplayer
