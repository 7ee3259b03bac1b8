// Bilinear sampling of a 32-bit source along a 16.16 affine walk. Both
// forms compute, per pixel and channel, (c00 w00 + c10 w10 + c01 w01 +
// c11 w11) >> 8 with integer weights summing to 256; every partial sum stays
// below 65536, so 16-bit lanes are exact.

#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/primitives/RasterFlags.h"

#include <array>
#include <cstring>
#include <emmintrin.h>

namespace render {

namespace {

// The four neighbouring source pixels of one sample and its position between them, in 256ths
// (0..255).
struct Taps {
    const uint8_t* p00;
    const uint8_t* p10;
    const uint8_t* p01;
    const uint8_t* p11;
    uint32_t fx;
    uint32_t fy;
};

// Splits a 16.16 position: x = 0x00028000 gives column 2 and fx 128. The low 8 fraction bits are
// dropped. The whole part is read as unsigned 16 bits, so the walk must stay on columns and rows
// that exist.
inline Taps taps(const BilinearSpanParams& p, uint32_t x, uint32_t y)
{
    uint32_t ix = x >> 16;
    uint32_t iy = y >> 16;
    Taps t;
    t.fx = (x >> 8) & 0xff;
    t.fy = (y >> 8) & 0xff;
    t.p00 = p.pixels + intptr_t(iy) * p.stride + intptr_t(ix) * 4;
    // At the last column and row the caller's own steps replace the usual ones, the right step
    // counted in pixels and the down step in bytes. A step of 0 repeats the edge pixel; a right
    // step of -lastColumn goes back to column 0.
    intptr_t right = ix == (uint32_t(p.lastColumn) & 0xffff) ? intptr_t(p.rightStepAtLastColumn) * 4 : 4;
    intptr_t down = iy == (uint32_t(p.lastRow) & 0xffff) ? intptr_t(p.downStepAtLastRow) : intptr_t(p.stride);
    t.p10 = t.p00 + right;
    t.p01 = t.p00 + down;
    t.p11 = t.p01 + right;
    return t;
}

// All four pixels are read even when their weight is 0, so the edge steps must lead to readable
// memory.
inline void sampleScalar(const Taps& t, uint32_t out[4])
{
    uint32_t w00 = ((256 - t.fx) * (256 - t.fy)) >> 8;
    uint32_t w10 = (t.fx * (256 - t.fy)) >> 8;
    uint32_t w01 = ((256 - t.fx) * t.fy) >> 8;
    // The other three weights are rounded down, so the last takes the remainder to keep the sum at
    // 256. With fx = fy = 1 they are 254, 0, 0 and 2; with both 0, p00 comes through unchanged.
    uint32_t w11 = 256 - (w00 + w10 + w01);
    for (int c = 0; c < 4; ++c)
        out[c] = (t.p00[c] * w00 + t.p10[c] * w10 + t.p01[c] * w01 + t.p11[c] * w11) >> 8;
}

template <bool Wide>
void referenceWalk(BilinearSpanParams& p)
{
    uint32_t x = uint32_t(p.x);
    uint32_t y = uint32_t(p.y);
    for (int32_t i = 0; i < p.count; ++i) {
        uint32_t c[4];
        sampleScalar(taps(p, x, y), c);
        if constexpr (Wide)
            static_cast<RPixel*>(p.out)[i] = { uint16_t(c[0]), uint16_t(c[1]), uint16_t(c[2]), uint16_t(c[3]) };
        else
            static_cast<uint32_t*>(p.out)[i] = c[3] << 24 | c[2] << 16 | c[1] << 8 | c[0];
        // Unsigned addition wraps where signed overflow would be undefined, and a negative step
        // still works.
        x += uint32_t(p.dx);
        y += uint32_t(p.dy);
    }
    // The position after the last pixel, from which a following span can go on. With a count of 0
    // it is the start position.
    p.endX = int32_t(x);
    p.endY = int32_t(y);
}

// Copying the bytes puts no alignment demand on the source address.
inline uint32_t load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Two pixels per call: 16-bit lanes b g r a | b g r a.
inline __m128i sampleTwo(const Taps& a, const Taps& b)
{
    const __m128i zero = _mm_setzero_si128();
    // Pixel a goes to the low four lanes and pixel b to the high four, each byte widened with
    // zeros.
    auto pair = [&](const uint8_t* pa, const uint8_t* pb) {
        return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(load32(pa))), _mm_cvtsi32_si128(int(load32(pb)))), zero);
    };
    auto weights = [](const Taps& t) {
        uint32_t w00 = ((256 - t.fx) * (256 - t.fy)) >> 8;
        uint32_t w10 = (t.fx * (256 - t.fy)) >> 8;
        uint32_t w01 = ((256 - t.fx) * t.fy) >> 8;
        uint32_t w11 = 256 - (w00 + w10 + w01);
        return std::array<uint32_t, 4> { w00, w10, w01, w11 };
    };
    auto wa = weights(a);
    auto wb = weights(b);
    // Lays out the weights to match pair(): x on the low pixel, y on the high one.
    auto lanes = [](uint32_t x, uint32_t y) { return _mm_set_epi16(short(y), short(y), short(y), short(y), short(x), short(x), short(x), short(x)); };
    __m128i sum = _mm_mullo_epi16(pair(a.p00, b.p00), lanes(wa[0], wb[0]));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(pair(a.p10, b.p10), lanes(wa[1], wb[1])));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(pair(a.p01, b.p01), lanes(wa[2], wb[2])));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(pair(a.p11, b.p11), lanes(wa[3], wb[3])));
    // The shift must be a logical one: sums reach 255 * 256 = 65280, which a signed 16-bit lane
    // would take as negative.
    return _mm_srli_epi16(sum, 8);
}

template <bool Wide>
void vectorWalk(BilinearSpanParams& p)
{
    uint32_t x = uint32_t(p.x);
    uint32_t y = uint32_t(p.y);
    int32_t i = 0;
    // Returns the neighbours of the current position, then advances, so each call yields the next
    // pixel and calls must follow pixel order.
    auto step = [&]() {
        Taps t = taps(p, x, y);
        x += uint32_t(p.dx);
        y += uint32_t(p.dy);
        return t;
    };
    // Writes exactly two pixels, 16 bytes wide or 8 bytes packed. The lanes are already within
    // 0..255, so packing clips nothing.
    auto store = [&](int32_t at, __m128i two) {
        if constexpr (Wide)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(static_cast<RPixel*>(p.out) + at), two);
        else
            _mm_storel_epi64(reinterpret_cast<__m128i*>(static_cast<uint32_t*>(p.out) + at), _mm_packus_epi16(two, two));
    };
    for (; i + 1 < p.count; i += 2) {
        Taps a = step();
        Taps b = step();
        store(i, sampleTwo(a, b));
    }
    // An odd last pixel takes the scalar path, so nothing is written past count: a count of 5
    // makes two pairs and one single.
    if (i < p.count) {
        Taps a = step();
        uint32_t c[4];
        sampleScalar(a, c);
        if constexpr (Wide)
            static_cast<RPixel*>(p.out)[i] = { uint16_t(c[0]), uint16_t(c[1]), uint16_t(c[2]), uint16_t(c[3]) };
        else
            static_cast<uint32_t*>(p.out)[i] = c[3] << 24 | c[2] << 16 | c[1] << 8 | c[0];
    }
    p.endX = int32_t(x);
    p.endY = int32_t(y);
}

} // namespace

void bilinearSpanToWideReference(BilinearSpanParams& params) { referenceWalk<true>(params); }
void bilinearSpanTo32Reference(BilinearSpanParams& params) { referenceWalk<false>(params); }

// Both walks use the same weights and rounding, so the choice affects speed and not the pixels.
void bilinearSpanToWide(BilinearSpanParams& params)
{
    if (simdAvailable())
        vectorWalk<true>(params);
    else
        referenceWalk<true>(params);
}

void bilinearSpanTo32(BilinearSpanParams& params)
{
    if (simdAvailable())
        vectorWalk<false>(params);
    else
        referenceWalk<false>(params);
}

} // namespace render
