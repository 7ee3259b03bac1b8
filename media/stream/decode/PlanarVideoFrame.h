#pragma once
// A CPU-side YUV 4:2:0 picture with an optional alpha plane, which a
// bitmap can show as an external pixel source. Either it owns one buffer
// holding every plane (copyPlanes), or it points at a codec's planes
// (referencePlanes), which the codec may overwrite with its next picture.
//
// Invariants: planeSet is 0 (no planes), 1 (Y, U, V) or 2 (with alpha);
// chroma planes hold (height + 1) / 2 rows; U and V share one stride.

#include <cstdint>

namespace media::video {
struct VideoDecoderHead;
struct YuvToRgbConverter;
}

namespace media::stream {

class PlanarVideoFrame {
public:
    PlanarVideoFrame() = default;
    virtual ~PlanarVideoFrame();
    PlanarVideoFrame(const PlanarVideoFrame&) = delete;
    PlanarVideoFrame& operator=(const PlanarVideoFrame&) = delete;

    // One buffer for the frame's height: Y, U, V and (when aStride x height
    // is not 0) alpha, Y aligned to 'alignment' bytes. False, the frame
    // emptied, when the size cannot be had (a total of 0, or past 2^31 - 1).
    [[nodiscard]] bool allocatePlanes(int32_t yStride, int32_t cStride, int32_t aStride, int32_t alignment);
    // Points at the picture's planes; a width or height of 0 takes the picture's.
    void referencePlanes(const video::VideoDecoderHead& picture, int32_t width, int32_t height);
    // Copies the picture's planes, keeping the owned buffer when its
    // strides and height already fit. False, with no planes, when it
    // cannot be had.
    bool copyPlanes(const video::VideoDecoderHead& picture, int32_t width, int32_t height);
    // Type -1 counts as 0; another type or range drops the converter.
    void setConversion(int32_t type, uint8_t range);
    // Made on first use for the stored type and range.
    video::YuvToRgbConverter* converter();
    // The plane pointers, counting one more use.
    uint8_t* const* acquirePlanes();

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int32_t planeSet() const { return m_planeSet; }
    bool ownsBuffer() const { return m_ownsBuffer; }
    const uint8_t* ownedBuffer() const { return m_buffer; }
    uint8_t* plane(int index) const { return m_planes[index]; }
    int32_t stride(int index) const { return m_strides[index]; }
    int32_t useCount() const { return m_useCount; }
    int32_t colorType() const { return m_colorType; }
    uint8_t rangeFlag() const { return m_rangeFlag; }
    bool hasConverter() const { return m_converter != nullptr; }

private:
    void releaseStorage();

    int32_t m_useCount = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_alignment = 0;
    uint8_t* m_planes[4] = {};
    int32_t m_strides[4] = {};
    video::YuvToRgbConverter* m_converter = nullptr;
    int32_t m_planeSet = 0;
    bool m_ownsBuffer = false;
    int32_t m_colorType = 0;
    uint8_t m_rangeFlag = 0;
    uint8_t* m_buffer = nullptr;
};

}
