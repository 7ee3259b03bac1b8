#pragma once
// A queue of action blocks to run, each naming the timeline it runs for.
// Clearing an entry keeps its place in the queue.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace coreplayer {

class ListedTimeline;

// A timeline's own clip-event handlers: one block of action bytes.
struct ClipActionBlock {
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    bool contains(const uint8_t* at) const { return begin && at >= begin && at < end; }
};

struct ActionEntry {
    ListedTimeline* timeline = nullptr;
    const uint8_t* actionData = nullptr;
    int32_t offset = 0;
    int32_t eventIndex = -1;
    bool isClear() const { return !timeline && !actionData && eventIndex == -1; }
};

class ActionList {
public:
    void push(const ActionEntry& entry) { m_entries.push_back(entry); }
    size_t size() const { return m_entries.size(); }
    const ActionEntry& at(size_t i) const { return m_entries[i]; }
    void clear() { m_entries.clear(); }

    // Clears every entry naming 'timeline'. With 'keep' an entry stays when
    // it runs one of the timeline's own clip actions, and every entry stays
    // for a timeline without clip actions (null or empty 'clipActions').
    void dropTimeline(const ListedTimeline* timeline, bool keep, const ClipActionBlock* clipActions);

private:
    std::vector<ActionEntry> m_entries;
};

} // namespace coreplayer
