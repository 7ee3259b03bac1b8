#pragma once
// The byte rate of the last second or so of a stream of samples: each add
// keeps the time since the previous add and a byte count, and the window
// holds the newest samples up to about a frame rate's worth of non-empty
// ones.

#include "base/Clock.h"

#include <cstdint>
#include <deque>

namespace media::stream {

class ByteRateWindow {
public:
    explicit ByteRateWindow(const base::Clock& clock) : m_clock(clock) {}

    void clear();
    // A sample of 'bytes' (0: a dropped frame) now.
    void add(uint32_t bytes, float framesPerSecond);
    // Over the kept samples: non-empty samples a second and bytes a second
    // (total x 1000 / total milliseconds); 0 for both while no time has
    // passed.
    void rates(double& framesPerSecond, double& bytesPerSecond) const;
    double bytesPerSecond() const;

private:
    struct Sample {
        uint64_t elapsedMillis;
        uint32_t bytes;
    };

    const base::Clock& m_clock;
    std::deque<Sample> m_samples;
    uint64_t m_lastAddAt = 0;
    bool m_started = false;
    uint32_t m_nonEmpty = 0;
};

}
