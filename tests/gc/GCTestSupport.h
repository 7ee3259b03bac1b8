#pragma once
// A heap for one test: built from a configuration, destroyed at the end of
// the scope unless an abort already took it down.

#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"

namespace KKgc::test {

inline GCHeapConfig smallHeapConfig(uint32_t initialPages = 0)
{
    GCHeapConfig config;
    config.initialPages = initialPages;
    config.hardLimitPages = GCHeapConfig::kNoHardLimit;   // independent of the environment
    config.softLimitPages = 0;
    return config;
}

class ScopedHeap {
public:
    // A heap that exists already (an enclosing fixture's) is used as it is
    // and left to its maker: destroying it here would unmap the pages of
    // the collectors still living on it.
    explicit ScopedHeap(const GCHeapConfig& config = smallHeapConfig())
        : m_made(!GCHeap::instance())
    {
        GCHeap::init(config);
        m_heap = GCHeap::instance();
    }
    ~ScopedHeap()
    {
        if (m_made)
            GCHeap::destroy();
    }
    ScopedHeap(const ScopedHeap&) = delete;
    ScopedHeap& operator=(const ScopedHeap&) = delete;

    GCHeap* operator->() const { return m_heap; }
    GCHeap& operator*() const { return *m_heap; }
    GCHeap* get() const { return m_heap; }

private:
    bool m_made;
    GCHeap* m_heap;
};

// Counts the listener calls the heap makes.
class RecordingListener final : public MemoryStatusListener {
public:
    void memoryStatusChange(MemoryStatus oldStatus, MemoryStatus newStatus) override
    {
        if (oldStatus == MemoryStatus::FreeMemoryRequest)
            ++freeRequests;
        else
            changes[changeCount++ % 8] = { oldStatus, newStatus };
    }
    struct Change {
        MemoryStatus from, to;
    };
    int freeRequests = 0;
    int changeCount = 0;
    Change changes[8] {};
};

} // namespace KKgc::test
