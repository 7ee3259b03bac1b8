#pragma once
// Shortens decoded 16-bit PCM in place by a small fraction when a stream
// player holds more audio than it wants: 'interval' n (16 to 128 in use,
// smaller for a larger excess) takes about one frame in n away. The
// format word describes the samples: bit 0 stereo, bits 2-3 the rate code
// (5512, 11025, 22050, 44100 Hz), bits 4-15 the sound format code.

#include <cstdint>

namespace media {

class SampleAdjuster {
public:
    virtual ~SampleAdjuster() = default;
    // Frames now in 'samples'; 'capacityBytes' is the room of 'samples'.
    virtual int32_t adjust(int16_t* samples, int32_t frames, int32_t interval, int32_t capacityBytes, uint32_t formatWord) = 0;
    // Samples the adjuster still holds back; with a destination, copies
    // (and gives up) at most 'maxSamples' of them.
    virtual int32_t takeRemainder(int16_t* destination, int32_t maxSamples) = 0;
};

namespace adjuster_format {

constexpr bool isStereo(uint32_t word) { return (word & 1) != 0; }
constexpr int32_t rateFromCode(uint32_t word) { return 44100 >> (3 - int32_t((word >> 2) & 3)); }
constexpr uint32_t formatCode(uint32_t word) { return word >> 4 & 0xFFF; }

} // namespace adjuster_format

} // namespace media
