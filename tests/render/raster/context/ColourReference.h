#pragma once
// A double-precision colour reference for the raster tests: premultiplied
// 0xAARRGGBB words as channels (blue first), the colour transform on them,
// and source-over and multiply composites.

#include "render/raster/primitives/ColorTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace coreplayer::testing {

using Channels = std::array<double, 4>;
using ReferenceComposite = Channels (*)(const Channels& source, uint32_t below);

// Channels of 0xAARRGGBB as doubles, blue first.
inline Channels channels(uint32_t w)
{
    return { double(w & 255), double((w >> 8) & 255), double((w >> 16) & 255), double(w >> 24) };
}

inline int32_t largestDifference(uint32_t a, uint32_t b)
{
    int32_t worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int32_t((a >> shift) & 255) - int32_t((b >> shift) & 255)));
    return worst;
}

inline uint32_t toWord(const Channels& c)
{
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
        w |= uint32_t(std::lround(std::clamp(c[size_t(i)], 0.0, 255.0))) << (8 * i);
    return w;
}

// The transform on a premultiplied colour: unpremultiplied, each channel
// mul * c / 256 + add, premultiplied again.
inline Channels transformed(const render::ColorTransform& t, uint32_t colour)
{
    Channels c = channels(colour);
    const double mul[4] = { double(t.terms.bMul), double(t.terms.gMul), double(t.terms.rMul), double(t.terms.aMul) };
    const double add[4] = { double(t.terms.bAdd), double(t.terms.gAdd), double(t.terms.rAdd), double(t.terms.aAdd) };
    double alpha = c[3];
    for (int i = 0; i < 3; ++i) {
        double straight = alpha > 0 ? c[size_t(i)] * 255 / alpha : 0;
        c[size_t(i)] = std::clamp(straight * mul[i] / 256 + add[i], 0.0, 255.0);
    }
    c[3] = std::clamp(alpha * mul[3] / 256 + add[3], 0.0, 255.0);
    for (int i = 0; i < 3; ++i)
        c[size_t(i)] = c[size_t(i)] * c[3] / 255;
    return c;
}

inline Channels over(const Channels& s, uint32_t d)
{
    Channels b = channels(d), out;
    for (size_t i = 0; i < 4; ++i)
        out[i] = s[i] + b[i] * (255 - s[3]) / 255;
    return out;
}

inline Channels multiply(const Channels& s, uint32_t d)
{
    Channels b = channels(d), out;
    for (size_t i = 0; i < 4; ++i)
        out[i] = (s[i] * b[i] + s[i] * (255 - b[3]) + b[i] * (255 - s[3])) / 255;
    return out;
}

} // namespace coreplayer::testing
