#pragma once
// The intervals between successive worker polls, in microseconds of an
// injectable clock: a count, the smallest and largest interval, a histogram
// of one bucket per microsecond up to 4,998 with the last bucket for 4,999
// and above, and a ring of the last 10,000 poll stamps. The first poll's
// interval counts from 0, so on a running clock it lands in the last
// bucket. Not thread-safe: the sampler records under its lock.

#include "base/Clock.h"

#include <array>
#include <cstdint>

namespace qorex {

class PollIntervalRecorder {
public:
    static constexpr uint32_t kBuckets = 5000;
    static constexpr uint32_t kRingSize = 10000;

    explicit PollIntervalRecorder(const base::Clock& clock) : m_clock(clock) { }

    void record();

    uint64_t count() const { return m_count; }
    uint64_t minInterval() const { return m_minInterval; }   // UINT64_MAX before the first poll
    uint64_t maxInterval() const { return m_maxInterval; }
    uint64_t bucket(uint32_t index) const { return m_histogram[index]; }
    uint64_t stamp(uint32_t index) const { return m_ring[index]; }
    // The ring slot the next stamp goes to, before it wraps: 1 .. kRingSize once polls were recorded.
    int32_t ringIndex() const { return m_ringIndex; }

private:
    const base::Clock& m_clock;
    uint64_t m_count = 0;
    uint64_t m_minInterval = UINT64_MAX;
    uint64_t m_maxInterval = 0;
    uint64_t m_previous = 0;
    std::array<uint64_t, kBuckets> m_histogram {};
    std::array<uint64_t, kRingSize> m_ring {};
    int32_t m_ringIndex = 0;
};

} // namespace qorex
