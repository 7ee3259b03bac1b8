/*
 * Grows and shrinks the mark stack a heap page at a time and edits groups already on it. m_base,
 * m_top and m_limit describe the top segment only; pushSegment() stores the old top in the new
 * segment and popSegment() restores it, while the hidden counters cover what lies below. init()
 * must run before a push, since it supplies the heap and the first segment.
 */
#include "gc/marking/MarkStack.h"

#include "gc/heap/GCHeap.h"

namespace KKgc {

void MarkStack::init(GCHeap* heap)
{
    m_heap = heap;
    m_segment = static_cast<Segment*>(heap->allocPages(GCHeap::kMarkStackPartition, 1, GCHeap::kExpand | GCHeap::kZero));
    m_segment->savedTop = nullptr;
    m_segment->below = nullptr;
    m_base = m_top = m_segment->words;
    m_limit = m_base + kWordsPerSegment;
}

void MarkStack::destroy()
{
    if (!m_segment)
        return;
    clear();
    freeSegment(m_segment);
    if (m_spare)
        freeSegment(m_spare);
    m_segment = m_spare = nullptr;
}

void MarkStack::freeSegment(Segment* segment)
{
    m_heap->freePages(GCHeap::kMarkStackPartition, segment);
}

bool MarkStack::pushSegment()
{
    Segment* segment = m_spare;
    if (segment) {
        m_spare = nullptr;
    } else {
        // Only a new page is refused here; a spare segment is still used.
        if (m_growthFails)
            return false;
        segment = static_cast<Segment*>(m_heap->allocPages(GCHeap::kMarkStackPartition, 1,
            GCHeap::kExpand | GCHeap::kCanFail | GCHeap::kNoSignals));
        if (!segment)
            return false;
    }
    segment->savedTop = m_top;
    segment->below = m_segment;
    m_hiddenWords += size_t(m_top - m_base);
    ++m_hiddenSegments;
    m_segment = segment;
    m_base = m_top = segment->words;
    m_limit = m_base + kWordsPerSegment;
    return true;
}

void MarkStack::popSegment()
{
    Segment* old = m_segment;
    m_segment = old->below;
    m_top = old->savedTop;
    m_base = m_segment->words;
    m_limit = m_base + kWordsPerSegment;
    m_hiddenWords -= size_t(m_top - m_base);
    --m_hiddenSegments;
    // Keeping one emptied segment avoids heap calls when pushes and pops alternate around a
    // segment boundary.
    if (!m_spare)
        m_spare = old;
    else
        freeSegment(old);
}

bool MarkStack::pushGroup(const uintptr_t* words, uint32_t count)
{
    // A group that does not fit starts a new segment, leaving the old one's last words unused. It
    // must fit a whole segment, as the room is not checked again.
    if (size_t(m_limit - m_top) < count && !pushSegment())
        return false;
    for (uint32_t i = 0; i < count; ++i)
        *m_top++ = words[i];
    return true;
}

uintptr_t MarkStack::peek()
{
    while (m_top == m_base && m_hiddenSegments)
        popSegment();
    return m_top[-1];
}

uintptr_t MarkStack::popAcrossSegments()
{
    while (m_top == m_base && m_hiddenSegments)
        popSegment();
    return *--m_top;
}

void MarkStack::clear()
{
    while (m_hiddenSegments)
        popSegment();
    m_top = m_base;
}

// The owner is looked for three words below the tag, so this suits groups of four words: owner,
// size, start, tag. Payload words end in 1 or 3 mod 4 and tags in 2, so payload cannot pass for a
// tag.
void MarkStack::neutraliseGroupAbove(uintptr_t* position, RangeTag tag, uintptr_t owner, uintptr_t sentinel)
{
    // Walk from the top down to 'position'; the last match seen is the one nearest above it.
    uintptr_t* found = nullptr;
    Segment* s = m_segment;
    uintptr_t* end = m_top;
    while (s) {
        bool holdsPosition = position >= s->words && position < s->words + kWordsPerSegment;
        uintptr_t* from = holdsPosition ? position + 1 : s->words;
        for (uintptr_t* w = end; w-- > from;) {
            if (*w == uintptr_t(tag) && w - 3 >= s->words && w[-3] == owner)
                found = w;
        }
        if (holdsPosition)
            break;
        end = s->savedTop;
        s = s->below;
    }
    if (found) {
        for (int i = 0; i < 4; ++i)
            found[-i] = sentinel;
    }
}

void MarkStack::neutraliseGroups(RangeTag tag, uintptr_t owner, uintptr_t sentinel)
{
    uintptr_t* end = m_top;
    // savedTop is read before s moves down, as it is the end of the segment below.
    for (Segment* s = m_segment; s; end = s->savedTop, s = s->below) {
        for (uintptr_t* w = end; w-- > s->words;) {
            if (*w == uintptr_t(tag) && w - 3 >= s->words && w[-3] == owner) {
                for (int i = 0; i < 4; ++i)
                    w[-i] = sentinel;
            }
        }
    }
}

} // namespace KKgc
