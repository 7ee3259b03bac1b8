#pragma once
// ADPCM (code 1): IMA-style codes of 2 to 5 bits, read most significant bit
// first. The stream opens with 2 bits of code size; every 4096 frames begin
// a packet whose header gives, per channel, the first sample (16 bits) and
// the step index (6 bits); every other frame holds one code per channel.
// Only formats declared 16-bit produce output. Reading stops at the end of
// the data: a header or code cut by it counts as exhausted data.

#include "media/sound/decoders/SoundDecoder.h"

#include <vector>

namespace media {

class AdpcmSoundDecoder final : public SoundDecoder {
public:
    static constexpr int32_t kPacketFrames = 4096;

    int32_t decode(int16_t* out, int32_t frames, int32_t flag) override;
    void reset(const SoundDef* def, int32_t flag) override;

private:
    bool fill(int32_t bits);
    uint32_t take(int32_t bits);
    bool skipBits(int64_t bits);
    // Decodes up to 'frames' frames into 'out'; answers the frames decoded.
    int32_t decodeFrames(int16_t* out, int32_t frames);
    int32_t skipFrames(int32_t frames);

    const uint8_t* m_read = nullptr;
    const uint8_t* m_end = nullptr;
    uint32_t m_bitBuffer = 0;
    int32_t m_bitCount = 0;
    bool m_stereo = false;
    bool m_is16Bit = false;
    int32_t m_codeSize = 0;
    int64_t m_frameCount = 0;
    int32_t m_predictor[2] = {};
    int32_t m_index[2] = {};
    std::vector<int16_t> m_scratch;
};

} // namespace media
