// Painting the pending edges of a context: the flush of a paint, the choice
// of rows, the bands on the background workers and the row loop of a band.

#include "render/raster/context/RasterContext.h"
#include "render/raster/paint/BandSize.h"

#include "platform/threads/BackgroundThreadManager.h"
#include "platform/threads/ProcessorCount.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/primitives/RasterVersionRules.h"
#include "render/raster/tables/RasterTables.h"
#include "render/raster/walk/ActiveEdge.h"

#include <algorithm>

namespace render {

void presetOpaqueWhite(const RasterRow& row, int32_t x0, int32_t x1, RPixel* out);
void presetTransparent(const RasterRow& row, int32_t x0, int32_t x1, RPixel* out);

namespace {

// A band handed to a worker costs a wake-up, the scan of the edges above
// it and a wait: a paint is cut only into bands of at least this many
// pixels and sub-sample rows, so that each hand-off buys more than it costs.
constexpr int64_t kMinimumBandPixels = 32768;
constexpr int32_t kMinimumBandRows = 8;

std::atomic<int64_t> g_minimumBandPixels { kMinimumBandPixels };
std::atomic<int64_t> g_splitPaints { 0 };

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

void setMinimumBandPixels(int64_t pixels) { g_minimumBandPixels.store(pixels, std::memory_order_relaxed); }

int64_t minimumBandPixels() { return g_minimumBandPixels.load(std::memory_order_relaxed); }

int64_t splitPaintCount() { return g_splitPaints.load(std::memory_order_relaxed); }

void rasterBandJob(void* data)
{
    auto* worker = static_cast<RasterContext*>(data);
    (void)worker->renderAssignedBand();
    worker->endJob();
}

void RasterContext::endJob()
{
    if (m_job.exchange(kNoJob, std::memory_order_acq_rel) == kJobOrphaned)
        delete this;
}

bool RasterContext::renderAssignedBand()
{
    if (m_bandTaken.exchange(true, std::memory_order_acq_rel))
        return false;
    renderBand(scanStart, paintStart, paintEnd);
    return true;
}

int32_t RasterContext::bandCount(int64_t pixels, int32_t rows, int32_t size, int32_t parts)
{
    const int64_t byPixels = pixels / std::max<int64_t>(1, minimumBandPixels());
    const int64_t byRows = rows / (int64_t(kMinimumBandRows) * std::max(size, 1));
    return int32_t(std::max<int64_t>(1, std::min({ int64_t(parts), byPixels, byRows })));
}

void RasterContext::flush()
{
    // A software target's format is read through its guard.
    if (m_target.store && !(m_target.host && m_target.host->hasGpuContext()))
        (void)m_target.store->format();
    // The clear of the first paint.
    if (m_schedule.clearOnce && m_schedule.clearCount == 0) {
        if (m_target.store && m_target.pixelBase && !m_target.pixelClip.isEmpty()) {
            const SRECT& clip = m_target.pixelClip;
            PixelRect r { clip.xmin, clip.xmax, clip.ymin, clip.ymax };
            m_target.store->clearRect(&r);
        }
        ++m_schedule.clearCount;
    }
    // The paint.
    if (!m_edges.hasPendingEdges)
        return;
    if (!m_edges.paintSkip)
        paintBits();
    resetEdges();
    m_settings.blendWithTarget = true;
}

void RasterContext::paintBits()
{
    m_lastPaintWorkers = 0;
    // Nothing to paint into.
    if (!m_target.pixelBase)
        return;
    // The telemetry span, closed on every exit.
    PaintSpan span(m_target.host);
    // What lies below see-through stacks.
    if (m_settings.blendWithTarget)
        underReader = m_row.reader;
    else if (displayInterface)
        underReader = presetTransparent;
    else
        underReader = presetOpaqueWhite;
    floatStepping = versions::stepsPaintInFloats(m_settings.contentVersion);
    // The rows.
    int32_t size = m_settings.antialias;
    int32_t top = std::max(m_target.clip.ymin, roundDown(m_edges.pendingTop, size));
    int32_t bottom = std::min(m_target.clip.ymax, roundUp(m_edges.pendingBottom, size));
    if (bottom > top) {
        // Small paints stay on this thread.
        int32_t processors = platform::PlatformGetProcessorCount();
        int64_t left = std::max<int64_t>(m_target.clip.xmin, roundDown(m_edges.pendingLeft, size));
        int64_t right = std::min<int64_t>(m_target.clip.xmax, roundUp(m_edges.pendingRight, size));
        int64_t pixels = std::max<int64_t>(0, (right - left) / size) * ((bottom - top) / size);
        RasterHost* host = m_target.host;
        const int32_t bands = bandCount(pixels, bottom - top, size, processors);
        // No bands while no processor is idle: on a machine busy with other
        // work a band's worker waits for a processor, and the paint for it.
        // Asked only of a paint large enough to split.
        const bool banded = bands > 1 && host && host->multicoreRenderingEnabled() && host->backgroundThreads()
            && platform::PlatformGetIdleProcessorCount() > 0;
        if (banded)
            paintInBands(top, bottom, bands - 1);
        else
            renderBand(top, top, bottom);
    }
    // The pools of this paint.
    spans.release();
    recordPool.reset();
    activeEdgePool.reset();
    m_tempPool.reset();
}

void RasterContext::paintInBands(int32_t top, int32_t bottom, int32_t helpers)
{
    platform::BackgroundThreadManager& pool = *m_target.host->backgroundThreads();
    // The worker slots free for this paint: a slot whose worker has not yet
    // returned from an earlier job keeps its context until it does.
    int32_t slots[kMaxWorkers];
    int32_t free = 0;
    for (int32_t i = 0; i < std::min(kMaxWorkers, rasterWorkerCount()); ++i)
        if (!workers[i] || workers[i]->m_job.load(std::memory_order_acquire) == kNoJob)
            slots[free++] = i;
    platform::BackgroundThread* taken[kMaxWorkers];
    int32_t k = pool.acquireThreads(std::min(free, helpers), taken, false);
    if (k == 0) {
        renderBand(top, top, bottom);
        return;
    }
    int32_t size = m_settings.antialias;
    int32_t band = bandRows(bottom - top, size, k);
    for (int32_t j = 0; j < k; ++j) {
        const int32_t i = slots[j];
        if (!workers[i]) {
            workers[i] = new RasterContext(m_target.host);
            workers[i]->m_workerIndex = i;
        }
        RasterContext& w = *workers[i];
        w.cloneForWorker(*this);
        w.scanStart = top;
        w.paintStart = top + j * band * size;
        w.paintEnd = w.paintStart + band * size;
        w.m_bandTaken.store(false, std::memory_order_release);
        w.m_job.store(kJobStarted, std::memory_order_release);
        taken[j]->startJob(platform::BackgroundJobType::RasterBand, &w);
    }
    renderBand(top, top + k * band * size, bottom);
    // A worker that has not begun (a busy machine has not run it yet) finds
    // its band painted here: no band waits for its worker to be woken, and
    // the paint waits only for the workers painting a band; the others are
    // released, their slots kept until their jobs return.
    bool painted[kMaxWorkers];
    for (int32_t j = k - 1; j >= 0; --j)
        painted[j] = workers[slots[j]]->renderAssignedBand();
    for (int32_t j = 0; j < k; ++j) {
        if (painted[j])
            taken[j]->releaseWhenDone();
        else
            taken[j]->waitForJob();
    }
    m_lastPaintWorkers = k;
    g_splitPaints.fetch_add(1, std::memory_order_relaxed);
    // The workers' colour copies live in their pools: forget them first.
    // (A released worker's job touches nothing but its band's flag.)
    forgetPaintCopies();
    for (int32_t j = 0; j < k; ++j) {
        RasterContext& w = *workers[slots[j]];
        w.spans.release();
        w.recordPool.reset();
        w.activeEdgePool.reset();
        w.tempPool().reset();
    }
}

void RasterContext::forgetPaintCopies()
{
    if (!m_edges.buckets)
        return;
    for (int32_t k = 0; k < m_edges.bucketCount; ++k)
        for (REdge* e = m_edges.buckets[k]; e; e = e->bucketNext) {
            RColor::forgetWorkerCopies(*e->color1);
            if (e->color2)
                RColor::forgetWorkerCopies(*e->color2);
        }
}

void RasterContext::cloneForWorker(const RasterContext& main)
{
    // The paint's settings (the quality flags among them are read only when
    // colours are built, on the main context).
    m_settings = main.m_settings;
    floatStepping = main.floatStepping;
    // The target and its rows.
    m_target = main.m_target;
    m_row.writer = main.m_row.writer;
    m_row.reader = main.m_row.reader;
    m_row.format = main.m_row.format;
    m_row.xOffset = main.m_row.xOffset;
    underReader = main.underReader;
    m_mark = main.m_mark;
    // The main's edge store, shared.
    if (!sharesBuckets)
        delete[] m_edges.buckets;
    const RasterEdgeStore& edges = main.m_edges;
    m_edges.buckets = edges.buckets;
    m_edges.bucketCount = edges.bucketCount;
    bucketCapacity = main.bucketCapacity;
    sharesBuckets = true;
    m_edges.layerCounter = edges.layerCounter;
    m_edges.hasPendingEdges = edges.hasPendingEdges;
    m_edges.paintSkip = edges.paintSkip;
    m_edges.pendingTop = edges.pendingTop;
    m_edges.pendingBottom = edges.pendingBottom;
    m_edges.pendingLeft = edges.pendingLeft;
    m_edges.pendingRight = edges.pendingRight;
    forgetActiveEdges();
    forgetActiveColors();
}

void RasterContext::renderBand(int32_t a, int32_t b, int32_t c)
{
    bool onMain = m_workerIndex < 0;
    // The sampler's pseudo-frame, on the main thread only.
    if (onMain && m_target.host)
        m_target.host->enterRenderFrame();
    paintSize = m_settings.antialias;
    sizeShift = log2Size(m_settings.antialias);
    antialiasShift = sizeShift;
    stackLimit = paintSize > 1 ? m_settings.colorsPerPixel : 255;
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
            if (onMain && m_target.host)
                m_target.host->sampleCheck();
            currentSubsampleRow = y;
            activateEdges(y);
            sortActiveEdges();
            stepSubRow();
        }
    } else {
        // Pixel rows of 'size' sub-rows each.
        while (y < c) {
            if (onMain && m_target.host)
                m_target.host->sampleCheck();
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
    if (onMain && m_target.host)
        m_target.host->leaveRenderFrame();
}

int32_t RasterContext::nextEdgeRow(int32_t y) const
{
    for (int64_t k = int64_t(y) - m_target.clip.ymin + 1; k < m_edges.bucketCount; ++k)
        if (m_edges.buckets[k])
            return int32_t(m_target.clip.ymin + k);
    return INT32_MAX;
}

void RasterContext::renderRowsAtPixelRate(int32_t y, int32_t end)
{
    int32_t size = paintSize;
    m_settings.antialias = 1;
    for (int32_t row = y; row < end; row += size) {
        setRow(row >> sizeShift);
        paintRowAtPixelRate(activeEdgeCounts[1] > 0, row + size);
    }
    m_settings.antialias = size;
}

} // namespace render
