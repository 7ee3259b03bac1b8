// Builders of the sound tags: stream head and blocks, event sounds, and the sound of a loaded file.

#include "tools/qvx/BitWriter.h"
#include "tools/qvx/Mp3Frames.h"
#include "tools/qvx/QvxWriter.h"

#include <stdexcept>

namespace qvx {

TagList& TagList::soundStreamHead(uint8_t playback, uint8_t stream, uint16_t samples, int16_t latency)
{
    BitWriter w;
    w.u8(playback);
    w.u8(stream);
    w.u16(samples);
    w.u16(uint16_t(latency));
    return raw(tag::SoundStreamHead, w.data());
}

TagList& TagList::soundStreamBlock(uint16_t samples, uint16_t seek, std::span<const uint8_t> data)
{
    BitWriter w;
    w.u16(samples);
    w.u16(seek);
    w.bytes(data);
    return raw(tag::SoundStreamBlock, w.data());
}

TagList& TagList::defineSoundWithFlags(uint16_t id, uint8_t format, uint32_t samples, uint16_t seek, std::span<const uint8_t> data)
{
    BitWriter w;
    w.u16(id);
    w.u8(format);
    w.u32(samples);
    w.u16(seek);
    w.bytes(data);
    return raw(tag::DefineSoundWithFlags, w.data());
}

TagList& TagList::defineSound(uint16_t id, uint8_t flags, uint32_t samples, std::span<const uint8_t> data)
{
    BitWriter w;
    w.u16(id);
    w.u8(flags);
    w.u32(samples);
    w.bytes(data);
    return raw(tag::DefineSound, w.data());
}

TagList& TagList::defineSoundMp3(uint16_t id, std::span<const uint8_t> mp3, uint16_t seek)
{
    constexpr uint8_t kMp3Format = 2;
    const Mp3Summary s = summariseMp3(mp3);
    uint8_t rateCode = 0;
    switch (s.sampleRate) {
    case 5512: rateCode = 0; break;
    case 11025: rateCode = 1; break;
    case 22050: rateCode = 2; break;
    case 44100: rateCode = 3; break;
    default: throw std::invalid_argument("an MP3 at " + std::to_string(s.sampleRate) + " Hz has no sound tag rate");
    }
    BitWriter w;
    w.u16(seek);
    w.bytes(mp3.subspan(s.firstFrame, s.end - s.firstFrame));
    return defineSound(id, uint8_t(kMp3Format << 4 | rateCode << 2 | 1 << 1 | (s.stereo ? 1 : 0)), s.samples, w.data());
}

} // namespace qvx
