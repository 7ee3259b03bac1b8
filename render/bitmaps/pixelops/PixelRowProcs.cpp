#include "render/bitmaps/pixelops/PixelRowProcs.h"

#include <cstring>

namespace coreplayer {

const uint8_t kExpand555[32] = { 0,   15,  23,  31,  39,  47,  55,  63,  71,  79,  87,  95,  95,  111, 119, 127,
                                 135, 143, 151, 159, 167, 175, 183, 191, 199, 207, 215, 223, 223, 239, 247, 255 };

namespace {

constexpr uint8_t kDither[7] = { 7, 0, 5, 1, 2, 6, 4 };

uint32_t load32(const uint8_t* p, int32_t i)
{
    uint32_t v;
    memcpy(&v, p + 4 * i, 4);
    return v;
}

void store32(uint8_t* p, int32_t i, uint32_t v) { memcpy(p + 4 * i, &v, 4); }

uint16_t load16(const uint8_t* p, int32_t i)
{
    uint16_t v;
    memcpy(&v, p + 2 * i, 2);
    return v;
}

void store16(uint8_t* p, int32_t i, uint16_t v) { memcpy(p + 2 * i, &v, 2); }

// Adds v to each colour byte with saturation at 255, then packs 555.
uint16_t ditherTo555(uint32_t pixel, uint32_t v)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t c = ((pixel >> shift) & 0xff) + v;
        out |= (c > 255 ? 255 : c) << shift;
    }
    return uint16_t(((out >> 19) & 31) << 10 | ((out >> 11) & 31) << 5 | ((out >> 3) & 31));
}

} // namespace

uint32_t ditherValue(int32_t x, int32_t y) { return kDither[(x & 3) + (y & 3)]; }

void copyRow16(const RowProcArgs& a)
{
    if (a.count > 0)
        memmove(a.dst, a.src, size_t(a.count) * 2);
}

void copyRow32(const RowProcArgs& a)
{
    if (a.count > 0)
        memmove(a.dst, a.src, size_t(a.count) * 4);
}

void copyRowOpaque(const RowProcArgs& a)
{
    for (int32_t i = 0; i < a.count; ++i)
        store32(a.dst, i, load32(a.src, i) | 0xff000000u);
}

void expandRow555(const RowProcArgs& a)
{
    for (int32_t i = 0; i < a.count; ++i) {
        uint16_t v = load16(a.src, i);
        store32(a.dst, i,
                0xff000000u | uint32_t(kExpand555[(v >> 10) & 31]) << 16 | uint32_t(kExpand555[(v >> 5) & 31]) << 8 |
                    kExpand555[v & 31]);
    }
}

void blendRowOver(const RowProcArgs& a)
{
    for (int32_t i = 0; i < a.count; ++i) {
        uint32_t s = load32(a.src, i);
        uint32_t alpha = s >> 24;
        if (alpha == 0)
            continue;
        store32(a.dst, i, alpha == 255 ? s : blendPixelOver(s, load32(a.dst, i)));
    }
}

void convertRowTo555(const RowProcArgs& a)
{
    for (int32_t i = 0; i < a.count; ++i)
        store16(a.dst, i, ditherTo555(load32(a.src, i), ditherValue(a.x + i, a.y)));
}

void blendRowOnto555(const RowProcArgs& a)
{
    for (int32_t i = 0; i < a.count; ++i) {
        uint32_t s = load32(a.src, i);
        uint32_t alpha = s >> 24;
        if (alpha == 0)
            continue;
        if (alpha != 255) {
            uint16_t d = load16(a.dst, i);
            uint32_t wide = 0xff000000u | uint32_t((d >> 10) & 31) << 19 | uint32_t((d >> 5) & 31) << 11 |
                            uint32_t(d & 31) << 3;
            s = blendPixelOver(s, wide);
        }
        store16(a.dst, i, ditherTo555(s, ditherValue(a.x + i, a.y)));
    }
}

PixelRowProc pixelRowProc(int32_t destinationFormat, int32_t sourceFormat)
{
    static constexpr PixelRowProc kProcs[9] = {
        copyRow16,    convertRowTo555, blendRowOnto555,   // to 555
        expandRow555, copyRow32,       blendRowOver,      // to opaque 32-bit
        expandRow555, copyRowOpaque,   blendRowOver,      // to premultiplied 32-bit
    };
    if (destinationFormat < 0 || destinationFormat > 2 || sourceFormat < 0 || sourceFormat > 2)
        return nullptr;
    return kProcs[destinationFormat * 3 + sourceFormat];
}

void multiplyRowByMaskAlpha(uint32_t* dst, const uint32_t* mask, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        uint32_t am = mask[i] >> 24;
        if (am == 255)
            continue;
        dst[i] = am == 0 ? 0 : scaleChannels(dst[i], am);
    }
}

} // namespace coreplayer

