/*
 * Keeps an intrusive doubly linked list of resource holders. Each link stores its neighbours and
 * its owner, so unlinking needs no search, and either side may be destroyed first. A link belongs
 * to at most one owner at a time.
 */
#include "player/display/context/SurfaceLink.h"

namespace coreplayer {

SurfaceLink::SurfaceLink(SurfaceLinkOwner* owner)
{
    if (owner)
        owner->add(this);
}

SurfaceLink::~SurfaceLink()
{
    if (m_owner)
        m_owner->remove(this);
}

SurfaceLinkOwner::~SurfaceLinkOwner()
{
    // Ends because remove moves m_first on each time; a listed link's m_owner is this owner.
    while (m_first)
        remove(m_first);
}

void SurfaceLinkOwner::add(SurfaceLink* link)
{
    if (link->m_owner == this)
        return;
    // Must come before the neighbour pointers are overwritten, or the old list would still lead to
    // this link.
    if (link->m_owner)
        link->m_owner->remove(link);
    link->m_next = m_first;
    link->m_previous = nullptr;
    if (m_first)
        m_first->m_previous = link;
    else
        m_last = link;
    m_first = link;
    link->m_owner = this;
}

void SurfaceLinkOwner::remove(SurfaceLink* link)
{
    if (link->m_owner != this)
        return;
    if (link->m_previous)
        link->m_previous->m_next = link->m_next;
    else
        m_first = link->m_next;
    if (link->m_next)
        link->m_next->m_previous = link->m_previous;
    else
        m_last = link->m_previous;
    link->m_next = link->m_previous = nullptr;
    // A null owner turns a later remove, or the link's own destructor, into a no-op.
    link->m_owner = nullptr;
}

void SurfaceLinkOwner::releaseAll()
{
    for (SurfaceLink* link = m_first; link;) {
        SurfaceLink* following = link->m_next;
        link->releaseGpuResources();
        link = following;
    }
}

bool SurfaceLinkOwner::allValid()
{
    // The step reads the link after its test, so unlike in releaseAll, restoreOrTest must not
    // unlink or delete its own link.
    for (SurfaceLink* link = m_first; link; link = link->m_next) {
        if (!link->restoreOrTest())
            return false;
    }
    return true;
}

bool SurfaceLinkOwner::restoreAll()
{
    for (SurfaceLink* link = m_last; link; link = link->m_previous) {
        if (!link->restoreOrTest())
            return false;
    }
    return true;
}

size_t SurfaceLinkOwner::totalMemory() const
{
    size_t total = 0;
    for (SurfaceLink* link = m_first; link; link = link->m_next)
        total += link->memoryUsed();
    return total;
}

} // namespace coreplayer
