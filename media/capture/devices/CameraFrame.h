#pragma once
// A captured camera frame (32-bit BGRA, rows top-down) and the copies of
// frames into a camera's buffers, bitmaps and pixel words.

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct CameraPixelBuffer {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    std::vector<uint8_t> bytes;

    CameraPixelBuffer(int32_t w, int32_t h) : width(w), height(h), rowBytes(w * 4), bytes(size_t(w) * size_t(h) * 4) { }
    uint8_t* row(int32_t y) { return bytes.data() + size_t(y) * size_t(rowBytes); }
    const uint8_t* row(int32_t y) const { return bytes.data() + size_t(y) * size_t(rowBytes); }
};
using CameraFrameRef = std::shared_ptr<const CameraPixelBuffer>;

// Copies 'source' into a destination of w x h pixels (row length 4w),
// centred: a larger destination keeps a border untouched, a smaller one
// takes the middle of the source. With 'flipRows' the rows are stored
// bottom-up, with 'mirrorRows' each row's pixels in reverse order.
void copyCentredFrame(const CameraPixelBuffer& source, uint8_t* destination, int32_t w, int32_t h, bool flipRows,
                      bool mirrorRows);

// n bytes of 32-bit words in reverse word order (unaligned addresses are
// copied four bytes at a time).
void copyReversedWords(uint8_t* destination, const uint8_t* source, size_t n);

// A bitmap's pixels as the camera writes them.
struct CameraBitmapTarget {
    uint8_t* bits = nullptr;
    int32_t rowBytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 5;   // 6: an external-source bitmap, left alone
};

// A camera buffer of w x h pixels of 'bytesPerPixel' bytes into the bitmap:
// the buffer's rows from the last upwards to the bitmap's from the first.
void drawCameraBuffer(const uint8_t* buffer, int32_t w, int32_t h, int32_t bytesPerPixel,
                      const CameraBitmapTarget& target);

struct CameraRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The rectangle's pixels as words with alpha 0xFF, rows top to bottom:
// rectangle row y reads buffer row h - 1 - y. False (nothing written)
// unless the rectangle lies inside the w x h frame.
bool copyCameraPixels(const uint8_t* buffer, int32_t w, int32_t h, int32_t bytesPerPixel, const CameraRect& rect,
                      uint32_t* out);

} // namespace platform
