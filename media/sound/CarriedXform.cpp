/*
 * Packs the five values of a sound transform into 20 bytes and unpacks them, in the same byte
 * order on every host. Writer and reader must keep identical offsets, and neither checks the
 * buffer's size, so the caller provides all 20 bytes.
 */
#include "media/sound/CarriedXform.h"

namespace media {

namespace {

void putI32(uint8_t* p, int32_t value)
{
    // Shifting the unsigned value keeps negatives well defined: -2 is stored as FE FF FF FF.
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

void writeCarriedXform(uint8_t* bytes, const SoundXform& xform)
{
    putI32(bytes, xform.volume);
    putI32(bytes + 4, xform.leftToLeft);
    putI32(bytes + 8, xform.rightToLeft);
    putI32(bytes + 12, xform.leftToRight);
    putI32(bytes + 16, xform.rightToRight);
}

SoundXform readCarriedXform(const uint8_t* bytes)
{
    SoundXform xform;
    xform.volume = getI32(bytes);
    xform.leftToLeft = getI32(bytes + 4);
    xform.rightToLeft = getI32(bytes + 8);
    xform.leftToRight = getI32(bytes + 12);
    xform.rightToRight = getI32(bytes + 16);
    return xform;
}

} // namespace media
