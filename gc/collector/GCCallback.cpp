/*
 * Keeps a callback registered with its collector, if given one, while it lives.
 */
#include "gc/roots/GCCallback.h"

#include "gc/collector/GCInternal.h"

namespace KKgc {

GCCallback::GCCallback(GC* gc)
    : m_gc(gc)
{
    if (m_gc)
        GCInternal::addCallback(m_gc, this);
}

GCCallback::~GCCallback()
{
    // Otherwise sweep() would call hooks on a destroyed object.
    if (m_gc)
        GCInternal::removeCallback(m_gc, this);
}

} // namespace KKgc
