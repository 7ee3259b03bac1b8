#pragma once
// One decoded picture of the platform player: 8-bit Y, U and V planes
// (U and V at half width and height, rounded up), with its presentation
// time and the colour description the stream gave.

#include <cstdint>
#include <vector>

namespace platform {

struct VideoPicture {
    double timeMs = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> planes[3];
    int32_t strides[3] = {};
    // The matrix of the stream's colour description (libavutil's
    // AVColorSpace numbering; 2 when unspecified) and its range.
    int32_t colourSpace = 2;
    bool fullRange = false;
};

} // namespace platform
