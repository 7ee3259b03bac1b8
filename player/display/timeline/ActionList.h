#pragma once
// A queue of action blocks to run, each naming the timeline it runs for.
// Clearing an entry keeps its place in the queue.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace coreplayer {

namespace versions {
// Clip events are queued (and a button's transition queues its timeline's),
// and clip-action records carry 32-bit event flags (16 bits before).
inline bool queuesClipEvents(int32_t movieVersion) { return movieVersion >= 6; }
} // namespace versions

class ClipActionList;
class ListedTimeline;
class NodeTimeline;
class SCharacter;

// A timeline's own clip-event handlers: one block of action bytes.
struct ClipActionBlock {
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    bool contains(const uint8_t* at) const { return begin && at >= begin && at < end; }
};

struct ActionEntry {
    static constexpr int32_t kPlainActions = -1;
    static constexpr int32_t kNoLimit = 0x7fffffff;

    ListedTimeline* timeline = nullptr;
    const uint8_t* actionData = nullptr;
    int32_t offset = 0;
    int32_t eventIndex = kPlainActions;
    int32_t length = 0;
    const void* securityContext = nullptr;
    SCharacter* character = nullptr;
    int32_t limit = kNoLimit;
    int32_t extra = 0;
    bool isClear() const { return !timeline && !actionData && eventIndex == -1; }
};

class ActionList {
public:

    // Appends an entry unless the list is blocked, it is an event entry
    // (eventIndex not kPlainActions) of a movie before version 6, or no
    // security context is known (given, or the timeline's script object's).
    // True when queued.
    bool queueAction(const uint8_t* actionData, int32_t length, NodeTimeline* timeline, int32_t eventIndex,
        const void* securityContext, SCharacter* character, int32_t limit, int32_t extra);
    void setBlocked(bool on) { m_blocked = on; }
    bool blocked() const { return m_blocked; }
    void push(const ActionEntry& entry) { m_entries.push_back(entry); }
    size_t size() const { return m_entries.size(); }
    const ActionEntry& at(size_t i) const { return m_entries[i]; }
    void clear() { m_entries.clear(); }

    // Clears every entry naming 'timeline'. With 'keep' an entry stays when
    // it runs the timeline's own load or unload code (a handler call of
    // either, or a clip action for either: ClipActionList::containsActions)
    // or a handler entry on its clip actions, and every entry stays for a
    // timeline without clip actions (null or empty 'clipActions').
    void dropTimeline(const ListedTimeline* timeline, bool keep, const ClipActionBlock* clipActions,
        const ClipActionList* clipActionList = nullptr);
    // Moves the entries of 'timeline' at the head of the list to the end of
    // 'target', clearing them here. Answers how many moved.
    size_t moveTimelineEntries(const ListedTimeline* timeline, ActionList& target);
    // Moves every entry of 'timeline', in order, to the end of 'target',
    // clearing them here; with 'keepHead' the list's first entry stays even
    // when it is one of them (it is the one running). Answers how many moved.
    size_t moveEntriesOfTarget(const ListedTimeline* timeline, ActionList& target, bool keepHead);
    // The entries of 'other' go before this list's; 'other' is left empty.
    void prependList(ActionList& other);
    // The entries that still run something but the construction entries of
    // TV3 clips (no action data, no event: the VM's phase takes them from
    // the init queue).
    size_t legacyCount() const;
    // Drops every entry but those construction entries.
    void dropLegacyEntries();

private:
    std::vector<ActionEntry> m_entries;
    bool m_blocked = false;
};

} // namespace coreplayer
