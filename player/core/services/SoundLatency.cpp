/*
 * Converts sound blocks to milliseconds and derives a lead, counted in blocks, from a ring of tick
 * delays that the caller keeps.
 */
#include "player/core/services/SoundLatency.h"

#include "base/Saturating.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

int32_t soundBlockMs(int32_t samplesPerFrame, int rateCode)
{
    static constexpr int kShift[4] = { 3, 2, 1, 0 };
    // Scales the count to 44.1 kHz, where 441 samples last 10 ms: 576 samples at code 1 become
    // 2304, or 52 ms. The mask keeps the index inside the table.
    int64_t samples = int64_t(samplesPerFrame) << kShift[rateCode & 3];
    return int32_t(std::clamp<int64_t>(10 * samples / 441, INT32_MIN, INT32_MAX));
}

int32_t soundLatencyFrames(SoundLatencyRing& ring, int64_t tickStart, double nextFrameTime,
    double frameInterval, int32_t samplesPerFrame, int rateCode)
{
    int64_t sample = tickStart - int64_t(std::llrint(nextFrameTime));
    ring.samples[ring.index] = int32_t(std::clamp<int64_t>(sample, INT32_MIN, INT32_MAX));
    ring.index = (ring.index + 1) % SoundLatencyRing::kSamples;
    int64_t sum = 0;
    int32_t largest = 0;
    for (int32_t s : ring.samples) {
        sum += s;
        largest = std::max(largest, s);
    }
    int64_t spread = sum - largest;
    if (spread >= 44 && spread <= 3999) {
        int32_t blockMs = soundBlockMs(samplesPerFrame, rateCode);
        if (blockMs <= 0)
            return 0;
        // A spread of 80 with an interval of 40 ms gives 40 + 20 + 20 = 80 ms; at 26 ms a block
        // the answer is 3, rounded down.
        int64_t lead = int64_t(base::saturatingToInt32(frameInterval)) + spread / 4
            + int64_t(std::llrint(frameInterval * 0.5));
        return int32_t(lead / blockMs);
    }
    if (largest >= 1)
        std::fill(ring.samples, ring.samples + SoundLatencyRing::kSamples, 0);
    return 0;
}

} // namespace coreplayer
