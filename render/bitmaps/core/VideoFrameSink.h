#pragma once
// How a video decoder hands a decoded picture to a frame that keeps it:
// planes of bytes (luminance, two chroma planes at half resolution, an
// optional alpha plane) in bands of rows, or whole rows of 24- or 32-bit
// pixels after the frame was switched to RGBA. The GPU frame surfaces
// implement it.

#include <cstdint>

namespace render {

// The planes of one YUV 4:2:0 picture: Y, U, V (half width and height) and
// alpha (null when there is none), each addressing the picture's row 0.
struct YuvPlanes {
    const uint8_t* luma = nullptr;
    const uint8_t* chromaU = nullptr;
    const uint8_t* chromaV = nullptr;
    const uint8_t* alpha = nullptr;
    int32_t lumaStride = 0;
    int32_t chromaStride = 0;
    int32_t alphaStride = 0;
};

// Rows of 32-bit pixels copied as they are, or 24-bit ones (bytes 0, 1, 2
// of each pixel) made 32-bit with a fourth byte of 255.
void copyRgbRows(uint8_t* destination, int32_t destinationStride, const uint8_t* source, int32_t sourceStride, int32_t width,
    int32_t height, bool source24);

class VideoFrameSink {
public:
    virtual ~VideoFrameSink() = default;
    // A new picture size; false when the frame keeps its size.
    virtual bool resize(int32_t width, int32_t height) { return width == frameWidth() && height == frameHeight(); }
    virtual void lock(int32_t value) { (void)value; }
    virtual void unlock() { }
    // Rows firstRow .. firstRow + rows - 1 of the picture.
    virtual bool deliverYuv(const YuvPlanes& planes, int32_t firstRow, int32_t rows) = 0;
    // The frame takes RGB rows from now on.
    virtual void useRgba() = 0;
    // Every row of the picture, 4 bytes a pixel or 3 when 'source24'.
    virtual bool deliverRgb(const uint8_t* source, int32_t stride, bool source24) = 0;
    virtual int32_t frameWidth() const = 0;
    virtual int32_t frameHeight() const = 0;
};

} // namespace render
