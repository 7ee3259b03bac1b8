#pragma once
// The registration of a thread that works for a collector it does not own (a
// background image decode). For its lifetime the thread has a heap enter
// frame of its own, so an out-of-memory abort inside the work returns to the
// worker instead of ending the process, and the collector counts it: a
// collector is not destroyed while a worker is registered with it. The
// worker never enters the collector, so it must not allocate collected
// objects; system-heap allocation (VMPI_alloc) is what the frame covers.
// Made on a thread that already has a live frame, the frame is inert and the
// outer one catches the abort.

#include "gc/heap/HeapEnterFrame.h"

namespace KKgc {

class GCBase;

class GCWorkerEntry {
public:
    explicit GCWorkerEntry(GCBase* gc);   // 'gc' may be null: a frame only
    ~GCWorkerEntry();
    GCWorkerEntry(const GCWorkerEntry&) = delete;
    GCWorkerEntry& operator=(const GCWorkerEntry&) = delete;

    // Runs 'work'; false when an out-of-memory abort ended it.
    template<typename Work>
    bool run(Work&& work) { return m_frame.run(std::forward<Work>(work)); }

    // False when the heap refused entry (no heap, or it is aborting): the
    // caller must not do the work.
    bool admitted() const { return !m_frame.isRefused(); }

private:
    HeapEnterFrame m_frame;
    GCBase* m_gc;
};

} // namespace KKgc
