#pragma once
// One frame slot of a software video plane: a format-5 bitmap the size of
// the frame, filled either by colour conversion of a YUV 4:2:0 source (in
// row bands over the background workers) or by rows written directly.
// Every operation that touches the bitmap holds the plane's mutex, except
// the conversion bands themselves, which write disjoint rows of pixels
// already allocated and touch no collected object.

#include "player/video/plane/RingVideoPlane.h"
#include "render/bitmaps/core/VideoFrame.h"
#include "render/bitmaps/core/YuvMatrix.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <memory>

namespace render { class SBitmapCore; }

namespace coreplayer {

class SoftwareVideoPlane;

// The planes of one decoded frame: Y, U, V (half width and height) and an
// optional alpha plane.
struct YuvFrameData {
    const uint8_t* planes[4] = {};
    int32_t strides[4] = {};
    bool withAlpha = false;
};

class SoftwareVideoFrame final : public RingFrame {
public:
    static constexpr int32_t kPixelFormat = 4;
    // Frames of fewer rows are converted on the calling thread alone.
    static constexpr int32_t kMinBandedRows = 64;
    static constexpr uint32_t kBorderMark = 0xFF0000FFu;

    explicit SoftwareVideoFrame(SoftwareVideoPlane& plane);
    ~SoftwareVideoFrame() override;
    SoftwareVideoFrame(const SoftwareVideoFrame&) = delete;
    SoftwareVideoFrame& operator=(const SoftwareVideoFrame&) = delete;

    // A new size frees the old bitmap (or leaves it to the plane while the
    // plane still shows it) and makes one of the new size unless 0 by 0.
    void resize(int32_t width, int32_t height) override;
    void setFormat(int32_t format) { m_format = format; }
    // New YUV data to convert at the next convertRows.
    void setSource(const YuvFrameData& source);
    // Converts 'count' rows from 'first' (clamped to the height) with the
    // plane's colour matrix; from kMinBandedRows rows on, bands of
    // count / (workers + 1) rows go to up to 'maxWorkers' idle workers of
    // 'workers' (null, or a pool with workers off: the calling thread does
    // all). False when there are no pixels or no pending data.
    bool convertRows(int32_t first, int32_t count, platform::BackgroundThreadManager* workers,
                     int32_t maxWorkers = render::kMaxVideoWorkers);
    // The address of the rectangle's top-left pixel and the row stride;
    // written pixels need no conversion. Null without a bitmap.
    uint8_t* lockForWriting(const render::SRECT& pixels, int32_t& stride);
    void clearPending() { m_needsConversion = false; }
    // Every row from 'source': 4 bytes a pixel, or 3 (expanded, opaque).
    void copyRows(const uint8_t* source, int32_t stride, bool source24);
    // With hardware planes disabled, marks rows 1-4 at pixels 1-4 and
    // width-6 to width-3 so that software planes can be told apart.
    void markBorder(bool hardwarePlanesDisabled);
    // The bitmap for the compositor; after a conversion its smaller levels
    // are dropped first.
    render::SBitmapCore* takeBitmap();

    int32_t width() const override { return m_width; }
    int32_t height() const override { return m_height; }
    int32_t pixelFormat() const { return kPixelFormat; }
    int32_t format() const { return m_format; }
    bool converted() const { return m_converted; }
    bool borderMarked() const { return m_borderMarked; }
    // The matrix of the last conversion (null before the first).
    const render::YuvConverter* converter() const { return m_converter.get(); }
    // The workers that took a band of the last conversion (0: the calling
    // thread converted every row).
    int32_t bandWorkers() const { return m_bandWorkers; }
    render::SBitmapCore* bitmap() const { return m_bitmap.get(); }

private:
    SoftwareVideoPlane& m_plane;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_format = 0;
    int32_t m_bandWorkers = 0;
    std::unique_ptr<render::YuvConverter> m_converter;
    YuvFrameData m_source;
    bool m_needsConversion = false;
    bool m_borderMarked = false;
    bool m_converted = false;
    std::unique_ptr<render::SBitmapCore> m_bitmap;
};

} // namespace coreplayer
