/*
 * Keeps a worker listed with its collector until after its heap frame has left.
 */
#include "gc/heap/GCWorkerEntry.h"

#include "gc/heap/GCBase.h"

namespace KKgc {

GCWorkerEntry::GCWorkerEntry(GCBase* gc)
    : m_gc(gc)
{
    if (m_gc)
        m_gc->addToEnterList();
}

GCWorkerEntry::~GCWorkerEntry()
{
    m_frame.leave();
    if (m_gc)
        m_gc->removeFromEnterList();
}

} // namespace KKgc
