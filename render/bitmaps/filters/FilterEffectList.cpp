/*
 * Keeps a doubly linked chain of effects whose raw pointers are owned here, from release() in
 * append to delete in clear.
 */
#include "render/bitmaps/filters/FilterEffectList.h"

#include "render/bitmaps/filters/FilterEffect.h"

namespace render {

void FilterEffectList::append(std::unique_ptr<FilterEffect> effect)
{
    ++m_revision;
    FilterEffect* e = effect.release();
    e->m_previous = m_tail;
    e->m_next = nullptr;
    if (m_tail)
        m_tail->m_next = e;
    else
        m_head = e;
    m_tail = e;
    ++m_count;
}

void FilterEffectList::clear()
{
    ++m_revision;
    FilterEffect* e = m_head;
    // The list is already empty while the effects are being deleted.
    m_head = m_tail = nullptr;
    m_count = 0;
    while (e) {
        // Read before the delete, since the link lives inside the effect.
        FilterEffect* next = e->m_next;
        delete e;
        e = next;
    }
}

void FilterEffectList::assign(const FilterEffectList& other)
{
    // Without this, clear would delete the very effects about to be cloned.
    if (&other == this)
        return;
    clear();
    for (FilterEffect* e = other.m_head; e; e = e->m_next)
        append(e->clone());
}

bool FilterEffectList::equals(const FilterEffectList& other) const
{
    if (&other == this)
        return true;
    if (m_count != other.m_count)
        return false;
    // Counts match here, so both chains end together.
    for (FilterEffect *a = m_head, *b = other.m_head; a && b; a = a->m_next, b = b->m_next)
        if (a->filterId() != b->filterId() || !a->equals(*b))
            return false;
    return true;
}

} // namespace render
