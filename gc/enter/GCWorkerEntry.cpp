#include "gc/enter/GCWorkerEntry.h"

#include "gc/enter/GCBase.h"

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
