/*
 * Fills one 32-bit bitmap with a frame's pixels, by colour conversion or by direct writes, and
 * gives it to the plane for display. resize makes the bitmap, setSource with convertRows or one of
 * the writing methods fills it, and takeBitmap hands it out. Two flags carry the state between
 * them: m_needsConversion says that YUV data is set, m_converted that pixels were written since
 * the last takeBitmap. The plane's mutex is not recursive, so the methods that lock it must not be
 * called with it held.
 */
#include "player/video/plane/SoftwareVideoFrame.h"

#include "player/video/plane/SoftwareVideoPlane.h"
#include "render/bitmaps/core/PixelFormat.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/bitmaps/core/VideoFrameSink.h"

#include <algorithm>
#include <cstring>

namespace coreplayer {

SoftwareVideoFrame::SoftwareVideoFrame(SoftwareVideoPlane& plane) : m_plane(plane) { }

SoftwareVideoFrame::~SoftwareVideoFrame()
{
    // The plane must outlive its frames: its mutex is taken here, and it decides whether a bitmap
    // on show is kept.
    std::lock_guard<std::mutex> hold(m_plane.mutex());
    m_plane.releaseBitmap(std::move(m_bitmap));
}

void SoftwareVideoFrame::resize(int32_t width, int32_t height)
{
    std::lock_guard<std::mutex> hold(m_plane.mutex());
    // A nonzero size without a bitmap does not count as unchanged, so a setup that failed earlier
    // is tried again at the same size.
    if (width == m_width && height == m_height && (m_bitmap || width == 0 || height == 0))
        return;
    m_plane.releaseBitmap(std::move(m_bitmap));
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_converted = false;
    if (m_width == 0 && m_height == 0)
        return;
    auto bitmap = std::make_unique<render::SBitmapCore>();
    if (!bitmap->setup(render::kBitmap32, m_width, m_height, nullptr, false, false))
        return;
    bitmap->lockBits(true);
    m_bitmap = std::move(bitmap);
}

void SoftwareVideoFrame::setSource(const YuvFrameData& source)
{
    // Only the plane pointers are copied, not the pixels, so the source buffers must stay readable
    // until convertRows has run.
    m_source = source;
    m_needsConversion = true;
}

bool SoftwareVideoFrame::convertRows(int32_t first, int32_t count, platform::BackgroundThreadManager* workers,
                                     int32_t maxWorkers)
{
    // Held across the bands, which take no lock and write only their rows.
    std::lock_guard<std::mutex> hold(m_plane.mutex());
    first = std::clamp(first, 0, m_height);
    // With a height of 100, first 90 and count 20 leave 10 rows.
    count = std::clamp(count, 0, m_height - first);
    uint8_t* bits = m_bitmap ? m_bitmap->getBits() : nullptr;
    if (!bits || !m_needsConversion || !m_source.planes[0] || count == 0)
        return false;
    int32_t rowBytes = m_bitmap->rowBytes();
    render::YuvMatrixKind kind = m_plane.matrixKind();
    bool fullRange = !m_plane.videoRange();
    if (!m_converter)
        m_converter = std::make_unique<render::YuvConverter>(kind, fullRange);
    else
        m_converter->update(kind, fullRange);
    render::YuvConversion conversion {};
    for (int i = 0; i < 4; ++i) {
        conversion.planes[i] = m_source.planes[i];
        conversion.strides[i] = m_source.strides[i];
    }
    // An odd width is rounded down to whole chroma pairs: 101 pixels convert as 100.
    conversion.width = m_width & ~1;
    conversion.height = m_height;
    conversion.withAlpha = m_source.withAlpha && m_source.planes[3];
    conversion.table = &m_converter->table();
    platform::BackgroundThread* taken[render::kMaxVideoWorkers];
    int32_t n = count >= kMinBandedRows ? render::acquireVideoWorkers(workers, maxWorkers, taken) : 0;
    // The calling thread counts as one more band, hence n + 1: 1080 rows with 3 workers make bands
    // of 270. m_needsConversion stays set, so a frame can be converted in several calls.
    render::convertYuvBands(bits, rowBytes, conversion, first, first + count, taken, n, count / (n + 1));
    m_bandWorkers = n;
    m_converted = true;
    return true;
}

uint8_t* SoftwareVideoFrame::lockForWriting(const render::SRECT& pixels, int32_t& stride)
{
    std::lock_guard<std::mutex> hold(m_plane.mutex());
    m_needsConversion = false;
    uint8_t* bits = m_bitmap ? m_bitmap->getBits() : nullptr;
    if (!bits)
        return nullptr;
    m_converted = true;
    stride = m_bitmap->rowBytes();
    int32_t x = std::clamp(pixels.xmin, 0, m_width);
    int32_t y = std::clamp(pixels.ymin, 0, m_height);
    // At a stride of 400, pixel (10, 2) lies 2 * 400 + 4 * 10 = 840 bytes in.
    return bits + int64_t(stride) * y + 4 * int64_t(x);
}

void SoftwareVideoFrame::copyRows(const uint8_t* source, int32_t stride, bool source24)
{
    std::lock_guard<std::mutex> hold(m_plane.mutex());
    uint8_t* bits = m_bitmap ? m_bitmap->getBits() : nullptr;
    if (!bits || !source)
        return;
    render::copyRgbRows(bits, m_bitmap->rowBytes(), source, stride, m_width, m_height, source24);
    m_needsConversion = false;
    m_converted = true;
}

void SoftwareVideoFrame::markBorder(bool hardwarePlanesDisabled)
{
    std::lock_guard<std::mutex> hold(m_plane.mutex());
    uint8_t* bits = m_bitmap ? m_bitmap->getBits() : nullptr;
    if (!hardwarePlanesDisabled || !bits)
        return;
    int32_t rowBytes = m_bitmap->rowBytes();
    auto mark = [&](int32_t x, int32_t y) {
        // In a frame narrower than 6 pixels the right-hand mark starts at a negative column; such
        // pixels, and rows below a short frame, are skipped.
        if (x >= 0 && x < m_width && y < m_height)
            memcpy(bits + int64_t(y) * rowBytes + 4 * int64_t(x), &kBorderMark, 4);
    };
    for (int32_t y = 1; y <= 4; ++y)
        for (int32_t i = 0; i < 4; ++i) {
            mark(1 + i, y);
            mark(m_width - 6 + i, y);
        }
    m_borderMarked = true;
    m_format = 0;
}

render::SBitmapCore* SoftwareVideoFrame::takeBitmap()
{
    std::lock_guard<std::mutex> hold(m_plane.mutex());
    // Clearing the flag keeps the rebuilt smaller levels until pixels are written again.
    if (m_converted && m_bitmap) {
        m_converted = false;
        m_bitmap->invalidateMips(0, m_width, 0, m_height);
    }
    return m_bitmap.get();
}

} // namespace coreplayer
