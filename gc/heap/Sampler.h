#pragma once
// The sampler of the calling thread: the one attached to the collector the
// thread has entered (its heap-enter frame). Allocators outside the
// collector (FixedMalloc) report through here while heap sampling is on.

#include <atomic>
#include <cstddef>

namespace KKgc {

class AllocationSampler;

namespace Sampler {

// Attaches 'sampler' to the calling thread's current collector when none is
// attached there; null detaches. Nothing when the thread has entered none.
void setThreadSampler(AllocationSampler* sampler);
// The sampler of the calling thread's current collector, or null.
AllocationSampler* current();

// Process-wide: set by the first sampler made, so that allocators report.
extern std::atomic<bool> g_heapSamplingEnabled;
inline bool heapSamplingEnabled() { return g_heapSamplingEnabled.load(std::memory_order_relaxed); }
void setHeapSamplingEnabled(bool enabled);

// Reports to current(); nothing while heap sampling is off or none is attached.
void recordAllocation(const void* address, size_t size);
void recordDeallocation(const void* address, size_t size);

} // namespace Sampler

} // namespace KKgc
