/*
 * Chooses the decoder class for a codec and binds a decoder to its sound. create() only
 * constructs; the decoder has no data until start() stores the definition with its data pointer
 * and then calls the virtual reset(), where a subclass prepares for them.
 */
#include "media/sound/decoders/SoundDecoder.h"

#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/decoders/AdpcmSoundDecoder.h"
#include "media/sound/decoders/G711SoundDecoder.h"
#include "media/sound/decoders/Mp3SoundDecoder.h"
#include "media/sound/decoders/NellymoserSoundDecoder.h"
#include "media/sound/decoders/PcmSoundDecoder.h"
#include "media/sound/decoders/SampleDataDecoder.h"
#include "media/sound/decoders/SpeexSoundDecoder.h"

namespace media {

// Both pointers are kept without ownership, so the definition and its data must outlive their use
// by the decoder. A null definition unbinds the decoder and skips reset().
void SoundDecoder::start(SoundDef* def, int32_t, int32_t flag)
{
    m_def = def;
    m_data = def ? def->data : nullptr;
    if (def)
        reset(def, flag);
}

std::unique_ptr<SoundDecoder> SoundDecoder::create(uint32_t codeShifted)
{
    // Bits outside the codec field mean that the argument is not a bare shifted code. Code 11
    // arrives as 176 and selects Speex.
    if (codeShifted & ~SoundFormat::kCodecMask)
        return nullptr;
    switch (SoundCodec(codeShifted >> SoundFormat::kCodecShift)) {
    case SoundCodec::Pcm:
    case SoundCodec::PcmLittleEndian:
        return std::make_unique<PcmSoundDecoder>();
    case SoundCodec::Adpcm:
        return std::make_unique<AdpcmSoundDecoder>();
    case SoundCodec::Mp3:
        return std::make_unique<Mp3SoundDecoder>();
    case SoundCodec::G711ALaw:
    case SoundCodec::G711MuLaw:
        return std::make_unique<G711SoundDecoder>();
    case SoundCodec::Nellymoser16k:
    case SoundCodec::Nellymoser8k:
    case SoundCodec::Nellymoser:
        return std::make_unique<NellymoserSoundDecoder>();
    case SoundCodec::Speex:
        return std::make_unique<SpeexSoundDecoder>();
    case SoundCodec::ScriptSound:
        return std::make_unique<SampleDataDecoder>();
    default:
        // AAC (10) and every other code have none.
        return nullptr;
    }
}

} // namespace media
