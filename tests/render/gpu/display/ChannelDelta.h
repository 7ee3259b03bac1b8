#pragma once
// Pictures compared channel by channel: the worst difference between two
// pixel functions and where it is, and a 32-bit bitmap read as one.

#include "render/bitmaps/core/SBitmapCore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace render::testing {

// The largest difference of the channels below bit 'bits' between got(x, y)
// and want(x, y) over w x h, and the first pixel showing it.
template<typename Got, typename Want>
int32_t worstChannelDelta(int32_t w, int32_t h, int32_t bits, Got got, Want want, std::string& where)
{
    int32_t worst = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t g = got(x, y);
            const uint32_t v = want(x, y);
            for (int shift = 0; shift < bits; shift += 8) {
                const int32_t delta = std::abs(int32_t((g >> shift) & 0xff) - int32_t((v >> shift) & 0xff));
                if (delta > worst) {
                    worst = delta;
                    char text[48];
                    std::snprintf(text, sizeof text, "%d,%d %08X/%08X", x, y, g, v);
                    where = text;
                }
            }
        }
    return worst;
}

// A 32-bit bitmap's pixel (x, y).
inline auto bitmapPixels(render::SBitmapCore& bitmap)
{
    return [&bitmap](int32_t x, int32_t y) {
        return reinterpret_cast<const uint32_t*>(bitmap.getBits() + size_t(y) * bitmap.rowBytes())[x];
    };
}

} // namespace render::testing
