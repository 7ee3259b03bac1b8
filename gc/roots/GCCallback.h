#pragma once
// Hooks a collector calls around its sweep and its zero-count reaps. The
// base implementations do nothing. Registered and removed on the owning
// thread.

#include "base/IntrusiveList.h"

namespace KKgc {

class GC;

class GCCallback {
public:
    explicit GCCallback(GC* gc);
    virtual ~GCCallback();
    GCCallback(const GCCallback&) = delete;
    GCCallback& operator=(const GCCallback&) = delete;

    // Before finalization; what a hook marks (or reads through a weak
    // reference) survives the cycle.
    virtual void presweep() { }
    virtual void postsweep() { }
    virtual void prereap() { }
    virtual void postreap() { }
    virtual void prereap(void* object) { }

    GC* gc() const { return m_gc; }

private:
    friend class GC;
    GC* m_gc;
    GCCallback* m_next = nullptr;
    GCCallback* m_prev = nullptr;

    // The collector's callback list.
    using List = base::IntrusiveList<GCCallback, &GCCallback::m_next, &GCCallback::m_prev>;
};

} // namespace KKgc
