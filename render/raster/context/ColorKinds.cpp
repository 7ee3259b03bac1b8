// What switches over every kind of colour source: the kind data's life,
// the build for a context's target (each kind's build takes the part of the
// context it reads: the row's format, the settings, the host's caches), the
// release and the procedures of the layer-stack path.

#include "render/raster/color/RColor.h"

#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/bitmap/BitmapFillSpans.h"
#include "render/raster/bitmap/TriangleFill.h"
#include "render/raster/color/Gradient.h"
#include "render/raster/color/ShaderFill.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "render/raster/glyphs/GlyphSpans.h"
#include "render/raster/kernels/ColorTable.h"
#include "render/raster/tables/RasterTables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace render {

void buildSolid(RColor& source, const RasterRow& row);

namespace {

void clearRowFill(RColor& source, int32_t x0, int32_t x1, bool)
{
    const RasterRow& row = *source.row;
    if (row.format == kRasterFormat16)
        std::memset(row.pixels + intptr_t(x0) * 2, 0, size_t(x1 - x0) * 2);
    else
        std::memset(row.pixels + intptr_t(x0) * 4, 0, size_t(x1 - x0) * 4);
}

void zeroSpan(RColor&, int32_t x0, int32_t x1, RPixel* buffer) { std::fill(buffer, buffer + (x1 - x0), RPixel {}); }

void zeroPixel(RColor& source, int32_t) { source.color = {}; }

void installNoops(RColor& source)
{
    source.fill = noopFill;
    source.span = noopSpan;
    source.pixel = defaultPixel;
}

// Makes the source a solid of 'colour' (its see-through kept) and builds it
// again: the build of a bitmap kind that cannot be used.
void buildAsSolid(RColor& source, RasterContext* context, RPixel colour)
{
    uint8_t seeThrough = source.seeThrough;
    RColor::setKind(source, ColorKind::Solid);
    source.color = colour;
    source.seeThrough = seeThrough;
    RColor::buildCache(source, context);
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
    source.row = context ? &context->row() : nullptr;
    if (!context || !context->target().store) {
        installNoops(source);
        return;
    }
    // By kind, each build given the part of the context it reads.
    const RasterRow& row = context->row();
    const RasterSettings& settings = context->settings();
    RasterHost* host = context->target().host;
    switch (source.kind) {
    case ColorKind::Solid:
        if (!source.kindData)
            source.kindData = std::malloc(kSolidBlockBytes);
        buildSolid(source, row);
        break;
    case ColorKind::Gradient:
        buildGradient(source, settings, host ? host->gradientRampCache() : nullptr);
        break;
    case ColorKind::Bitmap:
        if (!buildBitmap(source, row.format, settings, host ? host->bitmapCache() : nullptr)) {
            // A bitmap that cannot be used paints transparent black (black
            // for an opaque source, whose fill forces alpha 255).
            buildAsSolid(source, context, RPixel {});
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
        if (!buildTriangleBitmap(source, row.format, settings)) {
            // Painted as a solid of the source's colour.
            buildAsSolid(source, context, source.color);
            return;
        }
        break;
    case ColorKind::Shader:
        buildShader(source, settings);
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
    source.row = nullptr;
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

} // namespace render
