// The colour source record: its procedures before a build, construction,
// the bounds pair, the layer stack and the per-worker copy array. What
// switches over every kind (the kind data, the build for a context, the
// release) is in context/ColorKinds.cpp.

#include "render/raster/color/RColor.h"

#include "render/raster/blend/BlendSpan.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/rows/RasterRow.h"
#include "render/raster/rows/RowProcs.h"
#include "render/raster/tables/RasterTables.h"

#include <cstring>
#include <new>

namespace render {

void noopFill(RColor&, int32_t, int32_t, bool) { }
void noopSpan(RColor&, int32_t, int32_t, RPixel*) { }

void defaultPixel(RColor& source, int32_t x)
{
    if (source.kind != ColorKind::Clear || !source.row || !source.row->pixels)
        return;
    const RasterRow& row = *source.row;
    if (row.format == kRasterFormat16)
        std::memset(row.pixels + intptr_t(x) * 2, 0, 2);
    else
        std::memset(row.pixels + intptr_t(x) * 4, 0, 4);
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

void RColor::releaseLayerStack(RColor& source)
{
    if (source.layerStack && !source.isWorkerCopy)
        delete source.layerStack;
    source.layerStack = nullptr;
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

} // namespace render
