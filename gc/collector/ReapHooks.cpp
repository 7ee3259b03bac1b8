// The collector's side of a reap: its callbacks' reap hooks and its root ranges.

#include "gc/collector/GC.h"
#include "gc/roots/GCCallback.h"
#include "gc/roots/GCRoot.h"

namespace KKgc {

void GC::callReapHooks(void* object)
{
    for (GCCallback* callback : m_callbacks)
        callback->prereap(object);
}

void GC::callReapHooks(bool post)
{
    for (GCCallback* callback : m_callbacks) {
        if (post)
            callback->postreap();
        else
            callback->prereap();
    }
}

void GC::forEachRootRange(void (*visit)(const void*, size_t, void*), void* argument)
{
    base::SpinLockHolder hold(m_rootLock);
    for (GCRoot::List* list : { &m_roots, &m_trackedRoots })
        for (GCRoot* root : *list)
            if (root->m_start)
                visit(root->m_start, root->size(), argument);
}

} // namespace KKgc
