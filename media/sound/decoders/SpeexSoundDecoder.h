#pragma once
// Speex (code 11): wideband (16 kHz) frames of 320 samples from libspeex,
// with perceptual enhancement on. Each start() brings the next block, whose
// bytes are appended to the bit buffer once; decoding stops when fewer than
// 20 bits remain.

#include "media/sound/decoders/SoundDecoder.h"

#include <speex/speex_bits.h>

namespace media {

class SpeexSoundDecoder final : public SoundDecoder {
public:
    static constexpr int32_t kFrameSamples = 320;
    static constexpr int32_t kMinFrameBits = 20;
    static constexpr int32_t kMaxHeldBits = 10000;

    SpeexSoundDecoder();
    ~SpeexSoundDecoder() override;

    int32_t decode(int16_t* out, int32_t frames, int32_t flag) override;
    int32_t decodeOrConceal(int16_t* out, int32_t frames) override;
    int32_t activity() const override;
    void reset(const SoundDef* def, int32_t flag) override { m_blockTaken = false; }

private:
    void* m_state = nullptr;
    SpeexBits m_bits {};
    int16_t m_samples[kFrameSamples] = {};
    // kFrameSamples: the buffer is empty.
    int32_t m_position = kFrameSamples;
    bool m_blockTaken = false;
};

} // namespace media
