#pragma once
// G.711 (codes 7 A-law and 8 mu-law): one byte a sample, taken a block at a
// time (each start() brings the next block) into a 1280-byte ring and
// expanded, then passed through the loss concealment, which delays the
// output by 30 samples and hides the blocks that did not come.

#include "media/sound/decoders/SoundDecoder.h"
#include "media/sound/g711/G711Concealment.h"

namespace media {

class G711SoundDecoder final : public SoundDecoder {
public:
    static constexpr int32_t kRingBytes = 1280;

    int32_t decode(int16_t* out, int32_t frames, int32_t flag) override;
    int32_t decodeOrConceal(int16_t* out, int32_t frames) override;
    // The law comes from the definition's codec: one decoder serves both.
    void reset(const SoundDef* def, int32_t flag) override;

private:
    void takeBlock();

    bool m_alaw = true;
    uint8_t m_ring[kRingBytes] = {};
    int32_t m_read = 0;
    // -1: the ring is empty.
    int32_t m_write = -1;
    bool m_blockTaken = false;
    G711Concealment m_concealment;
};

} // namespace media
