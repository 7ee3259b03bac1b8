#pragma once
// The collector's phases as pseudo-frames of the sampled call stack. A
// sampler that shows them also implements CollectorPhaseObserver; the
// collector brackets each mark increment, sweep and reap with a
// SamplerPhaseFrame, so that samples taken at the check points inside see
// the phase as the innermost frame.

#include "gc/sampling/AllocationSampler.h"

#include <cstdint>

namespace KKgc {

enum class CollectorPhase : uint8_t { Mark, Sweep, Reap };

class CollectorPhaseObserver {
public:
    virtual ~CollectorPhaseObserver() = default;
    // Properly nested: every enter is followed by its leave, also when an
    // abort unwinds through the collector.
    virtual void enterCollectorPhase(CollectorPhase phase) = 0;
    virtual void leaveCollectorPhase() = 0;
};

// One phase for the sampler attached when it began (none, or one that does
// not observe phases: nothing).
class SamplerPhaseFrame {
public:
    SamplerPhaseFrame(AllocationSampler* sampler, CollectorPhase phase)
    {
        if (sampler) [[unlikely]] {
            m_observer = dynamic_cast<CollectorPhaseObserver*>(sampler);
            if (m_observer)
                m_observer->enterCollectorPhase(phase);
        }
    }
    ~SamplerPhaseFrame()
    {
        if (m_observer)
            m_observer->leaveCollectorPhase();
    }
    SamplerPhaseFrame(const SamplerPhaseFrame&) = delete;
    SamplerPhaseFrame& operator=(const SamplerPhaseFrame&) = delete;

private:
    CollectorPhaseObserver* m_observer = nullptr;
};

} // namespace KKgc
