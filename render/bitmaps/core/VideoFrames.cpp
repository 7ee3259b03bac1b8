// Video frames shown by a bitmap core: an external frame source (format 6),
// a platform video output, or a decoded YUV frame converted into format-5
// bits in row bands spread over the background workers.

#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/bitmaps/core/VideoFrame.h"
#include "render/bitmaps/core/YuvMatrix.h"
#include "platform/threads/BackgroundThreadManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace render {

namespace {

uint8_t clampByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// One band's arguments. The job owns neither the destination nor the conversion, so both, and the
// job itself, must outlive the worker's run; convertYuvBands ensures that by waiting before it
// returns.
struct RowsJob {
    uint8_t* destination = nullptr;
    int32_t rowBytes = 0;
    int32_t width = 0;
    const YuvConversion* conversion = nullptr;
    int32_t firstRow = 0;
    int32_t endRow = 0;
};

// Adapts the untyped job body to yuvaRowsToRgb. The pointer must be the RowsJob that was passed to
// startJob.
void runBand(void* data)
{
    auto* job = static_cast<RowsJob*>(data);
    yuvaRowsToRgb(job->destination, job->rowBytes, job->width, *job->conversion, job->firstRow, job->endRow);
}

} // namespace

// Caps the request at kMaxVideoWorkers, so 'taken' needs room for that many entries. Without a
// manager, or with nothing wanted, the result is 0 and the caller converts every row itself.
int32_t acquireVideoWorkers(platform::BackgroundThreadManager* workers, int32_t wanted,
                            platform::BackgroundThread** taken)
{
    wanted = std::min(wanted, kMaxVideoWorkers);
    if (!workers || wanted <= 0)
        return 0;
    static std::once_flag installed;
    // The job body has to be in place before a VideoRows job is started. Threads that arrive here
    // together wait until the first of them has installed it.
    std::call_once(installed, [] { platform::setBackgroundJobBody(platform::BackgroundJobType::VideoRows, runBand); });
    return workers->acquireThreads(wanted, taken, false);
}

// Worker i converts 'band' rows from firstRow + i * band, and the calling thread converts what is
// left up to endRow. For 200 rows, two workers and a band of 66, the workers take rows 0-65 and
// 66-131 and the caller takes 132-199. The count times the band must not exceed the rows
// available.
void convertYuvBands(uint8_t* destination, int32_t rowBytes, const YuvConversion& conversion, int32_t firstRow,
                     int32_t endRow, platform::BackgroundThread** taken, int32_t count, int32_t band)
{
    // The workers read these entries from this stack frame, which is why each one is waited for
    // before returning.
    RowsJob jobs[kMaxVideoWorkers];
    count = std::clamp(count, 0, kMaxVideoWorkers);
    for (int32_t i = 0; i < count; ++i) {
        jobs[i] = { destination, rowBytes, conversion.width, &conversion, firstRow + i * band, firstRow + (i + 1) * band };
        taken[i]->startJob(platform::BackgroundJobType::VideoRows, &jobs[i]);
    }
    yuvaRowsToRgb(destination, rowBytes, conversion.width, conversion, firstRow + count * band, endRow);
    for (int32_t i = 0; i < count; ++i)
        taken[i]->waitForJob();
}

// Shares the height among the workers plus the calling thread; 'workers' must not be negative.
// When the shares fall below 64 rows, the band is fixed at 64 and fewer workers are used: 200 rows
// with 7 workers would give 25, so the plan becomes a band of 64 with 3 workers, leaving 8 rows to
// the caller. The clamp turns the -1 of a zero height into 0.
VideoBandPlan planVideoBands(int32_t height, int32_t workers)
{
    int32_t band = height / (workers + 1);
    int32_t used = workers;
    if (band < 64) {
        band = 64;
        used = std::clamp((height + 63) / 64 - 1, 0, workers);
    }
    return { band, used };
}

// Built on first use as video-range BT.601; a table that is already present is returned as it
// stands. convertFrame calls this before it starts a worker, so the workers only read a finished
// table.
const YuvTable& DecodedVideoFrame::table()
{
    if (!m_table) {
        m_table = std::make_unique<YuvTable>();
        makeYuvTable(YuvMatrixKind::Bt601, false, *m_table);
    }
    return *m_table;
}

// Rows are counted from the top of the frame, not of the band, so bands can run at once with the
// same plane pointers and write separate destination rows. Each chroma sample covers two columns
// and two rows, hence the halved x and y.
void yuvaRowsToRgb(uint8_t* destination, int32_t rowBytes, int32_t width, const YuvConversion& c, int32_t firstRow,
                   int32_t endRow)
{
    const YuvTable& t = *c.table;
    for (int32_t y = firstRow; y < endRow; ++y) {
        const uint8_t* luma = c.planes[0] + int64_t(y) * c.strides[0];
        const uint8_t* u = c.planes[1] + int64_t(y / 2) * c.strides[1];
        const uint8_t* v = c.planes[2] + int64_t(y / 2) * c.strides[2];
        const uint8_t* alpha = c.withAlpha ? c.planes[3] + int64_t(y) * c.strides[3] : nullptr;
        auto* out = destination + int64_t(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            int32_t l = t.luma[luma[x]];
            // The luma entry carries the rounding for the whole sum, so one shift is enough. With
            // the video-range table and neutral chroma 128, luma 16 gives 128 >> 8 = 0 and luma
            // 235 gives 65408 >> 8 = 255. Strong chroma can push the sum past either end, which
            // the clamp absorbs.
            uint32_t r = clampByte((l + t.redV[v[x / 2]]) >> 8);
            uint32_t g = clampByte((l + t.greenU[u[x / 2]] + t.greenV[v[x / 2]]) >> 8);
            uint32_t b = clampByte((l + t.blueU[u[x / 2]]) >> 8);
            uint32_t a = 255;
            if (alpha) {
                a = alpha[x];
                // Premultiplies with rounding: colour 200 at alpha 128 becomes (25600 + 127) / 255
                // = 100.
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            uint32_t word = a << 24 | r << 16 | g << 8 | b;
            memcpy(out + int64_t(x) * 4, &word, 4);
        }
    }
}

// A null source counts as size 0 by 0. The bitmap is set up again only when the size changes or
// there is no cache item; otherwise just the source is replaced.
bool SBitmapCore::showFrameSource(ExternalFrameSource* source)
{
    int32_t w = 0, h = 0;
    if (source)
        source->currentFrameSize(w, h);
    if (w != width() || h != height() || !m_cacheItem) {
        freeBits(true);
        setup(kBitmapExternal, w, h, nullptr, false, false);
        m_sizedForVideo = true;
    }
    setExternalSource(source);
    return true;
}

bool SBitmapCore::showPlatformVideo(PlatformVideoOutput* output, bool nodeHasGpuRenderer)
{
    if (!output)
        return false;
    int32_t w = output->width();
    int32_t h = output->height();
    // A node with a GPU renderer is not given the frame source; its frame is copied into 32-bit
    // pixels instead, as it is when the output offers no source.
    ExternalFrameSource* source = nodeHasGpuRenderer ? nullptr : output->frameSource();
    if (w != width() || h != height() || !m_cacheItem) {
        freeBits(true);
        setup(source ? kBitmapExternal : kBitmap32, w, h, nullptr, false, false);
        m_sizedForVideo = true;
    }
    if (source) {
        setExternalSource(source);
        return true;
    }
    lockBits(true);
    if (uint8_t* bits = getBits())
        output->copyFrame(bits, rowBytes(), w, h);
    unlockBits();
    return true;
}

bool SBitmapCore::convertFrame(DecodedVideoFrame& frame, platform::BackgroundThreadManager* workers, bool gpuRenderer)
{
    // A frame of another size, or a bitmap the frame cannot be written into, starts afresh.
    int32_t w = frame.width;
    int32_t h = frame.height;
    // With a GPU renderer the bitmap is set up again for each frame, even when the size is
    // unchanged.
    if (w != width() || h != height() || !hasBits() || gpuRenderer || m_isView) {
        freeBits(true);
        setup(kBitmap32, w, h, nullptr, false, false);
        m_sizedForVideo = true;
    }
    // Set for each frame, because a reused bitmap may last have held a frame of the other kind.
    m_hasAlpha = frame.alphaKind == DecodedVideoFrame::kAlphaPlane;
    lockBits(true);
    uint8_t* bits = getBits();
    if (!bits) {
        unlockBits();
        return false;
    }
    // The conversion's planes and strides from the frame.
    YuvConversion conversion {};
    for (int i = 0; i < 4; ++i) {
        conversion.planes[i] = frame.planes[i];
        conversion.strides[i] = frame.strides[i];
    }
    conversion.width = w;
    conversion.height = h;
    // A frame marked as having alpha but lacking the fourth plane is converted as opaque, so the
    // null plane is not read.
    conversion.withAlpha = m_hasAlpha && frame.planes[3];
    conversion.table = &frame.table();
    // Bands of at least 64 rows; the calling thread takes the last one.
    // Only as many workers are taken as there are bands for them.
    platform::BackgroundThread* taken[kMaxVideoWorkers];
    int32_t count = acquireVideoWorkers(workers, planVideoBands(h, kMaxVideoWorkers).workers, taken);
    // The band is planned again from the number of workers obtained: 720 rows give bands of 240
    // with two workers, but a single run of 720 on this thread with none.
    convertYuvBands(bits, rowBytes(), conversion, 0, h, taken, count, planVideoBands(h, count).band);
    // The mip levels are stale now.
    invalidateMips(0, w, 0, h);
    unlockBits();
    // The count drops only after convertYuvBands has waited for its workers, when none of them
    // reads the frame's planes any more.
    frame.pendingConversions.fetch_sub(1);
    return true;
}

} // namespace render
