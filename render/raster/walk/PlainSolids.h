#pragma once
// The plain solids at the bottom of a stack: a solid colour without a layer
// stack composites over what lies below as one constant value, so an opaque
// one and the plain solids straight above it make one value for the whole
// span. The compositor and the stack records fold them the same way.

#include "render/raster/color/RColor.h"
#include "render/raster/context/PixelRun.h"
#include "render/raster/primitives/RPixel.h"
#include "render/raster/primitives/RasterFlags.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace render {

inline bool isPlainSolid(const RColor& c) { return c.kind == ColorKind::Solid && !c.layerStack; }

// Composites the plain solids colors[from], colors[from - 1], ... (the
// stack is topmost first) over 'value' with overPixel, up to the first
// colour that is not one; returns that colour's index (-1 when all were).
// Under the vector flag the four channels go at once in 16-bit lanes, the
// same bits for any channels: a channel's result is the low byte of
// top + ((below * k) >> 8), which takes only bits 8..15 of the product
// (kept by the low 16-bit multiply) and the low bytes of the sum.
inline int32_t foldPlainSolids(RColor* const* colors, int32_t from, RPixel& value)
{
    int32_t next = from;
#if defined(__SSE2__)
    if (next >= 0 && isPlainSolid(*colors[next]) && simdAvailable()) {
        const __m128i lowByte = _mm_set1_epi16(0xff);
        __m128i below = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&value));
        do {
            const RPixel& top = colors[next]->color;
            __m128i k = _mm_set1_epi16(int16_t(256 - (top.alpha & 0xff)));
            __m128i scaled = _mm_srli_epi16(_mm_mullo_epi16(below, k), 8);
            below = _mm_and_si128(_mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&top)), scaled), lowByte);
            --next;
        } while (next >= 0 && isPlainSolid(*colors[next]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&value), below);
        return next;
    }
#endif
    for (; next >= 0 && isPlainSolid(*colors[next]); --next)
        value = overPixel(colors[next]->color, value);
    return next;
}

// Learns the record's fold (kFoldsBottom, 'solid' and 'above') when it is
// not known yet.
inline void learnBottomFold(StackRecord& record)
{
    if (record.flags & StackRecord::kFoldKnown)
        return;
    record.flags |= StackRecord::kFoldKnown;
    const RColor& bottom = *record.colors[record.count - 1];
    if (bottom.seeThrough || !isPlainSolid(bottom))
        return;
    RPixel value = bottom.color;
    record.above = uint8_t(foldPlainSolids(record.colors, record.count - 2, value) + 1);
    record.solid = value;
    record.flags |= StackRecord::kFoldsBottom;
}

} // namespace render
