#pragma once
// A native object shared between workers outside the collected heap, kept
// alive by an atomic reference count (held through KKgc::FixedHeapRef). The
// last decRef destroys it through destroy(), on whichever thread that is.

#include <atomic>
#include <cstdint>

namespace qorex {

class FixedHeapRCObject {
public:
    FixedHeapRCObject(const FixedHeapRCObject&) = delete;
    FixedHeapRCObject& operator=(const FixedHeapRCObject&) = delete;

    virtual void destroy() { delete this; }

    void incRef() { m_count.fetch_add(1, std::memory_order_acq_rel); }
    void decRef()
    {
        if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy();
    }
    int32_t refCount() const { return m_count.load(std::memory_order_acquire); }

protected:
    FixedHeapRCObject() = default;
    virtual ~FixedHeapRCObject() = default;

private:
    std::atomic<int32_t> m_count { 0 };
};

} // namespace qorex
