// The inverse fill matrices of bitmap and gradient sources (device
// sub-samples back to bitmap pixels or gradient space), the bitmap's
// transparency and solid fallback, and the span cache.

#include "player/loading/shapes/ShapeParser.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/fills/BitmapFills.h"
#include "player/display/runner/ScriptPlayer.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/color/Gradient.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/context/RasterHost.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace coreplayer {

namespace {

// Converting a double outside the int32 range is undefined, so infinities and NaN become 0 and the
// rest is clamped: 3e9 gives 2147483647, -1.9 gives -1.
int32_t truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
}

// F then D in single precision, translations times 65536; in float or in
// 16.16 fixed form.
render::MATRIX floatProduct(const render::MATRIX& fill, const render::MATRIX& device, bool floatForm)
{
    render::MATRIX f = fill, d = device;
    render::MATRIX::toFloat(f);
    render::MATRIX::toFloat(d);
    float a = f.fl.a * d.fl.a + f.fl.b * d.fl.c, b = f.fl.a * d.fl.b + f.fl.b * d.fl.d;
    float c = f.fl.c * d.fl.a + f.fl.d * d.fl.c, dd = f.fl.c * d.fl.b + f.fl.d * d.fl.d;
    // The fill's translation passes through the device's linear part before the device's own is
    // added: fill.tx 10, d.a 2, d.c 0 and device.tx 5 give 25, stored below as 1638400.
    float tx = float(fill.tx) * d.fl.a + float(fill.ty) * d.fl.c + float(device.tx);
    float ty = float(fill.tx) * d.fl.b + float(fill.ty) * d.fl.d + float(device.ty);
    render::MATRIX out;
    out.type = render::MATRIX::kFloat;
    out.fl = { a, b, c, dd };
    if (!floatForm)
        render::MATRIX::toFixed(out);
    out.tx = truncated(double(tx) * 65536.0);
    out.ty = truncated(double(ty) * 65536.0);
    return out;
}

render::MATRIX scaledTranslation(const render::MATRIX& m, int32_t factor)
{
    render::MATRIX r = m;
    r.tx = int32_t(int64_t(m.tx) * factor);
    r.ty = int32_t(int64_t(m.ty) * factor);
    return r;
}

} // namespace

// Without a raster context nothing is set, and the source keeps its old inverse. 'extra' is a
// further matrix: mode 0 applies it between fill and device, mode 1 after the device.
void ShapeParser::setupColor(render::RColor& source, bool buildCache, const render::MATRIX* extra, int mode)
{
    render::RasterContext* context = rasterContext;
    if (!context)
        return;
    int32_t v = version();
    bool known = m_movie != nullptr;
    bool floatForm = context->target().host && context->target().host->isVersion8Content();
    render::MATRIX device = m_matrix;
    // The context's scale is removed once: here from the device matrix for older or unknown
    // content, or from the finished product further down for version 7 and up.
    if (!known || v < 7)
        context->unscaleMatrix(m_matrix, device);

    if (source.kind == render::ColorKind::Bitmap) {
        render::BitmapFillData& data = render::bitmapDataOf(source);
        const int32_t size = context->settings().antialias;
        // The direct computation serves only version 8 and up without an extra matrix; if it
        // declines, the general path below does the work.
        bool done = !extra && v >= 8 && computeBitmapFillMatrix(m_matrix, data.fillMatrix, size, data.inverse, true);
        if (!done) {
            render::MATRIX f = data.fillMatrix;
            if (extra && mode == 0) {
                render::MATRIX g;
                render::MATRIX::concatToFloat(f, *extra, g, false);
                f = g;
            }
            // The fixed product needs translations times 65536. 0x7fff becomes 2147418112 and
            // still fits 32 bits, but 0x8000 would become 2^31, so such fills take the float
            // product, which clamps.
            if (f.tx < 0x8000 && f.ty < 0x8000) {
                render::MATRIX fs = scaledTranslation(f, 65536), ds = scaledTranslation(device, 65536);
                render::MATRIX::concat(fs, ds, f);
            } else {
                f = floatProduct(f, device, floatForm);
            }
            render::MATRIX inverse;
            if (extra && mode == 1) {
                // The product's translations are already times 65536, so the extra matrix is
                // brought to the same scale before joining it.
                render::MATRIX e = scaledTranslation(*extra, 65536), g;
                render::MATRIX::concatToFloat(f, e, g, false);
                f = g;
            }
            if (known && v >= 7)
                context->unscaleMatrixInPlace(f);
            render::MATRIX::invert(f, inverse, floatForm);
            // The inverse ends in fixed form whichever form the inversion used, to agree with the
            // type set below.
            render::MATRIX::toFixed(inverse);
            data.inverse = inverse;
        }
        data.inverse.type = render::MATRIX::kFixedInverse;
        // A null bitmap adds no transparency of its own; then only the colour transform counts.
        source.seeThrough = reducesAlpha(colorTransform) || (data.bitmap && data.bitmap->hasAlpha()) ? 1 : 0;
        // Done last in this branch, since it turns the source into a solid colour and the bitmap's
        // data no longer applies.
        if (!render::bitmapUsable(data.bitmap))
            render::RColor::setupSolid(source, nullptr, 255, 0, 0, 255);
    } else if (source.kind == render::ColorKind::Gradient) {
        auto& data = *static_cast<render::GradientData*>(source.kindData);
        // The factor scales the gradient's own translation: a tx of 20 becomes 5120 for pad and
        // 5100 for the other spreads. The device translation is times 256 in both cases.
        int32_t factor = data.spread() == render::GradientData::kSpreadPad ? 256 : 255;
        render::MATRIX g = data.fillMatrix;
        // Joined before any scaling, while both translations are still in their plain units. The
        // copy in 'first' keeps the input apart from the output, which is g itself.
        if (extra && mode == 0) {
            render::MATRIX e = *extra, first = g;
            render::MATRIX::concat(first, e, g);
        }
        render::MATRIX gs = scaledTranslation(g, factor), ds = scaledTranslation(device, 256);
        render::MATRIX::concat(gs, ds, g);
        if (extra && mode == 1) {
            render::MATRIX e = scaledTranslation(*extra, factor), first = g;
            render::MATRIX::concat(first, e, g);
        }
        if (known && v >= 7)
            context->unscaleMatrixInPlace(g);
        render::MATRIX inverse;
        render::MATRIX::invert(g, inverse, floatForm);
        render::MATRIX::toFixed(inverse);
        inverse.type = render::MATRIX::kFixedInverse;
        data.inverse = inverse;
    }
    // Runs after the branches so that the cache is built from the final source, including a bitmap
    // that has just become solid. Other kinds of source come straight here.
    if (buildCache)
        render::RColor::buildCache(source, context);
}

} // namespace coreplayer
