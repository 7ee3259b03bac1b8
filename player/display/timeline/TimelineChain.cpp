/*
 * Links timelines in a singly linked list and keeps a second list of the cursors walking it, so
 * that freeing a node can correct them. A cursor stands on the node it will return next, and
 * pushes go in at the head, behind cursors already under way.
 */
#include "player/display/timeline/TimelineChain.h"

namespace coreplayer {

TimelineChain::~TimelineChain()
{
    while (m_head)
        freeNode(m_head);
    // freeNode has already walked each cursor to null; clearing the chain keeps a cursor that
    // lives longer from unregistering in freed memory.
    for (TimelineChainCursor* c = m_cursors; c; c = c->m_nextCursor)
        c->m_chain = nullptr;
}

void TimelineChain::push(ListedTimeline* timeline) { m_head = new Node { timeline, m_head }; }

bool TimelineChain::contains(const ListedTimeline* timeline) const
{
    for (Node* n = m_head; n; n = n->next) {
        if (n->timeline == timeline)
            return true;
    }
    return false;
}

bool TimelineChain::remove(ListedTimeline* timeline)
{
    for (Node** link = &m_head; *link; link = &(*link)->next) {
        if ((*link)->timeline == timeline) {
            freeNode(*link);
            return true;
        }
    }
    return false;
}

void TimelineChain::freeNode(Node* node)
{
    // Must come before the delete, while the successor can be read: in C, B, A, a cursor that
    // returned C stands on B, and freeing B moves it to A.
    for (TimelineChainCursor* c = m_cursors; c; c = c->m_nextCursor) {
        if (c->m_current == node)
            c->m_current = node->next;
    }
    for (Node** link = &m_head; *link; link = &(*link)->next) {
        if (*link == node) {
            *link = node->next;
            break;
        }
    }
    delete node;
}

TimelineChainCursor::TimelineChainCursor(TimelineChain& chain)
    : m_chain(&chain)
    , m_current(chain.m_head)
    , m_nextCursor(chain.m_cursors)
{
    chain.m_cursors = this;
}

ListedTimeline* TimelineChainCursor::next()
{
    if (!m_current)
        return nullptr;
    ListedTimeline* t = m_current->timeline;
    // Advancing before returning lets the caller remove the timeline it just got.
    m_current = m_current->next;
    return t;
}

void TimelineChainCursor::unregister()
{
    if (!m_chain)
        return;
    for (TimelineChainCursor** link = &m_chain->m_cursors; *link; link = &(*link)->m_nextCursor) {
        if (*link == this) {
            *link = m_nextCursor;
            break;
        }
    }
    m_chain = nullptr;
    m_current = nullptr;
}

} // namespace coreplayer
