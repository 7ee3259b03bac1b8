// The raster context's target, settings, dirty rectangles and coordinate
// scaling. Shapes and edges are in RasterContextShapes.cpp.

#include "render/raster/context/RasterContext.h"

#include "base/vmpi/VMPIAlloc.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/context/StackChange.h"
#include "render/raster/tables/RasterTables.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace coreplayer {

namespace {

// Strict overlap: rectangles that only share a side do not meet.
bool overlaps(const SRECT& a, const SRECT& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

SRECT intersection(const SRECT& a, const SRECT& b)
{
    if (!overlaps(a, b))
        return {};
    return { std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin), std::min(a.ymax, b.ymax) };
}

} // namespace

RasterContext::RasterContext(RasterHost* owner, CTGlobals* processGlobals)
    : globals(processGlobals)
    , host(owner)
{
    // The tables exist once per process before any context uses them.
    rasterInitTables();
    // The background: one even-odd pair of edges of the background colour.
    for (REdge& e : backgroundEdges) {
        e.rule = REdge::kRuleEvenOdd;
        e.color1 = &background;
        e.isLine = 1;
    }
    backgroundEdges[0].next = &backgroundEdges[1];
}

RasterContext::~RasterContext()
{
    if (!sharesBuckets)
        delete[] buckets;
    for (RasterContext*& w : workers) {
        delete w;
        w = nullptr;
    }
}

RasterContext* RasterContext::create(void* memory, RasterHost* owner, CTGlobals* processGlobals)
{
    return new (memory) RasterContext(owner, processGlobals);
}

void RasterContext::attachTarget(LockablePixelStore* target, const SRECT* clipRect, int32_t size)
{
    contentVersion = host ? host->contentVersion() : 0;
    colorsPerPixel = contentVersion < 8 ? 12 : 24;
    if (size)
        antialias = size;
    store = target;
    pixelClip = SRECT {};
    displayInterface = false;
    if (target) {
        const RasterTables& tables = rasterInitTables();
        bottomUp = target->isBottomUp();
        height = target->height();
        displayInterface = target->gpuCompositing() != nullptr;
        pixelBase = displayInterface ? nullptr : target->getPixels();
        rowBytes = target->getRowBytes();
        rowXOffset = 0;
        pixelFormat = target->format();
        if (pixelFormat < kRasterFormat16 || pixelFormat > kRasterFormat32)
            pixelFormat = kRasterFormat32;
        rowWriter = tables.rowWriters[pixelFormat];
        rowReader = tables.rowReaders[pixelFormat];
        pixelClip = { 0, target->width(), 0, target->height() };
    } else {
        pixelBase = nullptr;
    }
    if (clipRect)
        pixelClip = intersection(pixelClip, *clipRect);
    clip = pixelClip;
    if (!clip.isEmpty())
        SRECT::scale(clip, antialias);
    dirtyCount = 1;
    dirtyRects[0] = clip;
    int64_t rows = int64_t(clip.ymax) - clip.ymin;
    bucketCount = rows < 0 ? 0 : int32_t(std::min<int64_t>(rows + 1, INT32_MAX));
}

void RasterContext::setDirtyRects(const SRECT* rects, int32_t n)
{
    dirtyCount = std::clamp(n, 0, kMaxDirtyRects);
    for (int32_t i = 0; i < dirtyCount; ++i) {
        dirtyRects[i] = rects[i];
        if (!dirtyRects[i].isEmpty())
            SRECT::scale(dirtyRects[i], antialias);
    }
}

bool RasterContext::intersectsDirtyRects(const SRECT& r) const
{
    if (r.isEmpty())
        return false;
    for (int32_t i = 0; i < dirtyCount; ++i)
        if (overlaps(r, dirtyRects[i]))
            return true;
    return false;
}

void RasterContext::resetEdges()
{
    if (bucketCapacity < bucketCount) {
        if (bucketCount > kMaxBuckets)
            VMPI_signalObjectTooLarge();
        delete[] buckets;
        buckets = nullptr;
        buckets = new REdge*[size_t(bucketCount)];
        bucketCapacity = bucketCount;
    }
    if (!buckets && bucketCount == 0) {
        // A context of no rows still has an (empty) bucket array, so that
        // shapes are taken and simply fall outside the clip.
        buckets = new REdge*[1];
        bucketCapacity = 1;
    }
    std::memset(buckets, 0, sizeof(REdge*) * size_t(bucketCapacity));
    forgetActiveColors();
    forgetActiveEdges();
    pendingTop = pendingLeft = INT32_MAX;
    pendingBottom = pendingRight = 0;
    layerCounter = 0;
    hasPendingEdges = false;
    paintSkip = true;
    displayValue = 0;
    antialiasShift = 0;
    // What the previous paint made for its rectangles is no longer linked.
    clearEdges.clear();
    rectangleEdges.clear();
    rectangleColors.clear();
    spans.release();
    recordPool.reset();
    activeEdgePool.reset();
    tempPool.reset();
}

void RasterContext::unscaleMatrix(const MATRIX& source, MATRIX& destination) const
{
    destination = source;
    unscaleMatrixInPlace(destination);
}

void RasterContext::unscaleMatrixInPlace(MATRIX& matrix) const
{
    if (antialias == 1)
        return;
    MATRIX scale;
    if (host && host->isVersion8Content())
        MATRIX::setScaleFloat(float(1.0 / antialias), float(1.0 / antialias), scale);
    else
        MATRIX::setScaleFixed(0x10000 / antialias, 0x10000 / antialias, scale);
    MATRIX first = matrix;
    MATRIX::concat(first, scale, matrix);
}

void RasterContext::scalePointToSubsamples(SPOINT& point) const
{
    point.x *= antialias;
    point.y *= antialias;
}

void RasterContext::unscalePoint(SPOINT& point) const
{
    int shift = antialias == 2 ? 1 : antialias == 4 ? 2 : antialias == 8 ? 3 : antialias == 16 ? 4 : 0;
    point.x >>= shift;
    point.y >>= shift;
}

bool RasterContext::setMark()
{
    bool wasClear = mark == 0;
    mark = 1;
    return wasClear;
}

void RasterContext::selectRow(int32_t pixelY)
{
    currentRow = pixelY;
    if (!pixelBase) {
        rowPointer = nullptr;
        return;
    }
    int32_t memoryRow = bottomUp ? height - 1 - pixelY : pixelY;
    rowPointer = pixelBase + intptr_t(memoryRow) * rowBytes;
}

} // namespace coreplayer
