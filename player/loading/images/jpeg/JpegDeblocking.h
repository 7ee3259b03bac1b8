#pragma once
// The post-filter that smooths the 8x8 block edges of a decoded JPEG plane,
// and the plane layout it works on: the image sits 8 pixels in from the top
// and left, with at least 8 pixels of margin on the right and bottom, edges
// repeated outwards.

#include <cstdint>

namespace coreplayer {

struct JpegPlaneSize {
    int32_t width;
    int32_t height;
};

// (size + 31) rounded down to a multiple of 8, for each side.
constexpr JpegPlaneSize jpegPlaneSize(int32_t imageWidth, int32_t imageHeight)
{
    return { (imageWidth + 31) & ~7, (imageHeight + 31) & ~7 };
}

// Bytes of one buffer of 'components' planes, in 64 bits.
constexpr int64_t jpegPlaneBytes(int32_t components, int32_t imageWidth, int32_t imageHeight)
{
    JpegPlaneSize s = jpegPlaneSize(imageWidth, imageHeight);
    return int64_t(components) * s.width * s.height;
}

// Luma and chroma thresholds from a strength (8.8) and the sums of the
// quantisation tables 0 and 1 (a missing table passed as a negative sum).
struct JpegThresholds {
    int32_t luma;
    int32_t chroma;
};
JpegThresholds jpegThresholds(uint32_t strength, int64_t table0Sum, int64_t table1Sum);

// Filters a width x height plane in place with threshold 't'; 'scratch'
// holds width x height bytes (it receives the transposed plane).
void deblockJpegPlane(uint8_t* plane, uint8_t* scratch, int32_t width, int32_t height, int32_t t);

// Copies image rows into the plane layout: 'rows' are 'imageWidth' pixels of
// 'stride' bytes, component 'component' of 'components'.
void fillJpegPlaneRow(uint8_t* plane, int32_t planeWidth, int32_t imageRow, const uint8_t* pixels,
                      int32_t imageWidth, int32_t components, int32_t component);
// After the last image row: repeats the first row above and the last below.
void finishJpegPlane(uint8_t* plane, int32_t planeWidth, int32_t planeHeight, int32_t imageHeight);

} // namespace coreplayer
