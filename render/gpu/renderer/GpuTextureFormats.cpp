#include "render/gpu/renderer/GpuTextureFormats.h"

#include "platform/eagl/GlTypes.h"

namespace render {

GpuTextureFormatTable builtInTextureFormats()
{
    // Two entries differ from the phone's table, whose layouts GL ES does
    // not accept as stored: 5 and 6 (alpha in bit 15, where GL's 5551 has
    // it in bit 0) upload as 8-bit RGBA, and 10 and 13 (an RGB internal
    // format with RGBA data, refused by GL ES) upload as RGB bytes.
    return {{
        {GL_RGBA, 0, 0, 11, 1, true},
        {GL_RGBA, 0, 0, 11, 2, true},
        {GL_RGBA, 0, 0, 11, 4, true},
        {GL_RGBA, 0, 0, 11, 8, true},
        {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4, 16, false},
        {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 15, 16, false},
        {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 15, 16, false},
        {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 8, 16, false},
        {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 8, 16, false},
        {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 9, 24, false},
        {GL_RGB, GL_RGBA, GL_UNSIGNED_BYTE, 9, 32, true},
        {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 11, 32, true},
        {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 12, 32, true},
        {GL_RGB, GL_RGBA, GL_UNSIGNED_BYTE, 9, 32, false},
        {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 14, 8, false},
        {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 15, 32, false},
        {0, 0, 0, 0, 0, false},
    }};
}

void adaptTextureFormats(GpuTextureFormatTable& table, bool prefer16Bit, bool bgraTextures)
{
    if (prefer16Bit)
        for (int32_t index : {0, 1, 2, 3, 11, 12})
            table[index].uploadAs = 4;
    if (bgraTextures) {
        for (int32_t i = 0; i < kTextureFormatNone; ++i) {
            GpuTextureFormat& entry = table[i];
            if (entry.type == GL_UNSIGNED_BYTE && entry.needsConversion && entry.format == GL_RGBA
                && entry.internalFormat == GL_RGBA) {
                entry.internalFormat = entry.format = GL_BGRA_EXT;
                entry.needsConversion = false;
            }
        }
    }
    for (int32_t i = 0; i < kTextureFormatNone; ++i)
        if (table[i].uploadAs != i)
            table[i].needsConversion = table[table[i].uploadAs].needsConversion;
}

} // namespace render
