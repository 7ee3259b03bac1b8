/*
 * Stores timelines in a vector in which each knows its own index, so removal needs no search.
 * Removal leaves a null slot, which iterators skip as they walk from the last slot down. The slots
 * are closed up only when the last iterator goes, so the list must outlive its iterators.
 */
#include "player/display/timeline/TimelineList.h"

namespace coreplayer {

ListedTimeline::~ListedTimeline()
{
    if (m_list)
        m_list->remove(this);
}

TimelineList::TimelineList() { m_entries.reserve(kInitialCapacity); }

TimelineList::~TimelineList() { clear(); }

int32_t TimelineList::add(ListedTimeline* timeline)
{
    // A timeline already in a list, this one or another, stays where it is.
    if (timeline->m_list)
        return m_live;
    timeline->m_listIndex = int32_t(m_entries.size());
    timeline->m_list = this;
    m_entries.push_back(timeline);
    return ++m_live;
}

void TimelineList::remove(ListedTimeline* timeline)
{
    int32_t index = timeline->m_listIndex;
    // Comparing the slot with the timeline makes removing one that belongs to another list do
    // nothing.
    if (index < 0 || uint32_t(index) >= m_entries.size() || m_entries[index] != timeline)
        return;
    m_entries[index] = nullptr;
    timeline->m_listIndex = ListedTimeline::kUnlisted;
    timeline->m_list = nullptr;
    --m_live;
}

void TimelineList::clear()
{
    // Unlinking each timeline keeps its destructor from calling back into this list.
    for (ListedTimeline* t : m_entries) {
        if (t) {
            t->m_listIndex = ListedTimeline::kUnlisted;
            t->m_list = nullptr;
        }
    }
    m_entries.clear();
    m_live = 0;
}

void TimelineList::compact()
{
    // An empty list (after a clear) has nothing to compact and no ratio.
    int64_t n = int64_t(m_entries.size());
    // Compacts once the null slots reach three tenths: 10 slots with 7 live give 3 and go on, with
    // 8 live give 2 and return.
    if (n == 0 || (n - m_live) * 10 / n < 3)
        return;
    size_t kept = 0;
    // Kept never passes the slot being read, so moving down in place loses nothing.
    for (ListedTimeline* t : m_entries) {
        if (!t)
            continue;
        t->m_listIndex = int32_t(kept);
        m_entries[kept++] = t;
    }
    m_entries.resize(kept);
}

TimelineListIterator::TimelineListIterator(TimelineList& list)
    : m_list(list)
    , m_index(int64_t(list.m_entries.size()) - 1)
    , m_nextIterator(list.m_iterators)
{
    list.m_iterators = this;
}

TimelineListIterator::~TimelineListIterator()
{
    for (TimelineListIterator** link = &m_list.m_iterators; *link; link = &(*link)->m_nextIterator) {
        if (*link == this) {
            *link = m_nextIterator;
            break;
        }
    }
    // Compacting earlier would shift slots under another iterator's index.
    if (!m_list.m_iterators)
        m_list.compact();
}

ListedTimeline* TimelineListIterator::next()
{
    // The list may have been cleared under the iterator.
    if (m_index >= int64_t(m_list.m_entries.size()))
        m_index = int64_t(m_list.m_entries.size()) - 1;
    // The index steps down before the return, so the caller may remove the timeline it receives.
    while (m_index >= 0) {
        ListedTimeline* t = m_list.m_entries[size_t(m_index--)];
        if (t)
            return t;
    }
    return nullptr;
}

} // namespace coreplayer
