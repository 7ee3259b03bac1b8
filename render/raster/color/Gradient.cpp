// Gradient sources: set-up, build, the pixel mapping and the procedures.

#include "render/raster/color/Gradient.h"

#include "render/raster/blend/BlendSpan.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/color/GradientRampCache.h"
#include "render/raster/color/PointTransform.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/geometry/ColorTransform.h"
#include "render/raster/kernels/NeonOps.h"
#include "render/raster/rows/RowProcs.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

namespace {

// The 8x8 ordered-dither matrix, entries 0..63.
constexpr uint8_t kBayer8[8][8] = {
    { 0, 32, 8, 40, 2, 34, 10, 42 },
    { 48, 16, 56, 24, 50, 18, 58, 26 },
    { 12, 44, 4, 36, 14, 46, 6, 38 },
    { 60, 28, 52, 20, 62, 30, 54, 22 },
    { 3, 35, 11, 43, 1, 33, 9, 41 },
    { 51, 19, 59, 27, 49, 17, 57, 25 },
    { 15, 47, 7, 39, 13, 45, 5, 37 },
    { 63, 31, 55, 23, 61, 29, 53, 21 },
};

constexpr double kGradientUnit = 1.0 / 4194304.0;   // 2^-22

GradientData& dataOf(RColor& source) { return *static_cast<GradientData*>(source.kindData); }
const GradientData& dataOf(const RColor& source) { return *static_cast<const GradientData*>(source.kindData); }

// The focal ratio, kept inside the circle.
double focalRatio(int16_t focal)
{
    if (focal < -250)
        return -0.9765625;
    if (focal > 250)
        return 0.9765625;
    return focal / 256.0;
}

// t = A + sqrt(B) of the focal form, as A and B.
void focalTerms(double fx, double fy, double f, double& a, double& b)
{
    double k = 1.0 / (1.0 - f * f);
    a = k * f * (fx - f);
    b = k * ((fx - f) * (fx - f) + fy * fy) + a * a;
}

int32_t spreadIndex(int32_t n, uint8_t spread)
{
    if (spread == GradientData::kSpreadPad)
        return std::clamp(n, 0, 256);
    if (spread == GradientData::kSpreadReflect)
        return (n & 0x100 ? n ^ 0xff : n) & 0xff;
    return n & 0xff;
}

// Integer square root, floor.
int32_t isqrt(int64_t d)
{
    int64_t r = int64_t(std::sqrt(double(d)));
    while (r * r > d)
        --r;
    while ((r + 1) * (r + 1) <= d)
        ++r;
    return int32_t(r);
}

// floor(t) for the finite parameters of the mapping, far inside the int64
// range (|t| stays below 2^12).
float floorOf(float t)
{
    float whole = float(int64_t(t));
    return whole > t ? whole - 1.0f : whole;
}

float spreadParameter(float t, uint8_t spread)
{
    if (spread == GradientData::kSpreadReflect) {
        float u = std::fabs(t);
        float whole = floorOf(u);
        float r = u - whole;
        return (int64_t(whole) & 1) ? 1.0f - r : r;
    }
    if (spread == GradientData::kSpreadRepeat)
        return t - floorOf(t);
    return std::clamp(t, 0.0f, 1.0f);
}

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
        focalTerms(gx * kGradientUnit, gy * kGradientUnit, focalRatio(d.focal), a, b);
        float root = neon::recipEstimate(neon::rsqrtEstimate(std::max(float(b), 0.00001f)));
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
        focalTerms(gx * kGradientUnit, gy * kGradientUnit, f, a, b);
        t = float(a + std::sqrt(b));
    }
    // Float spreads treat the unused value 12 as pad.
    uint8_t spread = d.spread() == 12 ? GradientData::kSpreadPad : d.spread();
    t = spreadParameter(t, spread);
    float s = 256.0f * t;   // 0..256: truncation is the floor
    int32_t i = std::clamp(int32_t(s), 0, 256);
    float f = s - float(i);
    int32_t j = std::min(i + 1, 256);
    float dither = float(kBayer8[y & 7][x & 7]) / 64.0f;
    const float* e = d.floatRamp[i];
    const float* g = d.floatRamp[j];
    // Entries and the dither are at least 0: truncation is the floor.
    auto lane = [&](int k) { return uint16_t(std::min(int32_t(e[k] + f * (g[k] - e[k]) + dither), 255)); };
    return { lane(2), lane(1), lane(0), lane(3) };
}

bool stepsExactly(int32_t x0, int32_t x1) { return x0 >= -(1 << 23) && x1 <= (1 << 23); }

void gradientPixelFloat(RColor& source, int32_t x);

// The run's colours, replacing what 'out' holds; nothing without a ramp.
// Sources built for sizes of 8 and above take the float mapping. Returns
// whether 'out' was written.
bool gradientRun(const RColor& source, int32_t x0, int32_t x1, RPixel* out)
{
    const GradientData& d = dataOf(source);
    int32_t y = source.context->currentRow;
    bool floatForm = d.floatRamp && source.pixel == gradientPixelFloat;
    if (!floatForm && !d.ramp)
        return false;
    if (!stepsExactly(x0, x1)) {
        for (int32_t x = x0; x < x1; ++x)
            out[x - x0] = floatForm ? gradientPixelFloatAt(d, x, y) : RPixel::fromWord(d.ramp[gradientIndexFixed(d, x, y)]);
        return true;
    }
    PointStepper points(d.inverse, x0, y);
    int32_t gx, gy;
    if (floatForm) {
        for (int32_t x = x0; x < x1; ++x) {
            points.next(gx, gy);
            out[x - x0] = floatAtPoint(d, gx, gy, x, y);
        }
        return true;
    }
    for (int32_t x = x0; x < x1; ++x) {
        points.next(gx, gy);
        out[x - x0] = RPixel::fromWord(d.ramp[indexAtPoint(d, gx, gy)]);
    }
    return true;
}

void gradientPixelFixed(RColor& source, int32_t x)
{
    const GradientData& d = dataOf(source);
    if (d.ramp)
        source.color = RPixel::fromWord(d.ramp[gradientIndexFixed(d, x, source.context->currentRow)]);
}

void gradientPixelFloat(RColor& source, int32_t x)
{
    const GradientData& d = dataOf(source);
    if (!d.floatRamp) {
        gradientPixelFixed(source, x);
        return;
    }
    source.color = gradientPixelFloatAt(d, x, source.context->currentRow);
}

void gradientSpanPlain(RColor& source, int32_t x0, int32_t x1, RPixel* buffer) { gradientRun(source, x0, x1, buffer); }

void gradientSpanLayered(RColor& source, int32_t x0, int32_t x1, RPixel* buffer)
{
    RPixel local[kMaxSpan];
    int32_t n = x1 - x0;
    if (!gradientRun(source, x0, x1, local))
        std::fill(local, local + n, RPixel {});
    if (source.seeThrough < 2) {
        compositeOver(local, buffer, n);
        return;
    }
    if (source.layerStack)
        applyLevelTables(*source.layerStack, local, n);
    blendSpan(local, buffer, n, source.seeThrough, false, source.blendShaderInput);
}

void gradientFill(RColor& source, int32_t x0, int32_t x1, bool opaque)
{
    RasterContext& c = *source.context;
    RPixel local[kMaxSpan];
    for (int32_t at = x0; at < x1; at += kMaxSpan) {
        int32_t end = std::min(x1, at + kMaxSpan);
        if (!gradientRun(source, at, end, local))
            std::fill(local, local + (end - at), RPixel {});
        c.rowWriter(c, at, end, local, opaque);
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
    // 1. Opaque red until the first pixel.
    source.color = { 0, 0, 255, 255 };
    // 2. Type and focal.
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
    // 3. No ramps yet; the matrix and the record.
    d.ramp = nullptr;
    delete[] d.floatRamp;
    d.floatRamp = nullptr;
    d.fillMatrix = fillMatrix;
    d.record = record;
    d.record.count = uint8_t(std::clamp<int32_t>(record.count, 1, GradientRecord::kMaxStops));
    // 4. The stops through the transform, and see-through.
    source.seeThrough = 0;
    for (int32_t i = 0; i < d.record.count; ++i) {
        if (transform && transform->kind != ColorTransform::kIdentity)
            d.record.colors[i] = ColorTransform::applyToColor(*transform, d.record.colors[i]);
        if ((d.record.colors[i] >> 24) != 255)
            source.seeThrough = 1;
    }
}

void buildGradient(RColor& source, RasterContext& context)
{
    GradientData& d = dataOf(source);
    // 1. The procedures.
    source.fill = gradientFill;
    source.span = source.seeThrough || source.layerStack ? gradientSpanLayered : gradientSpanPlain;
    source.pixel = gradientPixelFixed;
    // 2. The ramp from the player's cache.
    d.cache = context.host ? context.host->gradientRampCache() : nullptr;
    d.ramp = d.cache ? d.cache->acquire(d) : nullptr;
    // 3. The float ramp for the finer sizes.
    if (context.antialias >= 5) {
        if (!d.floatRamp)
            d.floatRamp = new float[GradientData::kRampEntries][4];
        buildGradientRampFloat(d.record, d.floatRamp, d.linearLight());
        if (context.antialias >= 8)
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

} // namespace coreplayer
