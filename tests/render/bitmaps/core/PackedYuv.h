#pragma once
// The conversion record of a 4:2:0 frame whose planes are packed at their
// own widths (chroma planes half as wide and high), for tests and benchmarks.

#include "render/bitmaps/core/VideoFrame.h"

#include <cstdint>

namespace coreplayer::test {

inline render::YuvConversion packedYuv420(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width, int32_t height,
                                  const render::YuvTable& table)
{
    render::YuvConversion c {};
    c.planes[0] = y;
    c.planes[1] = u;
    c.planes[2] = v;
    c.strides[0] = width;
    c.strides[1] = c.strides[2] = width / 2;
    c.width = width;
    c.height = height;
    c.table = &table;
    return c;
}

} // namespace coreplayer::test
