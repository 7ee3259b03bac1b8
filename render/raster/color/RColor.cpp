#include "render/raster/color/RColor.h"

#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/bitmap/BitmapFillSpans.h"
#include "render/raster/bitmap/TriangleFill.h"
#include "render/raster/blend/BlendSpan.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/color/ColorTable.h"
#include "render/raster/color/Gradient.h"
#include "render/raster/color/ShaderFill.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "render/raster/glyphs/GlyphSpans.h"
#include "render/raster/rows/RowProcs.h"
#include "render/raster/tables/RasterTables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace coreplayer {

void solidSpan(RColor& source, int32_t x0, int32_t x1, RPixel* buffer);
void buildSolid(RColor& source, const RasterContext& context);

namespace {

void clearRowFill(RColor& source, int32_t x0, int32_t x1, bool)
{
    RasterContext& c = *source.context;
    if (c.target().pixelFormat == kRasterFormat16)
        std::memset(c.row().pixels + intptr_t(x0) * 2, 0, size_t(x1 - x0) * 2);
    else
        std::memset(c.row().pixels + intptr_t(x0) * 4, 0, size_t(x1 - x0) * 4);
}

void zeroSpan(RColor&, int32_t x0, int32_t x1, RPixel* buffer) { std::fill(buffer, buffer + (x1 - x0), RPixel {}); }

void zeroPixel(RColor& source, int32_t) { source.color = {}; }

void installNoops(RColor& source)
{
    source.fill = noopFill;
    source.span = noopSpan;
    source.pixel = defaultPixel;
}

// The kind-0 block: a 4x4 pattern of 16-bit pixels or one 32-bit word.
constexpr size_t kSolidBlockBytes = 16 * sizeof(uint16_t);

void freeKindData(RColor& source)
{
    switch (source.kind) {
    case ColorKind::Solid:
        std::free(source.kindData);
        break;
    case ColorKind::Shader: {
        auto* data = static_cast<ShaderRecord*>(source.kindData);
        if (data)
            delete data->colorTable;
        delete data;
        break;
    }
    case ColorKind::Gradient: {
        auto* data = static_cast<GradientData*>(source.kindData);
        if (data)
            delete[] data->floatRamp;
        delete data;
        break;
    }
    case ColorKind::Bitmap:
        delete static_cast<BitmapFillData*>(source.kindData);
        break;
    case ColorKind::SubpixelGlyphs:
    case ColorKind::GreyGlyphs:
        delete static_cast<GlyphImageRun*>(source.kindData);
        break;
    case ColorKind::TriangleBitmap:
        delete static_cast<TriangleBitmapData*>(source.kindData);
        break;
    default:
        // Kinds 5 and 8 have none; the others' blocks belong to their setups.
        break;
    }
    source.kindData = nullptr;
}

} // namespace

void noopFill(RColor&, int32_t, int32_t, bool) { }
void noopSpan(RColor&, int32_t, int32_t, RPixel*) { }

void defaultPixel(RColor& source, int32_t x)
{
    if (source.kind != ColorKind::Clear || !source.context || !source.context->row().pixels)
        return;
    RasterContext& c = *source.context;
    if (c.target().pixelFormat == kRasterFormat16)
        std::memset(c.row().pixels + intptr_t(x) * 2, 0, 2);
    else
        std::memset(c.row().pixels + intptr_t(x) * 4, 0, 4);
}

RColor::RColor(bool noCopies)
    : fill(noopFill)
    , span(noopSpan)
    , pixel(defaultPixel)
{
    if (!noCopies) {
        int32_t n = rasterWorkerCount();
        workerCopies = new RColor*[size_t(n)]();
    }
}

RColor::~RColor() { destroy(*this); }

RColor* RColor::create(void* memory, bool noCopies) { return new (memory) RColor(noCopies); }

void RColor::destroy(RColor& source)
{
    releaseCache(source);
    releaseLayerStack(source);
    freeKindData(source);
    delete[] source.bounds;
    source.bounds = nullptr;
    delete[] source.workerCopies;
    source.workerCopies = nullptr;
}

void RColor::setKind(RColor& source, ColorKind k)
{
    // The same kind keeps its data, except a solid that has none yet.
    if (k == source.kind && !(k == ColorKind::Solid && !source.kindData))
        return;
    // Drop the current data and the bounds pair.
    freeKindData(source);
    delete[] source.bounds;
    source.bounds = nullptr;
    // The new kind's block.
    if (k == ColorKind::Solid)
        source.kindData = std::malloc(kSolidBlockBytes);
    else if (k == ColorKind::Shader)
        source.kindData = new ShaderRecord {};
    else if (k == ColorKind::Gradient)
        source.kindData = new GradientData {};
    else if (k == ColorKind::Bitmap)
        source.kindData = new BitmapFillData {};
    else if (k == ColorKind::TriangleBitmap)
        source.kindData = new TriangleBitmapData {};
    else if (k == ColorKind::SubpixelGlyphs || k == ColorKind::GreyGlyphs)
        source.kindData = new GlyphImageRun;
    if (k == ColorKind::Clear)
        source.savedKind = source.kind;
    source.kind = k;
}

void RColor::buildCache(RColor& source, RasterContext* context)
{
    // Built already.
    if (source.isBuilt())
        return;
    // Nothing to paint into.
    source.context = context;
    if (!context || !context->target().store) {
        installNoops(source);
        return;
    }
    // By kind.
    const RasterTables& tables = rasterInitTables();
    switch (source.kind) {
    case ColorKind::Solid:
        source.fill = tables.solidFills[context->target().pixelFormat];
        source.span = solidSpan;
        source.pixel = defaultPixel;
        if (!source.kindData)
            source.kindData = std::malloc(kSolidBlockBytes);
        buildSolid(source, *context);
        break;
    case ColorKind::Gradient:
        buildGradient(source, *context);
        break;
    case ColorKind::Bitmap:
        if (!buildBitmap(source, *context)) {
            // A bitmap that cannot be used paints transparent black (black
            // for an opaque source, whose fill forces alpha 255).
            uint8_t seeThrough = source.seeThrough;
            RColor::setKind(source, ColorKind::Solid);
            source.color = {};
            source.seeThrough = seeThrough;
            buildCache(source, context);
            return;
        }
        break;
    case ColorKind::SubpixelGlyphs:
        source.fill = noopFill;
        source.span = subpixelGlyphSpan;
        source.pixel = subpixelGlyphPixel;
        break;
    case ColorKind::GreyGlyphs:
        source.fill = noopFill;
        source.span = greyGlyphSpan;
        source.pixel = greyGlyphPixel;
        break;
    case ColorKind::TriangleBitmap:
        if (!buildTriangleBitmap(source, *context)) {
            // Painted as a solid of the source's colour.
            RPixel colour = source.color;
            uint8_t seeThrough = source.seeThrough;
            RColor::setKind(source, ColorKind::Solid);
            source.color = colour;
            source.seeThrough = seeThrough;
            buildCache(source, context);
            return;
        }
        break;
    case ColorKind::Shader:
        buildShader(source, *context);
        break;
    case ColorKind::ClipMask:
        break;
    case ColorKind::Clear:
        source.fill = clearRowFill;
        source.span = zeroSpan;
        source.pixel = zeroPixel;
        break;
    default:
        // A kind this rasteriser does not know paints nothing.
        installNoops(source);
        return;
    }
    // Built.
    source.flags |= kBuiltFlag;
    source.pixelKey = kNoPixel;
}

void RColor::releaseCache(RColor& source)
{
    if (source.isBuilt()) {
        source.flags &= uint8_t(~kBuiltFlag);
        if (source.kind == ColorKind::Solid) {
            std::free(source.kindData);
            source.kindData = nullptr;
        } else if (source.kind == ColorKind::Gradient) {
            releaseGradient(source);
        } else if (source.kind == ColorKind::Bitmap) {
            releaseBitmap(source);
        } else if (source.kind == ColorKind::TriangleBitmap) {
            releaseTriangleBitmap(source);
        } else if (source.kind == ColorKind::Shader) {
            // A worker copy's record shares the colour table.
            if (!source.isWorkerCopy)
                releaseShader(source);
        } else if (source.kind == ColorKind::SubpixelGlyphs || source.kind == ColorKind::GreyGlyphs) {
            if (!source.isWorkerCopy)
                static_cast<GlyphImageRun*>(source.kindData)->releaseAll();
        }
        releaseLayerStack(source);
        if (source.workerCopies)
            std::memset(source.workerCopies, 0, sizeof(RColor*) * size_t(rasterWorkerCount()));
    }
    source.context = nullptr;
}

void RColor::releaseLayerStack(RColor& source)
{
    if (source.layerStack && !source.isWorkerCopy)
        delete source.layerStack;
    source.layerStack = nullptr;
}

void RColor::useLayeredProcedures(RColor& source)
{
    // A solid's span blends by itself once see-through holds a mode.
    if (source.kind == ColorKind::Gradient && source.isBuilt())
        useLayeredGradientSpan(source);
    if (source.kind == ColorKind::Bitmap && source.isBuilt())
        source.span = bitmapSpanTransparent;
    if (source.kind == ColorKind::TriangleBitmap && source.isBuilt())
        source.span = triangleSpanTransparent;
}

void RColor::mixSpan(RColor& source, RPixel* local, RPixel* buffer, int32_t n)
{
    if (source.seeThrough < 2) {
        compositeOver(local, buffer, n);
        return;
    }
    if (source.layerStack)
        applyLevelTables(*source.layerStack, local, n);
    blendSpan(local, buffer, n, source.seeThrough, false, source.blendShaderInput);
}

SRECT* RColor::getBoundsRects(RColor& source)
{
    if (!source.bounds)
        source.bounds = new SRECT[2];
    return source.bounds;
}

void RColor::forgetWorkerCopies(RColor& source)
{
    // A gated source's mask forgets its copies too; masks themselves are
    // not gated (clip value 1), so the chain is short, but a cycle made by
    // a careless owner stops after a bounded walk.
    RColor* c = &source;
    for (int depth = 0; c && depth < 64; ++depth) {
        if (c->workerCopies)
            std::memset(c->workerCopies, 0, sizeof(RColor*) * size_t(rasterWorkerCount()));
        c = c->clipValue > 1 ? reinterpret_cast<RColor*>(c->clipValue) : nullptr;
    }
}

} // namespace coreplayer
