/*
 * Chains display lists together with a second chain of registered iterators, whose cursors are
 * nulled on each change so that none points at a freed element.
 */
#include "player/display/list/DisplayListManager.h"

namespace coreplayer {

DisplayListManager::~DisplayListManager()
{
    endIterations();
    while (Element* e = m_head) {
        m_head = e->next;
        // Only the element is freed, not the display list it names.
        delete e;
    }
}

void DisplayListManager::endIterations()
{
    // Iterators stay chained, so reset() can restart them from the current head.
    for (DisplayListIterator* it = m_iterators; it; it = it->m_nextIterator)
        it->m_current = nullptr;
}

void DisplayListManager::add(DisplayList* list)
{
    m_head = new Element { list, m_head };
    endIterations();
}

void DisplayListManager::remove(DisplayList* list)
{
    endIterations();
    // Holding the address of the incoming pointer unlinks the head like any other element; a list
    // added twice loses only its newer entry.
    for (Element** link = &m_head; *link; link = &(*link)->next) {
        if ((*link)->list == list) {
            Element* e = *link;
            *link = e->next;
            delete e;
            return;
        }
    }
}

int32_t DisplayListManager::count() const
{
    int32_t n = 0;
    for (Element* e = m_head; e; e = e->next)
        ++n;
    return n;
}

DisplayListIterator::DisplayListIterator(DisplayListManager& manager, bool registered)
    : m_manager(manager)
    , m_current(manager.m_head)
    , m_registered(registered)
{
    if (registered) {
        m_nextIterator = manager.m_iterators;
        manager.m_iterators = this;
    }
}

DisplayListIterator::~DisplayListIterator()
{
    if (!m_registered)
        return;
    // Walks the manager's chain, so the manager must outlive its registered iterators.
    for (DisplayListIterator** link = &m_manager.m_iterators; *link; link = &(*link)->m_nextIterator) {
        if (*link == this) {
            *link = m_nextIterator;
            return;
        }
    }
}

DisplayList* DisplayListIterator::next()
{
    if (!m_current)
        return nullptr;
    DisplayList* list = m_current->list;
    // Stepping on before returning lets an unregistered iterator survive removal of the list just
    // returned.
    m_current = m_current->next;
    return list;
}

void DisplayListIterator::reset() { m_current = m_manager.m_head; }

} // namespace coreplayer
