// Gradient sources: set-up, build, the pixel mapping and the procedures.

#include "render/raster/color/Gradient.h"

#include "render/raster/blend/BlendSpan.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/color/GradientMath.h"
#include "render/raster/color/GradientRampCache.h"
#include "render/raster/color/GradientSpans.h"
#include "render/raster/color/PointTransform.h"
#include "render/raster/color/RColor.h"
#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/NeonOps.h"
#include "render/raster/rows/RasterRow.h"
#include "render/raster/rows/RowProcs.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

using namespace gradientmath;

GradientData& dataOf(RColor& source) { return *static_cast<GradientData*>(source.kindData); }
const GradientData& dataOf(const RColor& source) { return *static_cast<const GradientData*>(source.kindData); }

// The fixed mapping of the gradient-space point (gx, gy) to an entry.
int32_t indexAtPoint(const GradientData& d, int32_t gx, int32_t gy)
{
    int32_t n;
    switch (d.type) {
    case GradientData::kRadial: {
        int64_t u = gx >> 14, v = gy >> 14;
        int64_t distance = u * u + v * v;
        n = distance >= 65536 ? 256 : isqrt(distance);
        return std::clamp(n, 0, 256);
    }
    case GradientData::kFocal: {
        double a, b;
        focalTerms(gx * kUnit, gy * kUnit, focalRatio(d.focal), a, b);
        float root = neon::recipRsqrtEstimate(std::max(float(b), 0.00001f));
        n = neon::cvtF32ToS32(neon::mul(neon::add(float(a), root), 256.0f));
        if (n < 0)
            n = 0;
        break;
    }
    default:
        n = 128 + (gx >> 15);
        break;
    }
    return spreadIndex(n, d.spread());
}

// The float mapping of the point (gx, gy) that pixel (x, y) maps to.
RPixel floatAtPoint(const GradientData& d, int32_t gx, int32_t gy, int32_t x, int32_t y)
{
    float t;
    if (d.type == GradientData::kLinear) {
        t = float(gx) * (1.0f / 8388608.0f) + 0.5f;
    } else {
        double a, b;
        double f = d.type == GradientData::kFocal ? focalRatio(d.focal) : 0.0;
        focalTerms(gx * kUnit, gy * kUnit, f, a, b);
        t = float(a + std::sqrt(b));
    }
    return interpolateDithered(d, spreadParameter(t, d.spread()), x, y);
}

void gradientPixelFloat(RColor& source, int32_t x);

// The run's colours through the span kernel of the type and the anti-alias
// size of the build (the float pixel form marks sizes of 8 and above),
// replacing what 'out' holds; false, with 'out' untouched, without the ramp
// the kernel reads.
bool gradientRun(const RColor& source, int32_t x0, int32_t x1, RPixel* out)
{
    int32_t size = source.pixel == gradientPixelFloat ? 8 : 1;
    return gradientSpanKernel(dataOf(source).type, size)(source, x0, x1, out);
}

// gradientRun of the one pixel x: the fixed linear and radial kernels'
// pixel entries, the run of one pixel for the others.
bool gradientRunPixel(const RColor& source, int32_t x, RPixel& out)
{
    if (source.pixel != gradientPixelFloat) {
        int32_t type = dataOf(source).type;
        if (type == GradientData::kRadial)
            return radialGradientPixel(source, x, out);
        if (type != GradientData::kFocal)
            return linearGradientPixel(source, x, out);
    }
    return gradientRun(source, x, x + 1, &out);
}

void gradientPixelFixed(RColor& source, int32_t x)
{
    const GradientData& d = dataOf(source);
    if (d.ramp)
        source.color = RPixel::fromWord(d.ramp[gradientIndexFixed(d, x, source.row->y)]);
}

void gradientPixelFloat(RColor& source, int32_t x)
{
    const GradientData& d = dataOf(source);
    if (!d.floatRamp) {
        gradientPixelFixed(source, x);
        return;
    }
    source.color = gradientPixelFloatAt(d, x, source.row->y);
}

void gradientSpanPlain(RColor& source, int32_t x0, int32_t x1, RPixel* buffer) { gradientRun(source, x0, x1, buffer); }

void gradientSpanLayered(RColor& source, int32_t x0, int32_t x1, RPixel* buffer)
{
    // Source-over of the fixed linear kernel's run in one pass (without a
    // ramp the run is transparent and every pixel below is kept).
    if (source.seeThrough < 2 && source.pixel != gradientPixelFloat && dataOf(source).type == GradientData::kLinear) {
        linearGradientSpanOver(source, x0, x1, buffer);
        return;
    }
    SpanPixels local;
    int32_t n = x1 - x0;
    if (!gradientRun(source, x0, x1, local))
        fillPixels(local, n, RPixel {});
    RColor::mixSpan(source, local, buffer, n);
}

// gradientSpanLayered of the one pixel x.
void gradientSpanLayeredPixel(RColor& source, int32_t x, RPixel& below)
{
    RPixel local;
    if (!gradientRunPixel(source, x, local))
        local = {};
    if (source.seeThrough < 2)
        compositeOverPixel(local, below);
    else
        RColor::mixSpan(source, &local, &below, 1);
}

void gradientFill(RColor& source, int32_t x0, int32_t x1, bool opaque)
{
    const RasterRow& row = *source.row;
    SpanPixels local;
    for (int32_t at = x0; at < x1; at += kMaxSpan) {
        int32_t end = std::min(x1, at + kMaxSpan);
        if (!gradientRun(source, at, end, local))
            fillPixels(local, end - at, RPixel {});
        row.writer(row, at, end, local, opaque);
    }
}

} // namespace

int32_t gradientIndexFixed(const GradientData& d, int32_t x, int32_t y)
{
    int32_t gx, gy;
    transformPointSaturated(d.inverse, int32_t(uint32_t(x) << 8), int32_t(uint32_t(y) << 8), gx, gy);
    return indexAtPoint(d, gx, gy);
}

RPixel gradientPixelFloatAt(const GradientData& d, int32_t x, int32_t y)
{
    int32_t gx, gy;
    transformPointSaturated(d.inverse, int32_t(uint32_t(x) << 8), int32_t(uint32_t(y) << 8), gx, gy);
    return floatAtPoint(d, gx, gy, x, y);
}

void setupGradient(RColor& source, const ColorTransform* transform, bool linear, uint8_t flags, int32_t focal,
    const MATRIX& fillMatrix, const GradientRecord& record)
{
    RColor::setKind(source, ColorKind::Gradient);
    GradientData& d = dataOf(source);
    // Opaque red until the first pixel.
    source.color = { 0, 0, 255, 255 };
    // Type and focal.
    d.flags = flags;
    int32_t focal9 = focal & 0x1ff;
    bool spreads = (flags & GradientData::kSpreadMask) != GradientData::kSpreadPad;
    if (focal9 != 0 || (!linear && spreads)) {
        d.type = GradientData::kFocal;
        d.focal = int16_t(focal9 & 0x100 ? focal9 - 0x200 : focal9);
    } else {
        d.type = linear ? GradientData::kLinear : GradientData::kRadial;
        d.focal = 0;
    }
    // No ramps yet; the matrix and the record.
    d.ramp = nullptr;
    delete[] d.floatRamp;
    d.floatRamp = nullptr;
    d.fillMatrix = fillMatrix;
    d.record = record;
    d.record.count = uint8_t(std::clamp<int32_t>(record.count, 1, GradientRecord::kMaxStops));
    // The stops through the transform, and see-through.
    source.seeThrough = 0;
    for (int32_t i = 0; i < d.record.count; ++i) {
        if (transform && transform->kind != ColorTransform::kIdentity)
            d.record.colors[i] = ColorTransform::applyToColor(*transform, d.record.colors[i]);
        if ((d.record.colors[i] >> 24) != 255)
            source.seeThrough = 1;
    }
}

void buildGradient(RColor& source, const RasterSettings& settings, GradientRampCache* cache)
{
    GradientData& d = dataOf(source);
    // The procedures.
    source.fill = gradientFill;
    source.span = source.seeThrough || source.layerStack ? gradientSpanLayered : gradientSpanPlain;
    source.pixel = gradientPixelFixed;
    // The ramp from the player's cache.
    d.cache = cache;
    d.ramp = d.cache ? d.cache->acquire(d) : nullptr;
    d.rampHasClearEntries = !d.ramp || std::any_of(d.ramp, d.ramp + GradientData::kRampEntries, [](uint32_t w) { return w >> 24 == 0; });
    // The float ramp for the finer sizes.
    if (settings.antialias >= 5) {
        if (!d.floatRamp)
            d.floatRamp = new float[GradientData::kRampEntries][4];
        buildGradientRampFloat(d.record, d.floatRamp, d.linearLight());
        if (settings.antialias >= 8)
            source.pixel = gradientPixelFloat;
    }
}

void releaseGradient(RColor& source)
{
    GradientData& d = dataOf(source);
    if (d.cache && d.ramp)
        d.cache->release(d.ramp);
    d.ramp = nullptr;
    d.cache = nullptr;
    delete[] d.floatRamp;
    d.floatRamp = nullptr;
}

void useLayeredGradientSpan(RColor& source) { source.span = gradientSpanLayered; }

bool gradientSpanPixel(RColor& source, int32_t x, RPixel& below)
{
    if (source.span == gradientSpanLayered) {
        gradientSpanLayeredPixel(source, x, below);
        return true;
    }
    if (source.span == gradientSpanPlain) {
        gradientRunPixel(source, x, below);
        return true;
    }
    return false;
}

} // namespace render
