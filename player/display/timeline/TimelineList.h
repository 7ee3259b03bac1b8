#pragma once
// The player's registry of timelines, walked backwards by registered
// iterators while timelines come and go. Removal only nulls a slot;
// compaction waits until no iterator is registered.
//
// Every slot is an ordinary one: a timeline that is not listed has the
// index -1, so whatever registers first (after a clear too) can be removed.
// A listed timeline that dies unlists itself, so the list never holds a
// dead entry, and the list holds no collected memory.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace coreplayer {

class TimelineList;
class TimelineListIterator;

// What the registry knows of a timeline: its slot.
class ListedTimeline {
public:
    static constexpr int32_t kUnlisted = -1;

    ListedTimeline() = default;
    ListedTimeline(const ListedTimeline&) = delete;
    ListedTimeline& operator=(const ListedTimeline&) = delete;
    // Unlists itself from the list that holds it.
    virtual ~ListedTimeline();

    int32_t listIndex() const { return m_listIndex; }
    TimelineList* listedIn() const { return m_list; }
    // The QVX version of the timeline's movie; 0 without a movie.
    virtual int32_t movieVersion() const { return 0; }

private:
    friend class TimelineList;
    int32_t m_listIndex = kUnlisted;
    TimelineList* m_list = nullptr;
};

class TimelineList {
public:
    static constexpr uint32_t kInitialCapacity = 128;

    TimelineList();
    // Unlists every timeline; the iterators must be gone.
    ~TimelineList();
    TimelineList(const TimelineList&) = delete;
    TimelineList& operator=(const TimelineList&) = delete;

    // Returns the new live count. A timeline already listed (here or in
    // another list) is left where it is.
    int32_t add(ListedTimeline* timeline);
    // Nothing unless 'timeline' is the entry at its index.
    void remove(ListedTimeline* timeline);
    // Empties the list; its timelines become unlisted.
    void clear();

    uint32_t entryCount() const { return uint32_t(m_entries.size()); }
    int32_t liveCount() const { return m_live; }
    ListedTimeline* entry(uint32_t index) const { return m_entries[index]; }
    bool hasIterators() const { return m_iterators != nullptr; }

private:
    friend class TimelineListIterator;
    // Moves the live entries down when no iterator runs and at least three
    // tenths of the slots are empty.
    void compact();

    std::vector<ListedTimeline*> m_entries;
    TimelineListIterator* m_iterators = nullptr;
    int32_t m_live = 0;
};

// Walks the list from the last entry to the first, skipping empty slots;
// removal of any entry (the one it stands on too) is safe meanwhile.
class TimelineListIterator {
public:
    explicit TimelineListIterator(TimelineList& list);
    // Unregisters; the last iterator to go compacts the list.
    ~TimelineListIterator();
    TimelineListIterator(const TimelineListIterator&) = delete;
    TimelineListIterator& operator=(const TimelineListIterator&) = delete;

    // Null at the end.
    ListedTimeline* next();

private:
    friend class TimelineList;
    TimelineList& m_list;
    int64_t m_index;
    TimelineListIterator* m_nextIterator;
};

} // namespace coreplayer
