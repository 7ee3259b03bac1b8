/*
 * Combines source pixels with the destination in place, by the pixel or by the span. blendSpan
 * gives mode 15 to its shader if there is one, sends modes without a formula to the source-over
 * kernels and picks the rest from a table of runs, each compiled for one mode. The scalar runs and
 * blendPixel share blendFormulas, which works on the low byte of each lane and has separate rules
 * for colour and alpha. Screen has a vector form of the same arithmetic.
 */
#include "render/raster/blend/BlendSpan.h"

#include "render/raster/blend/BlendMode.h"
#include "render/raster/blend/BlendShader.h"
#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/rows/RowProcs.h"

#include <algorithm>
#include <bit>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace render {

namespace {

// Divides by 255 and rounds down, for x from 0 to 65534: 254 gives 255 >> 8 = 0, 255 gives 256 >>
// 8 = 1 and 65025 gives 65280 >> 8 = 255.
inline int32_t div255(int32_t x) { return (x + (x >> 8) + 1) >> 8; }
// Gives the next whole number above x / 255, even when x divides evenly: 0 and 254 give 1, 255
// gives 2.
inline int32_t up255(int32_t x) { return (x + ((x + 255) >> 8) + 256) >> 8; }

inline int32_t alphaOver(int32_t sA, int32_t dA) { return dA == 255 ? 255 : sA + div255(dA * (255 - sA)); }

// The overlay and hardlight expressions; 'first' picks the screen-like one.
inline int32_t overlayLane(int32_t s, int32_t d, int32_t sA, int32_t dA, bool first)
{
    // With s = 100, d = 200 and both alphas 255 the argument is 39525 - 11000 = 28525, up255 makes
    // it 112 and the result is 188. The argument equals (sA - s) * (dA - d) + s * d, so
    // premultiplied input cannot make it negative.
    if (first)
        return d + s - up255(dA * (sA - s) + d * (2 * s - sA));
    return div255(d * (255 - sA) + s * (2 * d - dA + 255));
}

[[gnu::always_inline]] inline int32_t colourLane(int32_t s, int32_t d, int32_t sA, int32_t dA, int32_t mode)
{
    switch (mode) {
    case kBlendMultiply:
        return div255(s * d + s * (255 - dA) + d * (255 - sA));
    case kBlendScreen:
        return div255(255 * (d + s) - d * s);
    case kBlendLighten:
        return std::max(d + div255(s * (255 - dA)), s + div255(d * (255 - sA)));
    case kBlendDarken:
        return std::min(d + div255(s * (255 - dA)), s + div255(d * (255 - sA)));
    case kBlendDifference:
        return div255(255 * (d + s) - 2 * std::min(s * dA, d * sA));
    case kBlendAdd:
        return std::min(255, d + s);
    case kBlendSubtract:
        return std::max(0, d - s);
    case kBlendInvert:
        // An opaque source yields 255 - d and a fully transparent one leaves d; the source's
        // colour plays no part.
        return div255(255 * (d + sA) - 2 * sA * d);
    case kBlendAlpha:
        return div255(d * sA);
    case kBlendErase:
        return div255(d * (255 - sA));
    case kBlendOverlay:
        // Overlay compares the destination with half its alpha, hardlight the source with half its
        // own; the formulas are shared.
        return overlayLane(s, d, sA, dA, d > (dA >> 1));
    case kBlendHardlight:
        return overlayLane(s, d, sA, dA, s > (sA >> 1));
    default:
        return d;
    }
}

[[gnu::always_inline]] inline int32_t alphaLane(int32_t sA, int32_t dA, int32_t mode)
{
    switch (mode) {
    case kBlendAdd:
    // Subtract lowers the colours but still adds the alphas, so the destination does not become
    // more transparent.
    case kBlendSubtract:
        return std::min(255, dA + sA);
    case kBlendAlpha:
        return div255(dA * sA);
    case kBlendErase:
        return div255(dA * (255 - sA));
    default:
        return alphaOver(sA, dA);
    }
}

inline uint16_t lane(int32_t v) { return uint16_t(v); }

// One pixel by the formulas of 'mode' (3..14).
[[gnu::always_inline]] inline void blendFormulas(const RPixel& s, RPixel& d, int32_t mode)
{
    int32_t sA = s.alpha & 0xff, dA = d.alpha & 0xff;
    RPixel out;
    out.blue = lane(colourLane(s.blue & 0xff, d.blue & 0xff, sA, dA, mode));
    out.green = lane(colourLane(s.green & 0xff, d.green & 0xff, sA, dA, mode));
    out.red = lane(colourLane(s.red & 0xff, d.red & 0xff, sA, dA, mode));
    out.alpha = lane(alphaLane(sA, dA, mode));
    d = out;
}

#if defined(__SSE2__)
// Screen on the low bytes of every lane: div255(255 (d + s) - d s) is
// div255(65025 - (255 - s)(255 - d)), and alpha's alphaOver equals the same
// expression on bytes (the tests check all 65,536 pairs), so two pixels
// take one 16-bit lane form: the product is at most 65025 and the sum
// div255 forms at most 65280. 'inverseS' holds 255 - each source byte.
inline __m128i screenTwo(__m128i inverseS, __m128i d)
{
    // The product fits 16 bits, so its low half is all of it, and 65025 minus it never wraps.
    // short(65025) only carries the bit pattern; the logical shifts read it as unsigned.
    __m128i product = _mm_mullo_epi16(inverseS, _mm_andnot_si128(d, _mm_set1_epi16(0xff)));
    __m128i x = _mm_sub_epi16(_mm_set1_epi16(short(65025)), product);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), _mm_set1_epi16(1)), 8);
}

void screenRunVector(const RPixel* source, RPixel* destination, int32_t count, bool singleSource)
{
    const __m128i lowByte = _mm_set1_epi16(0xff);
    const __m128i single = _mm_andnot_si128(_mm_set1_epi64x(std::bit_cast<long long>(*source)), lowByte);
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        __m128i* d = reinterpret_cast<__m128i*>(destination + i);
        __m128i inverseS = singleSource ? single : _mm_andnot_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)), lowByte);
        _mm_storeu_si128(d, screenTwo(inverseS, _mm_loadu_si128(d)));
    }
    // An odd count leaves one pixel. The 64-bit load and store stay within it, where 128-bit ones
    // would run past the end.
    if (i < count) {
        __m128i* d = reinterpret_cast<__m128i*>(destination + i);
        __m128i inverseS = singleSource ? single : _mm_andnot_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + i)), lowByte);
        _mm_storel_epi64(d, screenTwo(inverseS, _mm_loadl_epi64(d)));
    }
}
#endif

// A span of one mode, the mode a constant: the lane formulas are chosen
// once for the span, not per channel of every pixel; screen has a vector
// form.
template<int32_t Mode>
void blendRun(const RPixel* source, RPixel* destination, int32_t count, bool singleSource)
{
#if defined(__SSE2__)
    if constexpr (Mode == kBlendScreen) {
        if (simdAvailable()) {
            screenRunVector(source, destination, count, singleSource);
            return;
        }
    }
#endif
    if (singleSource) {
        const RPixel s = *source;
        for (int32_t i = 0; i < count; ++i)
            blendFormulas(s, destination[i], Mode);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        blendFormulas(source[i], destination[i], Mode);
}

using BlendRun = void (*)(const RPixel*, RPixel*, int32_t, bool);
// Entries must follow the mode numbers from kBlendMultiply on: mode 14 is index 11. The assertion
// below checks the length, not the order.
constexpr BlendRun kBlendRuns[] = { blendRun<kBlendMultiply>, blendRun<kBlendScreen>, blendRun<kBlendLighten>,
    blendRun<kBlendDarken>, blendRun<kBlendDifference>, blendRun<kBlendAdd>, blendRun<kBlendSubtract>, blendRun<kBlendInvert>,
    blendRun<kBlendAlpha>, blendRun<kBlendErase>, blendRun<kBlendOverlay>, blendRun<kBlendHardlight> };
static_assert(std::size(kBlendRuns) == kBlendHardlight - kBlendMultiply + 1);

} // namespace

void blendPixel(const RPixel& s, RPixel& d, int32_t mode)
{
    if (mode < kBlendMultiply || mode > kBlendHardlight) {
        compositeOver(&s, &d, 1);
        return;
    }
    blendFormulas(s, d, mode);
}

void blendSpan(const RPixel* source, RPixel* destination, int32_t count, int32_t mode, bool singleSource,
    BlendShaderInstance* shader)
{
    if (mode == kBlendShader && shader) {
        // The run is passed through the instance's own fields, so two threads must not blend with
        // one instance at the same time.
        shader->singleColourInput = singleSource;
        shader->destination = destination;
        shader->source = source;
        const int32_t whole = count & ~3;
        if (whole)
            shader->runSpan(whole, 4);
        // A count of 7 becomes a run of 4 and one of 3. Both cursors are set again, so it does not
        // matter where runSpan left them; a single colour's source stays put.
        if (count & 3) {
            shader->destination = destination + whole;
            shader->source = singleSource ? source : source + whole;
            shader->runSpan(count & 3, count & 3);
        }
        return;
    }
    if (mode < kBlendMultiply || mode > kBlendHardlight) {
        if (singleSource)
            compositeSolidSpan(*source, destination, count);
        else
            compositeOver(source, destination, count);
        return;
    }
    kBlendRuns[mode - kBlendMultiply](source, destination, count, singleSource);
}

} // namespace render
