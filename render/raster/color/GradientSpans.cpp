#include "render/raster/color/GradientSpans.h"

#include "base/Saturating.h"
#include "render/raster/color/Gradient.h"
#include "render/raster/color/GradientMath.h"
#include "render/raster/color/PointTransform.h"
#include "render/raster/color/RColor.h"
#include "render/raster/kernels/SourceOverLanes.h"
#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/primitives/FixedPoint.h"
#include "render/raster/primitives/NeonOps.h"
#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/primitives/SPoint.h"
#include "render/raster/rows/RasterRow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace render {

using namespace gradientmath;

namespace {

const GradientData& dataOf(const RColor& source) { return *static_cast<const GradientData*>(source.kindData); }

// The run's first point through MATRIX::transformPoint (the fixed kernels).
SPOINT firstPoint(const GradientData& d, int32_t x0, int32_t y)
{
    SPOINT p;
    MATRIX::transformPoint(d.inverse, { int32_t(uint32_t(x0) << 8), int32_t(uint32_t(y) << 8) }, p);
    return p;
}

// The x of the run's first point as MATRIX::transformPoint gives it: in
// the fixed form a x + c y + tx in wrapping sums (c y is 0 where the cross
// terms are), without the call and the y the linear kernel does not read.
int32_t firstX(const GradientData& d, int32_t x0, int32_t y)
{
    const MATRIX& m = d.inverse;
    if (m.isFloat())
        return firstPoint(d, x0, y).x;
    return fixedMul(m.fx.a, int32_t(uint32_t(x0) << 8)) + fixedMul(m.fx.c, int32_t(uint32_t(y) << 8)) + m.tx;
}

// 32-bit wrapping sums of the steps.
int32_t stepped(int32_t start, int32_t step, int32_t k) { return int32_t(uint32_t(start) + uint32_t(step) * uint32_t(k)); }

// The forward-difference terms of t = A + sqrt(B) along a run.
struct FocalSteps {
    double a, da, b, l, k;
};

FocalSteps focalSteps(const GradientData& d, int32_t x0, int32_t y, double f)
{
    int32_t gx, gy;
    transformPointSaturated(d.inverse, int32_t(uint32_t(x0) << 8), int32_t(uint32_t(y) << 8), gx, gy);
    double x = gx * kUnit, yy = gy * kUnit;
    double ax = d.inverse.fx.a * (1.0 / 1073741824.0), ay = d.inverse.fx.b * (1.0 / 1073741824.0);   // 2^-30
    double k = 1.0 / (1.0 - f * f);
    FocalSteps s;
    s.a = k * f * (x - f);
    s.da = k * f * ax;
    s.b = k * ((x - f) * (x - f) + yy * yy) + s.a * s.a;
    double h = 2.0 * s.da * s.da;
    double i = 2.0 * k * (ax * ax + ay * ay);
    s.l = i / 2.0 + 2.0 * k * (ay * yy + ax * (x - f)) + (2.0 * s.da * s.a + h / 2.0);
    s.k = h + i;
    return s;
}

// Fixed spreads of the estimate form, which converts without sign for
// reflect and repeat.
template<uint8_t Spread>
int32_t estimateIndexOf(float t256)
{
    if constexpr (Spread == GradientData::kSpreadPad)
        return spreadIndexOf<Spread>(neon::cvtF32ToS32(t256));
    else
        return spreadIndexOf<Spread>(int32_t(neon::cvtF32ToU32(t256)));
}

int32_t estimateIndex(float t256, uint8_t spread)
{
    if (spread == GradientData::kSpreadPad)
        return estimateIndexOf<GradientData::kSpreadPad>(t256);
    if (spread == GradientData::kSpreadReflect)
        return estimateIndexOf<GradientData::kSpreadReflect>(t256);
    return estimateIndexOf<GradientData::kSpreadRepeat>(t256);
}

// The estimate form for one spread: ramp index k for pixel k. The steps
// are flushed once, so that no sum is subnormal and addNormal is add; the
// root is the reciprocal estimate's normal number, infinity, zero or NaN,
// so a + root is add's and the product by 256 (exact up to an infinity)
// mul's. Centred (a and da zero) adds nothing: 0 + root is root for each
// of those roots (the index of a NaN is 0 either way).
template<uint8_t Spread, bool Centred, typename Each>
void focalEstimateRun(const FocalEstimateSteps& steps, int32_t count, Each&& each)
{
    float a = neon::flush(steps.a), da = neon::flush(steps.da), b = neon::flush(steps.b), l = neon::flush(steps.l),
          kk = neon::flush(steps.k);
    for (int32_t k = 0; k < count; ++k) {
        float root = neon::recipRsqrtEstimate(std::max(b, 0.00001f));
        float t = Centred ? root : neon::addNormal(a, root);
        each(k, estimateIndexOf<Spread>(t * 256.0f));
        b = neon::addNormal(b, l);
        l = neon::addNormal(l, kk);
        if constexpr (!Centred)
            a = neon::addNormal(a, da);
    }
}

template<typename Each>
void focalEstimateForm(const FocalEstimateSteps& s, uint8_t spread, int32_t count, Each&& each)
{
    bool centred = s.a == 0 && s.da == 0;
    auto run = [&]<uint8_t Spread>() {
        if (centred)
            focalEstimateRun<Spread, true>(s, count, each);
        else
            focalEstimateRun<Spread, false>(s, count, each);
    };
    if (spread == GradientData::kSpreadPad)
        run.template operator()<GradientData::kSpreadPad>();
    else if (spread == GradientData::kSpreadReflect)
        run.template operator()<GradientData::kSpreadReflect>();
    else
        run.template operator()<GradientData::kSpreadRepeat>();
}

// Steps the double focal form along the run: t for pixel k.
template<typename Each>
void focalRunDouble(FocalSteps s, int32_t count, Each&& each)
{
    double root = std::sqrt(std::max(s.b, 0.0));
    for (int32_t k = 0; k < count; ++k) {
        double b = std::max(s.b, 0.0);
        if ((count - k) & 16) {
            root = std::sqrt(b);
        } else if (root > 0.0) {
            root = (root + b / root) / 2.0;
            root = (root + b / root) / 2.0;
        } else {
            root = std::sqrt(b);
        }
        each(k, s.a + root);
        s.b += s.l;
        s.l += s.k;
        s.a += s.da;
    }
}

// nearest(t * 256), ties to even, saturated.
int32_t nearestIndex(double t)
{
    return base::saturatingToInt32(std::nearbyint(t * 256.0));
}

// The ramp entry of the linear position 'at'.
template<int Spread>
uint32_t linearWordOf(const uint32_t* ramp, int32_t at) { return ramp[spreadIndexOf<Spread>(128 + (at >> 15))]; }

uint32_t linearWord(const uint32_t* ramp, int32_t at, uint8_t spread) { return ramp[spreadIndex(128 + (at >> 15), spread)]; }

// The ramp entry of the radial point (gx, gy).
uint32_t radialWord(const uint32_t* ramp, int32_t gx, int32_t gy)
{
    int64_t u = gx >> 14, v = gy >> 14;
    int64_t distance = u * u + v * v;
    return ramp[distance >= 65536 ? 256 : isqrt(distance)];
}

// Where a linear run's pixels go, pixel k of the run to element k: stored
// in place of what is there, or composited source-over it by
// compositeOverPixel's rule (the run's colours into a buffer and then
// compositeOver, in one pass).
struct StorePixels {
    RPixel* out;
    void one(int32_t k, RPixel p) const { out[k] = p; }
    void run(int32_t k, int32_t n, RPixel p) const { fillPixels(out + k, n, p); }
#if defined(__SSE2__)
    // Pixels k .. k + 3 from their words; k and k + 1 from the low two.
    void four(int32_t k, __m128i words) const
    {
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(words, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 2), _mm_unpackhi_epi8(words, zero));
    }
    void two(int32_t k, __m128i words) const
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(words, _mm_setzero_si128()));
    }
#endif
};

// Kept: the run may hold a source alpha of 0; without, none is there.
template<bool Kept>
struct OverPixels {
    RPixel* below;
    void one(int32_t k, RPixel p) const { compositeOverPixel(p, below[k]); }
    void run(int32_t k, int32_t n, RPixel p) const
    {
        if (n > 0)
            compositeOverColour(p, below + k, n);
    }
#if defined(__SSE2__)
    void four(int32_t k, __m128i words) const
    {
        const __m128i zero = _mm_setzero_si128();
        __m128i* d = reinterpret_cast<__m128i*>(below + k);
        __m128i d0 = _mm_loadu_si128(d), d1 = _mm_loadu_si128(d + 1);
        _mm_storeu_si128(d, over(_mm_unpacklo_epi8(words, zero), d0));
        _mm_storeu_si128(d + 1, over(_mm_unpackhi_epi8(words, zero), d1));
    }
    void two(int32_t k, __m128i words) const
    {
        __m128i* d = reinterpret_cast<__m128i*>(below + k);
        _mm_storeu_si128(d, over(_mm_unpacklo_epi8(words, _mm_setzero_si128()), _mm_loadu_si128(d)));
    }
    static __m128i over(__m128i s, __m128i d) { return Kept ? overlanes::overTwo(s, d) : overlanes::overTwoNoneKept(s, d); }
#endif
};

// The ramp index of a linear run's pixels: spreadIndex for one spread,
// with the position stepped by wrapping 32-bit sums.
template<int Spread, typename Sink>
void linearRun(const uint32_t* ramp, int32_t start, int32_t step, int32_t count, const Sink& sink)
{
    uint32_t at = uint32_t(start);
    for (int32_t k = 0; k < count; ++k, at += uint32_t(step))
        sink.one(k, RPixel::fromWord(linearWordOf<Spread>(ramp, int32_t(at))));
}

// Positions below this take entry 0 (128 + (at >> 15) <= 0), from this one
// on entry 256.
constexpr int32_t kPadLow = -127 * 32768;
constexpr int32_t kPadHigh = 128 * 32768;

// How many of the positions at, at + step, at + 2 step, ... lie below
// 'bound' stepping up (step > 0), or at or above it stepping down.
int64_t positionsBefore(int64_t at, int32_t step, int64_t bound)
{
    if (step > 0)
        return at < bound ? (bound - at + step - 1) / step : 0;
    return at >= bound ? (at - bound) / -int64_t(step) + 1 : 0;
}

// Pixels k.. of a pad run that does not wrap, while its position (stepped
// up or down) stays inside the ramp, from 'inside', the ramp's entry 128;
// answers the first pixel past them. The vector form converts four entries
// a pass, then two.
template<typename Sink>
int32_t padInside(const uint32_t* inside, int64_t at, int32_t step, int32_t k, int32_t count, const Sink& sink)
{
    const int32_t end = k + int32_t(std::min<int64_t>(positionsBefore(at, step, step > 0 ? kPadHigh : kPadLow), count - k));
#if defined(__SSE2__)
    if (simdAvailable()) {
        const int64_t s = step;
        for (; k + 4 <= end; k += 4, at += 4 * s) {
            __m128i w01 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(inside[at >> 15])),
                _mm_cvtsi32_si128(int(inside[(at + s) >> 15])));
            __m128i w23 = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(inside[(at + 2 * s) >> 15])),
                _mm_cvtsi32_si128(int(inside[(at + 3 * s) >> 15])));
            sink.four(k, _mm_unpacklo_epi64(w01, w23));
        }
        if (k + 2 <= end) {
            sink.two(k, _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(inside[at >> 15])), _mm_cvtsi32_si128(int(inside[(at + s) >> 15]))));
            k += 2;
            at += 2 * s;
        }
    }
#endif
    for (; k < end; ++k, at += step)
        sink.one(k, RPixel::fromWord(inside[at >> 15]));
    return k;
}

// linearRun of the pad spread. A run whose sums do not wrap steps its
// position one way, so it is at most three pieces: pixels padded with one
// end's colour (those before kPadLow stepping up, at or above kPadHigh
// stepping down), pixels inside the ramp (no clamp needed), pixels padded
// with the other end's; a run that wraps takes the general loop.
template<typename Sink>
void linearRunPad(const uint32_t* ramp, int32_t start, int32_t step, int32_t count, const Sink& sink)
{
    if (count <= 0)
        return;
    const int64_t last = int64_t(start) + int64_t(step) * (count - 1);
    if (last < INT32_MIN || last > INT32_MAX) {
        linearRun<GradientData::kSpreadPad>(ramp, start, step, count, sink);
        return;
    }
    int32_t k = int32_t(std::min<int64_t>(positionsBefore(start, step, step > 0 ? kPadLow : kPadHigh), count));
    sink.run(0, k, RPixel::fromWord(ramp[step > 0 ? 0 : 256]));
    k = padInside(ramp + 128, start + int64_t(step) * k, step, k, count, sink);
    sink.run(k, count - k, RPixel::fromWord(ramp[step > 0 ? 256 : 0]));
}

// The fixed linear kernel into a sink.
template<typename Sink>
bool linearSpanInto(const RColor& source, int32_t x0, int32_t x1, const Sink& sink)
{
    const GradientData& d = dataOf(source);
    if (!d.ramp)
        return false;
    int32_t px = firstX(d, x0, source.row->y);
    int32_t sx = d.inverse.fx.a >> 8;   // 0 for a in 0..255: one colour
    int32_t count = x1 - x0;
    uint8_t spread = d.spread();
    if (sx == 0) {
        sink.run(0, count, RPixel::fromWord(linearWord(d.ramp, px, spread)));
        return true;
    }
    if (spread == GradientData::kSpreadPad)
        linearRunPad(d.ramp, px, sx, count, sink);
    else if (spread == GradientData::kSpreadReflect)
        linearRun<GradientData::kSpreadReflect>(d.ramp, px, sx, count, sink);
    else
        linearRun<GradientData::kSpreadRepeat>(d.ramp, px, sx, count, sink);
    return true;
}

} // namespace

float gradientSpread(uint8_t spread, float t) { return spreadParameter(t, spread); }

void focalEstimateIndices(const FocalEstimateSteps& steps, uint8_t spread, int32_t count, int32_t* out)
{
    focalEstimateForm(steps, spread, count, [&](int32_t k, int32_t n) { out[k] = n; });
}

void focalEstimateIndicesReference(const FocalEstimateSteps& steps, uint8_t spread, int32_t count, int32_t* out)
{
    float a = steps.a, da = steps.da, b = steps.b, l = steps.l, kk = steps.k;
    for (int32_t k = 0; k < count; ++k) {
        float root = neon::recipEstimate(neon::rsqrtEstimate(std::max(b, 0.00001f)));
        out[k] = estimateIndex(neon::mul(neon::add(a, root), 256.0f), spread);
        b = neon::add(b, l);
        l = neon::add(l, kk);
        a = neon::add(a, da);
    }
}

bool linearGradientSpan(const RColor& source, int32_t x0, int32_t x1, RPixel* out)
{
    return linearSpanInto(source, x0, x1, StorePixels { out });
}

bool linearGradientSpanOver(const RColor& source, int32_t x0, int32_t x1, RPixel* below)
{
    if (dataOf(source).rampHasClearEntries)
        return linearSpanInto(source, x0, x1, OverPixels<true> { below });
    return linearSpanInto(source, x0, x1, OverPixels<false> { below });
}

bool radialGradientSpan(const RColor& source, int32_t x0, int32_t x1, RPixel* out)
{
    const GradientData& d = dataOf(source);
    if (!d.ramp)
        return false;
    SPOINT p = firstPoint(d, x0, source.row->y);
    int32_t sx = d.inverse.fx.a >> 8, sy = d.inverse.fx.b >> 8;
    for (int32_t k = 0; k < x1 - x0; ++k)
        out[k] = RPixel::fromWord(radialWord(d.ramp, stepped(p.x, sx, k), stepped(p.y, sy, k)));
    return true;
}

// The first pixel of a run is its start: the one-pixel runs without the
// steps. A pad run of one pixel is the clamped entry (linearRunPad's pieces
// of one pixel each take it).
bool linearGradientPixel(const RColor& source, int32_t x, RPixel& out)
{
    const GradientData& d = dataOf(source);
    if (!d.ramp)
        return false;
    out = RPixel::fromWord(linearWord(d.ramp, firstX(d, x, source.row->y), d.spread()));
    return true;
}

bool radialGradientPixel(const RColor& source, int32_t x, RPixel& out)
{
    const GradientData& d = dataOf(source);
    if (!d.ramp)
        return false;
    SPOINT p = firstPoint(d, x, source.row->y);
    out = RPixel::fromWord(radialWord(d.ramp, p.x, p.y));
    return true;
}

bool focalGradientSpan(const RColor& source, int32_t x0, int32_t x1, RPixel* out)
{
    const GradientData& d = dataOf(source);
    if (!d.ramp)
        return false;
    int32_t count = x1 - x0;
    FocalSteps s = focalSteps(d, x0, source.row->y, focalRatio(d.focal));
    uint8_t spread = d.spread();
    if (d.focal >= -127 && d.focal <= 127) {
        FocalEstimateSteps e { float(s.a), float(s.da), float(s.b), float(s.l), float(s.k) };
        const uint32_t* ramp = d.ramp;
        focalEstimateForm(e, spread, count, [&](int32_t k, int32_t n) { out[k] = RPixel::fromWord(ramp[n]); });
        return true;
    }
    focalRunDouble(s, count, [&](int32_t k, double t) {
        out[k] = RPixel::fromWord(d.ramp[spreadIndex(nearestIndex(t), spread)]);
    });
    return true;
}

bool linearGradientSpanSmooth(const RColor& source, int32_t x0, int32_t x1, RPixel* out)
{
    const GradientData& d = dataOf(source);
    if (!d.floatRamp)
        return false;
    int32_t y = source.row->y;
    int32_t gx, gy;
    transformPointSaturated(d.inverse, int32_t(uint32_t(x0) << 8), int32_t(uint32_t(y) << 8), gx, gy);
    int32_t sx = d.inverse.fx.a >> 8;
    for (int32_t k = 0; k < x1 - x0; ++k) {
        float t = float(stepped(gx, sx, k)) * (1.0f / 8388608.0f) + 0.5f;
        out[k] = interpolateDithered(d, gradientSpread(d.spread(), t), x0 + k, y);
    }
    return true;
}

bool radialGradientSpanSmooth(const RColor& source, int32_t x0, int32_t x1, RPixel* out)
{
    const GradientData& d = dataOf(source);
    if (!d.floatRamp)
        return false;
    int32_t y = source.row->y;
    double f = d.type == GradientData::kFocal ? focalRatio(d.focal) : 0.0;
    FocalSteps s = focalSteps(d, x0, y, f);
    for (int32_t k = 0; k < x1 - x0; ++k) {
        float t = float(s.a + std::sqrt(std::max(s.b, 0.0)));
        out[k] = interpolateDithered(d, gradientSpread(d.spread(), t), x0 + k, y);
        s.b += s.l;
        s.l += s.k;
        s.a += s.da;
    }
    return true;
}

GradientSpanKernel gradientSpanKernel(int32_t type, int32_t antialias)
{
    if (antialias >= 8)
        return type == GradientData::kLinear ? linearGradientSpanSmooth : radialGradientSpanSmooth;
    if (type == GradientData::kRadial)
        return radialGradientSpan;
    if (type == GradientData::kFocal)
        return focalGradientSpan;
    return linearGradientSpan;
}

} // namespace render
