#pragma once
// Nellymoser (codes 4, 5 and 6): 64-byte packets of 256 samples through the
// speech codec. A last partial packet is ignored; skips of more than a
// packet pass whole packets over without decoding them.

#include "media/sound/decoders/SoundDecoder.h"

namespace media {

struct SpeechCodecHandle;

class NellymoserSoundDecoder final : public SoundDecoder {
public:
    NellymoserSoundDecoder();
    ~NellymoserSoundDecoder() override;

    int32_t decode(int16_t* out, int32_t frames, int32_t flag) override;
    // Back to the first packet with a fresh codec state (no overlap from
    // the last packet, the noise signs from their seed again), so every
    // start from the beginning decodes alike.
    void reset(const SoundDef* def, int32_t flag) override;

private:
    static constexpr int32_t kSamples = 256;

    SpeechCodecHandle* m_codec = nullptr;
    int16_t m_buffer[kSamples] = {};
    // kSamples: the buffer is empty.
    int32_t m_position = kSamples;
    int32_t m_offset = 0;
};

} // namespace media
