// The raster context's target, settings, dirty rectangles and coordinate
// scaling. Shapes and edges are in RasterContextShapes.cpp.

#include "render/raster/context/RasterContext.h"

#include "base/vmpi/VMPIAlloc.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/primitives/RasterVersionRules.h"
#include "render/raster/context/StackChange.h"
#include "render/raster/rows/RowProcs.h"
#include "render/raster/tables/RasterTables.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace render {

namespace {

// Strict overlap: rectangles that only share a side do not meet.
bool overlaps(const SRECT& a, const SRECT& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

SRECT intersection(const SRECT& a, const SRECT& b)
{
    // Rectangles that do not meet give a default SRECT here; taking the max and min of their sides
    // would give one whose sides are inverted.
    if (!overlaps(a, b))
        return {};
    // SRECT lists both x sides before both y sides: xmin, xmax, ymin, ymax.
    return { std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin), std::min(a.ymax, b.ymax) };
}

} // namespace

RasterContext::RasterContext(RasterHost* owner)
{
    m_target.host = owner;
    // The row points at this context's own settings, so whatever attachTarget changes later is
    // seen through the row without setting it again.
    m_row.settings = &m_settings;
    // The tables exist once per process before any context uses them.
    rasterInitTables();
    // The background: one even-odd pair of edges of the background colour.
    for (REdge& e : m_edges.backgroundEdges) {
        e.rule = REdge::kRuleEvenOdd;
        e.color1 = &m_edges.background;
        e.isLine = 1;
    }
    // The second edge keeps a null next, which ends the chain. Under the even-odd rule one edge
    // switches the background colour on and the other switches it off.
    m_edges.backgroundEdges[0].next = &m_edges.backgroundEdges[1];
}

RasterContext::~RasterContext()
{
    if (!sharesBuckets)
        delete[] m_edges.buckets;
    // A context whose worker has not yet returned from a job (its band
    // taken by the painting thread) is left to that job to delete.
    for (RasterContext*& w : workers) {
        // The exchange settles in one atomic step who deletes the worker. If it returns kNoJob, no
        // job holds the context and it is deleted here; otherwise the job finds kJobOrphaned when
        // it ends and deletes it.
        if (w && w->m_job.exchange(kJobOrphaned, std::memory_order_acq_rel) == kNoJob)
            delete w;
        w = nullptr;
    }
}

void RasterContext::attachTarget(LockablePixelStore* target, const SRECT* clipRect, int32_t size)
{
    m_settings.contentVersion = m_target.host ? m_target.host->contentVersion() : 0;
    m_settings.colorsPerPixel = versions::keepsTwentyFourColorBits(m_settings.contentVersion) ? 24 : 12;
    if (size)
        m_settings.antialias = size;
    m_target.store = target;
    m_target.pixelClip = SRECT {};
    displayInterface = false;
    if (target) {
        m_target.bottomUp = target->isBottomUp();
        m_target.height = target->height();
        displayInterface = target->gpuCompositing() != nullptr;
        // With a display interface there is no pixel base, and selectRow then leaves the row's
        // pixels null.
        m_target.pixelBase = displayInterface ? nullptr : target->getPixels();
        m_target.rowBytes = target->getRowBytes();
        m_row.xOffset = 0;
        m_row.format = target->format();
        // A format outside the known range is treated as 32-bit. This comes before the writer and
        // reader are looked up, so that both match the format kept in the row.
        if (m_row.format < kRasterFormat16 || m_row.format > kRasterFormat32)
            m_row.format = kRasterFormat32;
        m_row.writer = rowWriterFor(m_row.format);
        m_row.reader = rowReaderFor(m_row.format);
        m_target.pixelClip = { 0, target->width(), 0, target->height() };
    } else {
        m_target.pixelBase = nullptr;
    }
    if (clipRect)
        m_target.pixelClip = intersection(m_target.pixelClip, *clipRect);
    m_target.clip = m_target.pixelClip;
    if (!m_target.clip.isEmpty())
        SRECT::scale(m_target.clip, m_settings.antialias);
    // Until setDirtyRects is called, the whole clip counts as one dirty rectangle.
    m_target.dirtyCount = 1;
    m_target.dirtyRects[0] = m_target.clip;
    int64_t rows = int64_t(m_target.clip.ymax) - m_target.clip.ymin;
    // One bucket more than the clip has sub-sample rows: 100 pixel rows at size 4 are 400 rows and
    // 401 buckets. The height is worked out in 64 bits so that the subtraction and the added one
    // cannot overflow.
    m_edges.bucketCount = rows < 0 ? 0 : int32_t(std::min<int64_t>(rows + 1, INT32_MAX));
}

void RasterContext::setDirtyRects(const SRECT* rects, int32_t n)
{
    // This replaces the rectangle set by attachTarget. With n at 0 or below none remain, and
    // intersectsDirtyRects then returns false for every rectangle.
    m_target.dirtyCount = std::clamp(n, 0, kMaxDirtyRects);
    for (int32_t i = 0; i < m_target.dirtyCount; ++i) {
        m_target.dirtyRects[i] = rects[i];
        if (!m_target.dirtyRects[i].isEmpty())
            SRECT::scale(m_target.dirtyRects[i], m_settings.antialias);
    }
}

bool RasterContext::intersectsDirtyRects(const SRECT& r) const
{
    if (r.isEmpty())
        return false;
    for (int32_t i = 0; i < m_target.dirtyCount; ++i)
        if (overlaps(r, m_target.dirtyRects[i]))
            return true;
    return false;
}

void RasterContext::resetEdges()
{
    // The array only grows; a smaller target reuses the larger one.
    if (bucketCapacity < m_edges.bucketCount) {
        if (m_edges.bucketCount > kMaxBuckets)
            VMPI_signalObjectTooLarge();
        delete[] m_edges.buckets;
        // Set to null before the allocation, so that if new throws the destructor does not delete
        // the old array a second time.
        m_edges.buckets = nullptr;
        m_edges.buckets = new REdge*[size_t(m_edges.bucketCount)];
        bucketCapacity = m_edges.bucketCount;
    }
    if (!m_edges.buckets && m_edges.bucketCount == 0) {
        // A context of no rows still has an (empty) bucket array, so that
        // shapes are taken and simply fall outside the clip.
        m_edges.buckets = new REdge*[1];
        bucketCapacity = 1;
    }
    // The whole capacity is cleared, not just bucketCount, so a later, taller target that still
    // fits finds no stale edges in the upper buckets.
    std::memset(m_edges.buckets, 0, sizeof(REdge*) * size_t(bucketCapacity));
    forgetActiveColors();
    forgetActiveEdges();
    m_edges.pendingTop = m_edges.pendingLeft = INT32_MAX;
    m_edges.pendingBottom = m_edges.pendingRight = 0;
    m_edges.layerCounter = 0;
    m_edges.hasPendingEdges = false;
    m_edges.paintSkip = true;
    m_schedule.displayValue = 0;
    antialiasShift = 0;
    // What the previous paint made for its rectangles is no longer linked.
    m_edges.clearEdges.clear();
    m_edges.rectangleEdges.clear();
    m_edges.rectangleColors.clear();
    spans.release();
    recordPool.reset();
    activeEdgePool.reset();
    m_tempPool.reset();
}

void RasterContext::unscaleMatrix(const MATRIX& source, MATRIX& destination) const
{
    destination = source;
    unscaleMatrixInPlace(destination);
}

void RasterContext::unscaleMatrixInPlace(MATRIX& matrix) const
{
    if (m_settings.antialias == 1)
        return;
    MATRIX scale;
    if (m_target.host && m_target.host->isVersion8Content())
        MATRIX::setScaleFloat(float(1.0 / m_settings.antialias), float(1.0 / m_settings.antialias), scale);
    else
        MATRIX::setScaleFixed(0x10000 / m_settings.antialias, 0x10000 / m_settings.antialias, scale);
    // The result is written into 'matrix', so the left operand is taken from a copy.
    MATRIX first = matrix;
    MATRIX::concat(first, scale, matrix);
}

void RasterContext::scalePointToSubsamples(SPOINT& point) const
{
    point.x *= m_settings.antialias;
    point.y *= m_settings.antialias;
}

// The shift rounds down, also below zero: at size 4, 7 becomes 1 and -1 stays -1, where a division
// would give 0. Sizes other than 2, 4, 8 and 16 leave the point as it is.
void RasterContext::unscalePoint(SPOINT& point) const
{
    const int32_t size = m_settings.antialias;
    int shift = size == 2 ? 1 : size == 4 ? 2 : size == 8 ? 3 : size == 16 ? 4 : 0;
    point.x >>= shift;
    point.y >>= shift;
}

bool RasterContext::setMark()
{
    bool wasClear = m_mark == 0;
    m_mark = 1;
    return wasClear;
}

void RasterContext::selectRow(int32_t pixelY)
{
    m_row.y = pixelY;
    if (!m_target.pixelBase) {
        m_row.pixels = nullptr;
        return;
    }
    // A bottom-up store keeps its top row last in memory: with height 100, pixel row 0 is memory
    // row 99.
    int32_t memoryRow = m_target.bottomUp ? m_target.height - 1 - pixelY : pixelY;
    // The row is widened before the multiply, so the byte offset is not limited to 32 bits on a
    // 64-bit platform.
    m_row.pixels = m_target.pixelBase + intptr_t(memoryRow) * m_target.rowBytes;
}

} // namespace render
