#pragma once
// JPEG XR images to and from 32-bit pixels: the container of JxrContainer
// around libjxr's codestream coder, which reads and writes through the
// container's memory stream. Colour is one codestream; alpha, when there is
// any, a second one (planar alpha) after it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

struct JxrImage {
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
    // 0xAARRGGBB, premultiplied, row after row.
    std::vector<uint32_t> argb;
};

// A JxrContainer error, or this when the codec refused the data or the
// pixel format is not one this decoder reads.
constexpr int kJxrCodecFailed = -7;

// Decodes IFD 0: 24-bit RGB or BGR, 32-bit BGR, BGRA or premultiplied BGRA
// with planar alpha, 8-bit grey. 0 or an error.
int decodeJxrImage(const uint8_t* data, size_t length, JxrImage& out);

// Encodes premultiplied pixels losslessly as 24-bit BGR, or with alpha as
// premultiplied BGRA with planar alpha. 0 or an error.
int encodeJxrImage(const uint32_t* argb, uint32_t width, uint32_t height, bool hasAlpha, std::vector<uint8_t>& out);

} // namespace render
