#pragma once
// What the heap and the enter frames know of a collector: its ownership by
// one thread at a time (entries nest on the owning thread), the pending work
// done at the first entry and the last exit, the reset after an
// out-of-memory abort, and the figures the heap's statistics print. The
// collector derives from it and fills the hooks.

#include "base/SpinLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace KKgc {

class AllocationSampler;
class GCAutoEnter;

class GCBase {
public:
    GCBase() = default;
    GCBase(const GCBase&) = delete;
    GCBase& operator=(const GCBase&) = delete;
    virtual ~GCBase() = default;

    // Takes the collector for the calling thread (which must have an enter
    // frame). Another thread's ownership makes it spin, or with 'tryOnly'
    // return false. The first entry links 'enterObject' into the frame's
    // unwind list and, with 'doWork', does the pending work.
    bool threadEnter(GCAutoEnter* enterObject, bool doWork, bool tryOnly);
    // Undoes one entry; the last one does the pending work (with 'doWork')
    // and releases the collector. 'previous' becomes the frame's collector.
    void threadLeave(bool doWork, GCBase* previous);

    bool isOwnedByCurrentThread() const;
    uint32_t enterCount() const { return m_enterCount; }

    // A requested collection runs at the next entry or exit with work.
    void requestCollection() { m_collectionRequested.store(true, std::memory_order_relaxed); }
    bool collectionRequested() const { return m_collectionRequested.load(std::memory_order_relaxed); }
    void clearCollectionRequest() { m_collectionRequested.store(false, std::memory_order_relaxed); }

    // For a thread that must block while it owns the collector: leaves every
    // nesting level at once without work (the frame keeps the collector as
    // its current one), and later takes the collector back (waiting for it).
    struct BlockedEntry {
        uint32_t enterCount;
        GCAutoEnter* enterObject;
    };
    BlockedEntry leaveForBlocking();
    void reenterAfterBlocking(const BlockedEntry& entry);

    // After an out-of-memory abort: resets the collector's state, leaves it
    // through the outermost GCAutoEnter (no work) and disarms that object.
    void resetAfterAbort();

    // Threads working for this collector without owning it (GCWorkerEntry).
    // Any thread. waitForWorkers returns once none is registered.
    void addToEnterList() { m_workers.fetch_add(1, std::memory_order_acq_rel); }
    void removeFromEnterList() { m_workers.fetch_sub(1, std::memory_order_acq_rel); }
    uint32_t registeredWorkers() const { return m_workers.load(std::memory_order_acquire); }
    void waitForWorkers() const;

    // The sampler attached to this collector (not owned), or null.
    AllocationSampler* sampler() const { return m_sampler; }
    void setSampler(AllocationSampler* sampler) { m_sampler = sampler; }

    // Figures for GCHeap::dumpMemoryStats.
    virtual void dumpMemoryStats() = 0;
    virtual size_t heldBytes() const = 0;    // pages held, in bytes
    virtual size_t usedBytes() const = 0;    // bytes of live objects

protected:
    // A requested collection (without a stack scan), else a reap of the
    // zero-count table. Not called while the collector is being destroyed.
    virtual void doPendingWork() = 0;
    // Forget the policy phase, end sweep mode and reaps, and, when marking
    // or sweeping, clear roots' pending items, mark stacks and marks.
    virtual void resetCollectorState() = 0;

    void setBeingDestroyed() { m_beingDestroyed = true; }

private:
    base::SpinLock m_ownerLock;
    std::atomic<uintptr_t> m_ownerThread { 0 };
    uint32_t m_enterCount = 0;
    GCAutoEnter* m_currentEnterObject = nullptr;
    std::atomic<bool> m_collectionRequested { false };
    std::atomic<uint32_t> m_workers { 0 };
    bool m_beingDestroyed = false;
    AllocationSampler* m_sampler = nullptr;
};

} // namespace KKgc
