// Builders of the sound tags: stream head and blocks, and the sound of a loaded file.

#include "tools/qvx/BitWriter.h"
#include "tools/qvx/QvxWriter.h"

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

} // namespace qvx
