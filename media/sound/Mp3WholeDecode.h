#pragma once
// Decodes a whole MPEG audio stream held in memory, fed to an Mp3Decoder in
// pieces of a chosen size and closed with the end-of-stream guard: what the
// probe tool, the benchmark and the fuzz target drive the decoder with.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

struct Mp3WholeDecode {
    // Interleaved, as decode() hands them out.
    std::vector<int16_t> pcm;
    // The synthesis output of every frame before conversion, 1.0 full scale;
    // filled only when asked for.
    std::vector<float> fixed;
    // Of the first frame.
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t frames = 0;
    // How often decode() reported each status other than Decoded.
    int32_t lostSync = 0;
    int32_t errors = 0;
    int32_t noSamples = 0;
};

// 'pieceBytes' 0 feeds the whole input at once.
Mp3WholeDecode decodeWholeMp3(const uint8_t* bytes, size_t length, size_t pieceBytes = 0, bool keepFixed = false);

} // namespace media
