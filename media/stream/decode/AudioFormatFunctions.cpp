/*
 * Packs an output shape into the low four flag bits and unpacks it again, and works out the frame
 * limit by which the decoding component sizes its reads.
 */
#include "media/stream/decode/AudioFormatFunctions.h"

#include "media/stream/decode/MediaSample.h"

namespace media::stream {

uint32_t formatFlagsFor(uint32_t rate, uint32_t channels, uint32_t bytesPerSample)
{
    // A rate not named here falls to code 12, so 48000 comes back from formatFromFlags as 44100.
    const uint32_t rateCode = rate == 5512 || rate == 5513 ? 0 : rate == 11025 ? 4 : rate == 22050 ? 8 : 12;
    return rateCode | (channels != 1 ? 1u : 0u) | (bytesPerSample != 1 ? 2u : 0u);
}

AudioOutputShape formatFromFlags(uint32_t flags)
{
    static constexpr uint32_t kRates[] = {5512, 11025, 22050, 44100};
    return {kRates[flags >> 2 & 3], uint8_t(flags & 1 ? 2 : 1), uint8_t(flags & 2 ? 2 : 1)};
}

bool isBlockCodec(uint32_t code)
{
    switch (code) {
    case kSoundNellymoser16k:
    case kSoundNellymoser8k:
    case kSoundNellymoser:
    case kSoundG711ALaw:
    case kSoundG711MuLaw:
    case kSoundSpeex:
        return true;
    default:
        return false;
    }
}

int32_t framesPerPacket(uint32_t code, const MediaSample* sample, const AudioOutputShape& output)
{
    const int32_t length = sample ? int32_t(sample->length) - int32_t(sample->codec) : 0;
    switch (code) {
    case kSoundPcm:
    case kSoundPcmLittleEndian: {
        const int32_t frameBytes = int32_t(output.channels) * int32_t(output.bytesPerSample);
        // The -1 for an empty shape also keeps the division from a zero divisor.
        return frameBytes > 0 ? length / frameBytes : -1;
    }
    case kSoundAdpcm:
        // Integer division gives the rate's multiple of 5512: 22050 / 5512 is 4, so the limit is
        // 1024 frames.
        return int32_t(output.rate / 5512) * 256;
    case kSoundNellymoser16k:
    case kSoundNellymoser8k:
    case kSoundNellymoser:
        return 4 * length;
    case kSoundG711ALaw:
    case kSoundG711MuLaw:
        return 640;
    case kSoundSpeex:
        return 2560;
    default:
        return -1;
    }
}

}
