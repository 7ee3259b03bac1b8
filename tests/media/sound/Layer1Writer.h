#pragma once
// A small MPEG audio layer I encoder for tests (no layer I encoder ships
// with the system): it takes subband samples rather than PCM, since what
// it exists for is valid layer I streams of every allocation, scale factor
// and channel mode, whose decoding outside decoders then confirm. Each
// subband carries a tone of its own; scale factors follow the peak of each
// frame and the allocation is the one the mode's budget allows.

#include <cstdint>
#include <vector>

namespace media::test {

struct Layer1Stream {
    // 0 MPEG-1, 1 MPEG-2 (the lower rates).
    int32_t version = 0;
    // The header's sample-rate index (0-2) and bit-rate index (1-14).
    int32_t sampleRateIndex = 1;
    int32_t bitrateIndex = 14;
    // The header's channel mode: 0 stereo, 1 joint (intensity), 2 dual
    // channel, 3 single channel; 'modeExtension' sets the joint bound.
    int32_t mode = 0;
    int32_t modeExtension = 1;
    bool crc = false;
    int32_t frames = 60;
};

std::vector<uint8_t> writeLayer1(const Layer1Stream& stream);

} // namespace media::test
