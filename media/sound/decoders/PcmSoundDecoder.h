#pragma once
// PCM (codes 0 and 3): the data's frames handed through as they are stored,
// 8-bit data as bytes. A declared sample count past the data gives silence
// for the frames the data lacks.

#include "media/sound/decoders/SoundDecoder.h"

namespace media {

class PcmSoundDecoder final : public SoundDecoder {
public:
    int32_t decode(int16_t* out, int32_t frames, int32_t flag) override;
    void reset(const SoundDef* def, int32_t flag) override;

private:
    int32_t m_frameSize = 1;
    int64_t m_position = 0;
    int64_t m_total = 0;
};

} // namespace media
