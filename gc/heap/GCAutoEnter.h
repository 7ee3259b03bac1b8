#pragma once
// Scoped entry into a collector: entered unless it already is the thread's
// current collector, left on destruction. An out-of-memory abort resets the
// collector and disarms the object, so its destructor then does nothing.

#include "gc/heap/AbortUnwindObject.h"

namespace KKgc {

class GCBase;

class GCAutoEnter final : public AbortUnwindObject {
public:
    explicit GCAutoEnter(GCBase* gc, bool tryOnly = false);
    // May run the collector's pending work, which can abort; skipped while
    // an exception unwinds the stack.
    ~GCAutoEnter() noexcept(false) override;

    // Whether this object entered a collector.
    bool entered() const { return m_gc != nullptr; }
    GCBase* gc() const { return m_gc; }
    GCBase* previousGC() const { return m_previousGC; }

    void unwind() override;

private:
    friend class GCBase;
    void disarm() { m_gc = m_previousGC = nullptr; }

    GCBase* m_gc = nullptr;
    GCBase* m_previousGC = nullptr;
};

} // namespace KKgc
