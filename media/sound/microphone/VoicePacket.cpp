#include "media/sound/microphone/VoicePacket.h"

namespace coreplayer {

namespace {

void putI32(uint8_t* p, int32_t value)
{
    const uint32_t v = uint32_t(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

int32_t getI32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

} // namespace

void VoicePacket::appendTransform(const SoundXform& xform)
{
    streamId = kTransformStreamId;
    const size_t at = (buffer.size() + 3) & ~size_t(3);
    buffer.resize(at + kTransformBytes);
    uint8_t* p = buffer.data() + at;
    putI32(p, xform.volume);
    putI32(p + 4, xform.leftToLeft);
    putI32(p + 8, xform.rightToLeft);
    putI32(p + 12, xform.leftToRight);
    putI32(p + 16, xform.rightToRight);
}

bool VoicePacket::readTransform(SoundXform& xform) const
{
    if (streamId != kTransformStreamId || buffer.size() < size_t(dataSize) + kTransformBytes)
        return false;
    const uint8_t* p = buffer.data() + buffer.size() - kTransformBytes;
    xform.volume = getI32(p);
    xform.leftToLeft = getI32(p + 4);
    xform.rightToLeft = getI32(p + 8);
    xform.leftToRight = getI32(p + 12);
    xform.rightToRight = getI32(p + 16);
    return true;
}

} // namespace coreplayer
