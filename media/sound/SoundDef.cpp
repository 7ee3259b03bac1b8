#include "media/sound/SoundDef.h"

#include "media/sound/Mp3FrameHeader.h"
#include "media/sound/SoundFormat.h"

#include <cmath>
#include <cstdint>

namespace media {

namespace {

// The samples of the MP3 frames in the data at the declared rate; a byte
// that does not start a frame header is skipped. A frame cut by the end of
// the data is not counted: it cannot be decoded.
double mp3Samples(const SoundDef& def)
{
    const double declaredRate = SoundFormat::sampleRate(def.format);
    double samples = 0;
    int64_t at = 0;
    Mp3FrameInfo info;
    while (def.data && def.dataLength - at >= 4) {
        if (!Mp3FrameHeader::parse(def.data + at, info)) {
            ++at;
            continue;
        }
        if (info.frameBytes() > def.dataLength - at)
            break;
        samples += double(info.samplesPerFrame) * declaredRate / double(info.sampleRate);
        at += info.frameBytes();
    }
    return samples;
}

double samplesHeld(const SoundDef& def)
{
    const int64_t length = def.data && def.dataLength > 0 ? def.dataLength : 0;
    switch (SoundFormat::codec(def.format)) {
    case SoundCodec::Pcm:
    case SoundCodec::PcmLittleEndian:
        return double(length / SoundFormat::frameSize(def.format));
    case SoundCodec::Adpcm: {
        if (length == 0)
            return 0;
        const int64_t codeSize = def.data[0] >> 6;
        return double(length * 8 / (codeSize + 2) / SoundFormat::channels(def.format));
    }
    case SoundCodec::Mp3:
        return mp3Samples(def);
    case SoundCodec::Nellymoser16k:
    case SoundCodec::Nellymoser8k:
    case SoundCodec::Nellymoser:
        return double(length * 4);
    default:
        return def.sampleCount;
    }
}

} // namespace

void validateSampleCount(SoundDef& def)
{
    def.durationSamples = samplesHeld(def);
    if (def.durationSamples < def.sampleCount)
        def.sampleCount = int32_t(def.durationSamples);
}

bool soundDefFromTagBody(const uint8_t* body, int32_t length, SoundDef& def)
{
    if (!body || length < 5)
        return false;
    const uint32_t format = body[0];
    if (!isSupportedFormatByte(format))
        return false;
    const bool mp3 = ((format & SoundFormat::kCodecMask) >> SoundFormat::kCodecShift) == uint32_t(SoundCodec::Mp3);
    const int32_t header = mp3 ? 7 : 5;
    if (length < header)
        return false;
    SoundDef made;
    made.format = format;
    const uint32_t count = uint32_t(body[1]) | uint32_t(body[2]) << 8 | uint32_t(body[3]) << 16 | uint32_t(body[4]) << 24;
    // INT32_MAX stands for "no count yet" in the loading Sounds.
    made.sampleCount = count > uint32_t(INT32_MAX - 1) ? INT32_MAX - 1 : int32_t(count);
    if (mp3)
        made.latencySeek = int16_t(uint16_t(body[5] | body[6] << 8));
    made.data = body + header;
    made.dataLength = length - header;
    made.loadedCompletely = true;
    validateSampleCount(made);
    def = made;
    return true;
}

} // namespace media
