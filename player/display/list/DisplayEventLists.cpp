/*
 * Keeps render registrations as three parallel lists: a dispatcher, its context and its use count
 * share one index, which findRender looks up and which adding and removing must keep in step.
 */
#include "player/display/list/DisplayEventLists.h"

namespace coreplayer {

DisplayEventLists::DisplayEventLists(KKgc::GC* gc)
    : m_broadcasts {BroadcastList(gc), BroadcastList(gc), BroadcastList(gc), BroadcastList(gc)},
      m_root(gc, &m_held, sizeof(m_held)), m_held(gc)
{
}

// Both parts must match, so one dispatcher can have several records, one for each context. The
// search is linear.
int32_t DisplayEventLists::findRender(const void* dispatcher, const void* context) const
{
    for (uint32_t i = 0; i < m_held.dispatchers.length(); ++i)
        if (m_held.dispatchers.get(i) == dispatcher && m_held.contexts.get(i) == context)
            return int32_t(i);
    return -1;
}

void DisplayEventLists::registerRender(const void* dispatcher, const void* context, bool counted)
{
    int32_t i = findRender(dispatcher, context);
    if (i >= 0) {
        if (counted)
            ++m_renderUses[size_t(i)];
        return;
    }
    m_held.dispatchers.add(const_cast<void*>(dispatcher));
    m_held.contexts.add(const_cast<void*>(context));
    m_renderUses.push_back(1);
}

void DisplayEventLists::releaseRender(const void* dispatcher, const void* context, bool counted)
{
    int32_t i = findRender(dispatcher, context);
    if (i < 0)
        return;
    // Only a counted release counts down: from 2 to 1 the record stays, from 1 to 0 it goes. An
    // uncounted release skips the test and drops the record even at 2.
    if (counted && --m_renderUses[size_t(i)] > 0)
        return;
    m_held.dispatchers.removeAt(uint32_t(i));
    m_held.contexts.removeAt(uint32_t(i));
    m_renderUses.erase(m_renderUses.begin() + i);
}

void DisplayEventLists::noteInvalidation(const void* context)
{
    if (m_held.invalidating.indexOf(context) < 0)
        m_held.invalidating.add(const_cast<void*>(context));
}

int32_t DisplayEventLists::renderUses(const void* dispatcher, const void* context) const
{
    int32_t i = findRender(dispatcher, context);
    return i < 0 ? 0 : m_renderUses[size_t(i)];
}

} // namespace coreplayer
