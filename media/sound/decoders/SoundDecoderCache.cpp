/*
 * Maps a codec code to one of six slots and makes the slot's decoder on first demand, so the codes
 * of a group share one decoder and its state. The cache owns the decoders and hands out plain
 * pointers.
 */
#include "media/sound/decoders/SoundDecoderCache.h"

#include "media/sound/SoundFormat.h"

namespace media {

namespace {

// -1 for codes of no group.
int32_t groupOf(uint32_t codeShifted)
{
    if (codeShifted & ~SoundFormat::kCodecMask)
        return -1;
    switch (SoundCodec(codeShifted >> SoundFormat::kCodecShift)) {
    case SoundCodec::Pcm:
    case SoundCodec::PcmLittleEndian:
        return 0;
    case SoundCodec::Adpcm:
        return 1;
    case SoundCodec::Mp3:
        return 2;
    case SoundCodec::Nellymoser16k:
    case SoundCodec::Nellymoser8k:
    case SoundCodec::Nellymoser:
        return 3;
    case SoundCodec::Speex:
        return 4;
    case SoundCodec::G711ALaw:
    case SoundCodec::G711MuLaw:
        return 5;
    // Script-computed sound ends here too, although SoundDecoder::create() has a decoder for it.
    default:
        return -1;
    }
}

} // namespace

SoundDecoder* SoundDecoderCache::get(uint32_t codeShifted, bool create)
{
    const int32_t group = groupOf(codeShifted);
    if (group < 0)
        return nullptr;
    std::unique_ptr<SoundDecoder>& slot = m_decoders[group];
    if (!slot && create) {
        if (m_factory)
            slot = m_factory(codeShifted);
        // Reached without a factory, or when the factory answered null.
        if (!slot)
            slot = SoundDecoder::create(codeShifted);
    }
    return slot.get();
}

} // namespace media
