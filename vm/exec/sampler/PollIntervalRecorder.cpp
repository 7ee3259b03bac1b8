/*
 * Takes one clock reading per poll and derives the interval, ring stamp, extremes and histogram
 * bucket from it.
 */
#include "vm/exec/sampler/PollIntervalRecorder.h"

#include <algorithm>

namespace qorex {

void PollIntervalRecorder::record()
{
    ++m_count;
    const uint64_t now = m_clock.nowMicros();
    const uint64_t interval = now - m_previous;
    m_previous = now;
    // Wrapping waits until the next write, so the index reads kRingSize once slot 9,999 is filled.
    if (m_ringIndex == int32_t(kRingSize))
        m_ringIndex = 0;
    m_ring[size_t(m_ringIndex++)] = now;
    m_minInterval = std::min(m_minInterval, interval);
    m_maxInterval = std::max(m_maxInterval, interval);
    ++m_histogram[std::min<uint64_t>(interval, kBuckets - 1)];
}

} // namespace qorex
