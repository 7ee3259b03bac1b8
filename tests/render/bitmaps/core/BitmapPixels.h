#pragma once
// A bitmap's pixels as 0xAARRGGBB words through its reader, and the largest
// channel difference between two such lists.

#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace coreplayer::test {

inline std::vector<uint32_t> pixelsOf(render::SBitmapCore& b)
{
    std::vector<uint32_t> out;
    b.lockBits(false);
    for (int32_t y = 0; y < b.height(); ++y)
        for (int32_t x = 0; x < b.width(); ++x) {
            render::PixelSample s;
            b.read(x, y, s);
            out.push_back(render::packedArgb(s));
        }
    b.unlockBits();
    return out;
}

// 256 when the lists differ in length.
inline int maxChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int worst = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(int(a[i] >> shift & 255) - int(b[i] >> shift & 255)));
    return worst;
}

} // namespace coreplayer::test
