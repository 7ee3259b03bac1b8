/*
 * Passes allocation and deallocation events to the sampler attached to the collector of the
 * current HeapEnterFrame. Without a frame, collector or sampler, events are dropped silently.
 */
#include "gc/heap/Sampler.h"

#include "gc/heap/GCBase.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/sampling/AllocationSampler.h"

namespace KKgc::Sampler {

std::atomic<bool> g_heapSamplingEnabled { false };

namespace {

GCBase* currentCollector()
{
    HeapEnterFrame* frame = HeapEnterFrame::current();
    return frame ? frame->currentGC() : nullptr;
}

} // namespace

// An attached sampler is not replaced: another one is ignored until a null call detaches the
// first.
void setThreadSampler(AllocationSampler* sampler)
{
    GCBase* gc = currentCollector();
    if (!gc)
        return;
    if (!sampler)
        gc->setSampler(nullptr);
    else if (!gc->sampler())
        gc->setSampler(sampler);
}

AllocationSampler* current()
{
    GCBase* gc = currentCollector();
    return gc ? gc->sampler() : nullptr;
}

// Relaxed order publishes nothing but the flag itself, so other threads may notice the change
// slightly late.
void setHeapSamplingEnabled(bool enabled) { g_heapSamplingEnabled.store(enabled, std::memory_order_relaxed); }

void recordAllocation(const void* address, size_t size)
{
    if (!heapSamplingEnabled())
        return;
    if (AllocationSampler* sampler = current())
        sampler->recordNew(address, size);
}

void recordDeallocation(const void* address, size_t size)
{
    if (!heapSamplingEnabled())
        return;
    if (AllocationSampler* sampler = current())
        sampler->recordDelete(address, size);
}

} // namespace KKgc::Sampler
