#include "render/raster/color/RColor.h"

#include "render/raster/blend/FilterList.h"
#include "render/raster/color/Gradient.h"
#include "render/raster/context/RasterContext.h"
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
    if (c.pixelFormat == kRasterFormat16)
        std::memset(c.rowPointer + intptr_t(x0) * 2, 0, size_t(x1 - x0) * 2);
    else
        std::memset(c.rowPointer + intptr_t(x0) * 4, 0, size_t(x1 - x0) * 4);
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
    case ColorKind::Shader:
        delete static_cast<ShaderRecord*>(source.kindData);
        break;
    case ColorKind::Gradient: {
        auto* data = static_cast<GradientData*>(source.kindData);
        if (data)
            delete[] data->floatRamp;
        delete data;
        break;
    }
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
    if (source.kind != ColorKind::Clear || !source.context || !source.context->rowPointer)
        return;
    RasterContext& c = *source.context;
    if (c.pixelFormat == kRasterFormat16)
        std::memset(c.rowPointer + intptr_t(x) * 2, 0, 2);
    else
        std::memset(c.rowPointer + intptr_t(x) * 4, 0, 4);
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
    // 1. The same kind keeps its data, except a solid that has none yet.
    if (k == source.kind && !(k == ColorKind::Solid && !source.kindData))
        return;
    // 2. Drop the current data and the bounds pair.
    freeKindData(source);
    delete[] source.bounds;
    source.bounds = nullptr;
    // 3. The new kind's block.
    if (k == ColorKind::Solid)
        source.kindData = std::malloc(kSolidBlockBytes);
    else if (k == ColorKind::Shader)
        source.kindData = new ShaderRecord {};
    else if (k == ColorKind::Gradient)
        source.kindData = new GradientData {};
    if (k == ColorKind::Clear)
        source.savedKind = source.kind;
    source.kind = k;
}

void RColor::buildCache(RColor& source, RasterContext* context)
{
    // 1. Built already.
    if (source.isBuilt())
        return;
    // 2. Nothing to paint into.
    source.context = context;
    if (!context || !context->store) {
        installNoops(source);
        return;
    }
    // 3. By kind.
    const RasterTables& tables = rasterInitTables();
    switch (source.kind) {
    case ColorKind::Solid:
        source.fill = tables.solidFills[context->pixelFormat];
        source.span = solidSpan;
        source.pixel = defaultPixel;
        if (!source.kindData)
            source.kindData = std::malloc(kSolidBlockBytes);
        buildSolid(source, *context);
        break;
    case ColorKind::Gradient:
        buildGradient(source, *context);
        break;
    case ColorKind::ClipMask:
        break;
    case ColorKind::Clear:
        source.fill = clearRowFill;
        source.span = zeroSpan;
        source.pixel = zeroPixel;
        break;
    default:
        // Bitmap, glyph-run, triangle and shader sources are built
        // by their own span code, which this rasteriser does not have yet:
        // they stay unbuilt and paint nothing.
        installNoops(source);
        return;
    }
    // 4. Built.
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
