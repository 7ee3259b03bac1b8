#pragma once
// The 4-byte header of one MPEG audio frame (MPEG-1, MPEG-2 and MPEG-2.5,
// layers I to III), read without decoding anything. Free-format frames
// (bit-rate index 0) are not recognised.

#include <cstdint>

namespace media {

struct Mp3FrameInfo {
    // The whole frame, header included.
    int32_t frameBits = 0;
    int32_t samplesPerFrame = 0;
    // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5.
    int32_t version = 0;
    int32_t sampleRateIndex = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    float durationMs = 0;

    int32_t frameBytes() const { return frameBits / 8; }
};

class Mp3FrameHeader {
public:
    // True with 'out' filled when the 4 bytes at 'bytes' are a usable frame
    // header; otherwise false and 'out' all zero.
    static bool parse(const uint8_t* bytes, Mp3FrameInfo& out);
};

} // namespace media
