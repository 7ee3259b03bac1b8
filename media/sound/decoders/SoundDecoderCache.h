#pragma once
// One decoder per codec group for stream decoding: PCM (codes 0 and 3),
// ADPCM, MP3, Nellymoser (4-6), Speex and G.711 (7, 8). A missing decoder
// is made through the owner's factory when asked to, which may fall back
// to SoundDecoder::create.

#include "media/sound/decoders/SoundDecoder.h"

#include <functional>
#include <memory>

namespace media {

class SoundDecoderCache {
public:
    using Factory = std::function<std::unique_ptr<SoundDecoder>(uint32_t codeShifted)>;

    explicit SoundDecoderCache(Factory factory = {})
        : m_factory(std::move(factory))
    {
    }

    // The group's decoder for a code shifted left by 4; made when missing
    // and 'create' is set. Null for codes of no group.
    SoundDecoder* get(uint32_t codeShifted, bool create);

private:
    static constexpr int32_t kGroups = 6;

    Factory m_factory;
    std::unique_ptr<SoundDecoder> m_decoders[kGroups];
};

} // namespace media
