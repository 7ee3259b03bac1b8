// Painting the pending edges of a context: the flush of a paint, the choice
// of rows, the bands on the background workers and the row loop of a band.

#include "render/raster/context/RasterContext.h"

#include "platform/threads/BackgroundThreadManager.h"
#include "platform/threads/ProcessorCount.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/tables/RasterTables.h"
#include "render/raster/walk/ActiveEdge.h"

#include <algorithm>

namespace coreplayer {

void presetOpaqueWhite(RasterContext& context, int32_t x0, int32_t x1, RPixel* out);
void presetTransparent(RasterContext& context, int32_t x0, int32_t x1, RPixel* out);

namespace {

constexpr int32_t kBandingMinimumPixels = 5000;
constexpr int32_t kRowsPerProcessor = 8;

int32_t roundDown(int32_t v, int32_t size) { return v & ~(size - 1); }
int32_t roundUp(int32_t v, int32_t size) { return int32_t((int64_t(v) + size - 1) & ~int64_t(size - 1)); }

int32_t log2Size(int32_t size) { return size == 2 ? 1 : size == 4 ? 2 : size == 8 ? 3 : size == 16 ? 4 : 0; }

// Opens and closes the paint's telemetry span.
class PaintSpan {
public:
    explicit PaintSpan(RasterHost* host) : m_host(host)
    {
        if (m_host)
            m_host->beginPaintTelemetry();
    }
    ~PaintSpan()
    {
        if (m_host)
            m_host->endPaintTelemetry();
    }
    PaintSpan(const PaintSpan&) = delete;
    PaintSpan& operator=(const PaintSpan&) = delete;

private:
    RasterHost* m_host;
};

} // namespace

void rasterBandJob(void* data)
{
    auto* worker = static_cast<RasterContext*>(data);
    worker->renderAssignedBand();
}

void RasterContext::flush()
{
    // A software target's format is read through its guard.
    if (store && !(host && host->hasGpuContext()))
        (void)store->format();
    // The clear of the first paint.
    if (clearOnce && clearCount == 0) {
        if (store && pixelBase && !pixelClip.isEmpty()) {
            PixelRect r { pixelClip.xmin, pixelClip.xmax, pixelClip.ymin, pixelClip.ymax };
            store->clearRect(&r);
        }
        ++clearCount;
    }
    // The paint.
    if (!hasPendingEdges)
        return;
    if (!paintSkip)
        paintBits();
    resetEdges();
    blendWithTarget = true;
}

void RasterContext::paintBits()
{
    m_lastPaintWorkers = 0;
    // Nothing to paint into.
    if (!pixelBase)
        return;
    // The telemetry span, closed on every exit.
    PaintSpan span(host);
    // What lies below see-through stacks.
    if (blendWithTarget)
        underReader = rowReader;
    else if (displayInterface)
        underReader = presetTransparent;
    else
        underReader = presetOpaqueWhite;
    // Stepping by floats for content after version 12.
    floatStepping = contentVersion > 12;
    // The rows.
    int32_t size = antialias;
    int32_t top = std::max(clip.ymin, roundDown(pendingTop, size));
    int32_t bottom = std::min(clip.ymax, roundUp(pendingBottom, size));
    if (bottom > top) {
        // Small paints stay on this thread.
        int32_t processors = platform::PlatformGetProcessorCount();
        int64_t left = std::max<int64_t>(clip.xmin, roundDown(pendingLeft, size));
        int64_t right = std::min<int64_t>(clip.xmax, roundUp(pendingRight, size));
        int64_t pixels = std::max<int64_t>(0, (right - left) / size) * ((bottom - top) / size);
        bool banded = int64_t(bottom) - top >= int64_t(kRowsPerProcessor) * processors && pixels > kBandingMinimumPixels
            && (!host || host->multicoreRenderingEnabled()) && host && host->backgroundThreads();
        if (banded)
            paintInBands(top, bottom);
        else
            renderBand(top, top, bottom);
    }
    // The pools of this paint.
    spans.release();
    recordPool.reset();
    activeEdgePool.reset();
    tempPool.reset();
}

void RasterContext::paintInBands(int32_t top, int32_t bottom)
{
    platform::BackgroundThreadManager& pool = *host->backgroundThreads();
    platform::BackgroundThread* taken[kMaxWorkers];
    int32_t wanted = std::min(kMaxWorkers, rasterWorkerCount());
    int32_t k = pool.acquireThreads(wanted, taken, false);
    if (k == 0) {
        renderBand(top, top, bottom);
        return;
    }
    int32_t size = antialias;
    int32_t band = bandRows(bottom - top, size, k);
    for (int32_t i = 0; i < k; ++i) {
        if (!workers[i]) {
            workers[i] = new RasterContext(host, globals);
            workers[i]->workerIndex = i;
        }
        RasterContext& w = *workers[i];
        w.cloneForWorker(*this);
        w.scanStart = top;
        w.paintStart = top + i * band * size;
        w.paintEnd = w.paintStart + band * size;
        taken[i]->startJob(platform::BackgroundJobType::RasterBand, &w);
    }
    renderBand(top, top + k * band * size, bottom);
    for (int32_t i = 0; i < k; ++i)
        taken[i]->waitForJob();
    m_lastPaintWorkers = k;
    // The workers' colour copies live in their pools: forget them first.
    forgetPaintCopies();
    for (int32_t i = 0; i < k; ++i) {
        workers[i]->spans.release();
        workers[i]->recordPool.reset();
        workers[i]->activeEdgePool.reset();
        workers[i]->tempPool.reset();
    }
}

void RasterContext::forgetPaintCopies()
{
    if (!buckets)
        return;
    for (int32_t k = 0; k < bucketCount; ++k)
        for (REdge* e = buckets[k]; e; e = e->bucketNext) {
            RColor::forgetWorkerCopies(*e->color1);
            if (e->color2)
                RColor::forgetWorkerCopies(*e->color2);
        }
}

void RasterContext::cloneForWorker(const RasterContext& main)
{
    antialias = main.antialias;
    dither = main.dither;
    linearLight = main.linearLight;
    layerCounter = main.layerCounter;
    blendWithTarget = main.blendWithTarget;
    hasPendingEdges = main.hasPendingEdges;
    paintSkip = main.paintSkip;
    store = main.store;
    clip = main.clip;
    pixelClip = main.pixelClip;
    globals = main.globals;
    host = main.host;
    if (!sharesBuckets)
        delete[] buckets;
    buckets = main.buckets;
    bucketCount = main.bucketCount;
    bucketCapacity = main.bucketCapacity;
    sharesBuckets = true;
    contentVersion = main.contentVersion;
    colorsPerPixel = main.colorsPerPixel;
    bottomUp = main.bottomUp;
    layeredColorsPresent = main.layeredColorsPresent;
    pixelBase = main.pixelBase;
    rowBytes = main.rowBytes;
    pixelFormat = main.pixelFormat;
    height = main.height;
    rowXOffset = main.rowXOffset;
    rowWriter = main.rowWriter;
    rowReader = main.rowReader;
    underReader = main.underReader;
    mark = main.mark;
    followShownStacks = main.followShownStacks;
    floatStepping = main.floatStepping;
    pendingTop = main.pendingTop;
    pendingBottom = main.pendingBottom;
    pendingLeft = main.pendingLeft;
    pendingRight = main.pendingRight;
    forgetActiveEdges();
    forgetActiveColors();
}

void RasterContext::renderBand(int32_t a, int32_t b, int32_t c)
{
    bool onMain = workerIndex < 0;
    // The sampler's pseudo-frame, on the main thread only.
    if (onMain && host)
        host->enterRenderFrame();
    paintSize = antialias;
    sizeShift = log2Size(antialias);
    antialiasShift = sizeShift;
    stackLimit = paintSize > 1 ? colorsPerPixel : 255;
    forgetActiveEdges();
    forgetActiveColors();
    // Records name colours of this paint only.
    forgetStackRecords();
    spans.setVector(simdAvailable());
    // The edges that cross the band's first row.
    needsResort = true;
    for (int32_t row = a; row < b; ++row)
        activateBucketAt(row, b);
    int32_t y = b;
    int32_t size = paintSize;
    if (size == 1) {
        // Without anti-aliasing spans are painted directly.
        for (; y < c; ++y) {
            if (onMain && host)
                host->sampleCheck();
            currentSubsampleRow = y;
            activateEdges(y);
            sortActiveEdges();
            stepSubRow();
        }
    } else {
        // Pixel rows of 'size' sub-rows each.
        while (y < c) {
            if (onMain && host)
                host->sampleCheck();
            currentSubsampleRow = y;
            activateEdges(y);
            if ((size == 2 || size == 4) && activeEdgeCounts[2] == 0) {
                int32_t f = roundDown(std::min(nextEdgeRow(y), c), size);
                if (y < f) {
                    sortActiveEdges();
                    renderRowsAtPixelRate(y, f);
                    y = f;
                    continue;
                }
            }
            for (int32_t s = 0; s < size; ++s) {
                sortActiveEdges();
                currentSubsampleRow = y;
                stepSubRow();
                ++y;
                if (s < size - 1) {
                    currentSubsampleRow = y;
                    activateEdges(y);
                }
            }
            setRow((y - size) >> sizeShift);
            resolveRuns();
            spans.endRow();
        }
    }
    // Done with the band.
    forgetActiveEdges();
    if (onMain && host)
        host->leaveRenderFrame();
}

int32_t RasterContext::nextEdgeRow(int32_t y) const
{
    for (int64_t k = int64_t(y) - clip.ymin + 1; k < bucketCount; ++k)
        if (buckets[k])
            return int32_t(clip.ymin + k);
    return INT32_MAX;
}

void RasterContext::renderRowsAtPixelRate(int32_t y, int32_t end)
{
    int32_t size = paintSize;
    antialias = 1;
    for (int32_t row = y; row < end; row += size) {
        setRow(row >> sizeShift);
        paintRowAtPixelRate(activeEdgeCounts[1] > 0, row + size);
    }
    antialias = size;
}

} // namespace coreplayer
