#pragma once
// Output-latency correction of a stream sound that drives the frame clock:
// a ring of the last five differences between a tick's start and the
// scheduled frame time.

#include <cstdint>

namespace coreplayer {

struct SoundLatencyRing {
    static constexpr int kSamples = 5;
    int32_t samples[kSamples] = {};
    int index = 0;
};

// The length in ms of one sound block: samplesPerFrame at the stream's rate
// code (0..3: 5.5, 11, 22 and 44 kHz).
int32_t soundBlockMs(int32_t samplesPerFrame, int rateCode);

// Records tickStart - nextFrameTime and answers the frames to add to the
// sound's lead. A block length of 0 or less (movie data can make it so)
// gives no correction.
int32_t soundLatencyFrames(SoundLatencyRing& ring, int64_t tickStart, double nextFrameTime,
    double frameInterval, int32_t samplesPerFrame, int rateCode);

} // namespace coreplayer
