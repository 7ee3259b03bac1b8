#pragma once
// The anti-aliased walk's record of one pixel row: runs partition the clip's
// x range (sub-samples); each run keeps what the stacks of the sub-rows that
// covered it add up to. Stacks made only of plain solid colours are
// composited once when they are emitted and summed at once; other stacks are
// kept (as records shared by every run they cover) and composited per pixel
// when the row is resolved. All of it comes from the run pool, reset after
// each pixel row.

#include "render/raster/primitives/RPixel.h"
#include "render/raster/primitives/RasterFlags.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace render {

class RColor;

// The stack of one emitted span in one sub-row, topmost first.
struct StackRecord {
    static constexpr uint8_t kSolidOnly = 1;      // 'solid' holds the composite
    static constexpr uint8_t kSeeThrough = 2;     // a see-through colour takes part
    static constexpr uint8_t kNeedsBackdrop = 4;  // a see-through bottom that is layered or a glyph run
    // The bottom is an opaque plain solid: 'solid' holds it with the plain
    // solids straight above it composited over it, and the first 'above'
    // colours (none when the whole stack folds) are drawn over that. Known
    // (kFoldKnown) from the first composite of the record: most records
    // are shown only while the walk passes through them.
    static constexpr uint8_t kFoldsBottom = 8;
    static constexpr uint8_t kFoldKnown = 16;

    uint8_t count = 0;
    uint8_t flags = 0;
    uint8_t above = 0;
    RPixel solid;
    uint32_t hash = 0;   // stackHash of the colours (StackAfterChange.h)
    RColor* colors[1];   // 'count' entries
};

// Whether 'r' is the stack 'stack' (topmost first, n colours).
inline bool holdsStack(const StackRecord& r, RColor* const* stack, int32_t n)
{
    if (r.count != n)
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (r.colors[i] != stack[i])
            return false;
    return true;
}

inline bool sameStack(const StackRecord& a, const StackRecord& b)
{
    return &a == &b || holdsStack(a, b.colors, b.count);
}

// The records of a run, each with the number of sub-rows it stands for
// (a record repeated by consecutive sub-rows is kept once).
struct StackList {
    const StackRecord* record;
    const StackList* next;
    uint32_t count;
};

struct PixelRun {
    static constexpr uint8_t kDiffers = 1;      // the stack is not the same in every sub-row
    static constexpr uint8_t kNotSolid = 2;     // some record must be composited per pixel
    static constexpr uint8_t kSeeThrough = 4;
    static constexpr uint8_t kOwnsHead = 8;     // 'others' head was made for this run alone

    PixelRun* next = nullptr;
    int32_t x0 = 0;
    int32_t x1 = 0;
    uint8_t len = 0;       // sub-rows recorded
    uint8_t flags = 0;
    uint16_t sum[4] = {};  // blue, green, red, alpha of the solid records
    const StackRecord* first = nullptr;
    StackList* others = nullptr;   // records that are not solid-only
};

// sum += p * times, lane by lane (blue, green, red, alpha), each kept to
// 16 bits.
inline void addLanes(uint16_t* sum, const RPixel& p, uint32_t times)
{
    sum[0] = uint16_t(sum[0] + p.blue * times);
    sum[1] = uint16_t(sum[1] + p.green * times);
    sum[2] = uint16_t(sum[2] + p.red * times);
    sum[3] = uint16_t(sum[3] + p.alpha * times);
}

// addLanes with times 1: the four lanes in one vector add (each lane
// wraps on its own, as the lane-by-lane sum does). 'vector' is the vector
// flag, asked once by a caller that adds in a loop.
inline void addLanesOnce(uint16_t* sum, const RPixel& p, bool vector = simdAvailable())
{
#if defined(__SSE2__)
    if (vector) {
        __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sum));
        __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(sum), _mm_add_epi16(a, b));
        return;
    }
#endif
    addLanes(sum, p, 1);
}

// accumulator += sum * weight, lane by lane in 32 bits; the four products
// made at once (their low and high halves from 16-bit multiplies) for a
// weight below 2^16 when 'vector' (the vector flag, as above).
inline void addWeightedLanes(uint32_t* accumulator, const uint16_t* sum, uint32_t weight, bool vector = simdAvailable())
{
#if defined(__SSE2__)
    if (weight <= 0xffff && vector) {
        __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sum));
        __m128i w = _mm_set1_epi16(int16_t(uint16_t(weight)));
        __m128i products = _mm_unpacklo_epi16(_mm_mullo_epi16(s, w), _mm_mulhi_epu16(s, w));
        __m128i* at = reinterpret_cast<__m128i*>(accumulator);
        _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), products));
        return;
    }
#endif
    for (int i = 0; i < 4; ++i)
        accumulator[i] += uint32_t(sum[i]) * weight;
}

// The same for a pixel's channels (blue, green, red, alpha).
inline void addWeightedLanes(uint32_t* accumulator, const RPixel& p, uint32_t weight, bool vector = simdAvailable())
{
    const uint16_t lanes[4] = { p.blue, p.green, p.red, p.alpha };
    addWeightedLanes(accumulator, lanes, weight, vector);
}

} // namespace render
