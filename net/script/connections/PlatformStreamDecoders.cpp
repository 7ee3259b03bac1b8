/*
 * Leaves the audio half of stream decoding to the platform layer: both calls forward straight to
 * its factories and keep no state.
 */
#include "net/script/connections/PlatformStreamDecoders.h"

#include "platform/mediadecode/AacSoundDecoder.h"

namespace coreplayer {

media::stream::MediaComponent* PlatformStreamDecoders::makeAudioComponent() { return platform::makeAudioComponentWithAac(nullptr); }

std::unique_ptr<media::SoundDecoder> PlatformStreamDecoders::makeSoundDecoder(uint32_t code) { return platform::AacSoundDecoder::forCode(code); }

} // namespace coreplayer
