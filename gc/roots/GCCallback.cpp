/*
 * Registers each callback with its collector for exactly its own lifetime; a null collector skips
 * both steps.
 */
#include "gc/roots/GCCallback.h"

#include "gc/collector/GC.h"

namespace KKgc {

GCCallback::GCCallback(GC* gc)
    : m_gc(gc)
{
    if (m_gc)
        m_gc->addCallback(this);
}

GCCallback::~GCCallback()
{
    if (m_gc)
        m_gc->removeCallback(this);
}

} // namespace KKgc
