/*
 * Makes the next smaller mip level of a square texture by averaging each 2 x 2 group of texels
 * into one. The format picks the arithmetic: 32-bit bitmaps go to downsample2x2, packed 16-bit
 * texels are averaged field by field, and half floats and floats channel by channel through one
 * shared loop. Other formats are refused with false.
 */
#include "render/3d/core/TextureHalving.h"

#include "render/bitmaps/core/MipLevels.h"
#include "render/bitmaps/core/PixelFormat.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace render {

namespace {

// Normal values are (1024 + mantissa) * 2^(exponent - 25): 0x3C00 has exponent 15 and mantissa 0,
// giving 1024 / 1024 = 1.
float halfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    const int32_t exponent = (h >> 10) & 31;
    const uint32_t mantissa = h & 0x3FF;
    float magnitude;
    if (exponent == 0)
        magnitude = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        magnitude = mantissa ? NAN : INFINITY;
    else
        magnitude = std::ldexp(float(mantissa | 0x400), exponent - 25);
    return std::bit_cast<float>(std::bit_cast<uint32_t>(magnitude) | sign);
}

// Truncates toward zero, as the averages do.
uint16_t floatToHalf(float f)
{
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    const float a = std::fabs(f);
    if (std::isnan(a))
        return uint16_t(sign | 0x7E00);
    // Values from 65504 up to this bound truncate to 65504, the largest finite half.
    if (a >= 65520.0f)
        return uint16_t(sign | 0x7C00);
    // Below 2^-14 the half is subnormal, a plain count of 2^-24 steps.
    if (a < std::ldexp(1.0f, -14))
        return uint16_t(sign | uint16_t(a * std::ldexp(1.0f, 24)));
    int exponent = 0;
    const float m = std::frexp(a, &exponent); // a = m * 2^exponent, m in [0.5, 1)
    // For 1.5, m is 0.75 and exponent 1: 0.75 * 2048 is 0x600, the mask drops the implicit leading
    // bit and leaves 0x200, and the result is 0x3E00.
    const uint16_t mantissa = uint16_t(uint32_t(m * 2048.0f) & 0x3FF);
    return uint16_t(sign | uint16_t((exponent + 14) << 10) | mantissa);
}

// One channel layout: 'fields' fields of 'bits' bits packed low first in a
// 16-bit texel.
struct PackedLayout {
    int32_t fields;
    int32_t bits[3];
};

uint16_t averagePacked(const uint16_t (&t)[4], const int32_t* bits, int32_t fields)
{
    uint16_t out = 0;
    int32_t shift = 0;
    for (int32_t f = 0; f < fields; ++f) {
        const uint32_t mask = (1u << bits[f]) - 1;
        // Each field is summed on its own so that carries cannot spill into its neighbour: values
        // 31, 31, 0, 0 sum to 62 and give 15.
        uint32_t sum = 0;
        for (uint16_t v : t)
            sum += (v >> shift) & mask;
        out = uint16_t(out | ((sum / 4) << shift));
        shift += bits[f];
    }
    return out;
}

template<class Texel, class Average>
void halveWith(const uint8_t* source, int32_t edge, int32_t texelBytes, uint8_t* destination, Average average)
{
    // An odd edge loses its last row and column: 5 gives 2.
    const int32_t half = edge / 2;
    const size_t row = size_t(edge) * size_t(texelBytes);
    for (int32_t y = 0; y < half; ++y)
        for (int32_t x = 0; x < half; ++x) {
            const uint8_t* top = source + size_t(2 * y) * row + size_t(2 * x) * size_t(texelBytes);
            const uint8_t* corners[4] = {top, top + texelBytes, top + row, top + row + texelBytes};
            // Holds the largest texel, four floats; texelBytes must not exceed it and must be a
            // multiple of the channel size.
            uint8_t out[16];
            for (int32_t c = 0; c < texelBytes / int32_t(sizeof(Texel)); ++c) {
                Texel v[4];
                for (int32_t k = 0; k < 4; ++k)
                    std::memcpy(&v[k], corners[k] + c * sizeof(Texel), sizeof(Texel));
                const Texel r = average(v);
                std::memcpy(out + c * sizeof(Texel), &r, sizeof(Texel));
            }
            std::memcpy(destination + (size_t(y) * size_t(half) + size_t(x)) * size_t(texelBytes), out,
                size_t(texelBytes));
        }
}

} // namespace

bool halveTexels(const uint8_t* source, int32_t edge, int32_t baseFormat, uint8_t* destination)
{
    // A 1 x 1 level cannot be halved. The destination needs room for (edge / 2) squared tightly
    // packed texels.
    if (edge < 2 || !source || !destination)
        return false;
    // An sRGB code such as 11 falls to the default, so its base format has to be passed.
    switch (baseFormat) {
    case 1:
        downsample2x2(source, edge * 4, kBitmap32, destination, (edge / 2) * 4, {0, edge / 2, 0, edge / 2},
            nullptr);
        return true;
    case 9:
    case 10: {
        // 565: blue 5, green 6, red 5 from the low bits; 4444: four 4-bit fields.
        static constexpr int32_t k565[4] = {5, 6, 5, 0}, k4444[4] = {4, 4, 4, 4};
        const int32_t* bits = baseFormat == 9 ? k565 : k4444;
        const int32_t fields = baseFormat == 9 ? 3 : 4;
        halveWith<uint16_t>(source, edge, 2, destination,
            [&](const uint16_t(&v)[4]) { return averagePacked(v, bits, fields); });
        return true;
    }
    case 2:
    case 7: {
        auto average = [](const uint16_t(&v)[4]) {
            // Four values of 65504 sum to 262016, beyond a half but not a float, so the sum is
            // taken in float.
            const float sum = halfToFloat(v[0]) + halfToFloat(v[1]) + halfToFloat(v[2]) + halfToFloat(v[3]);
            return floatToHalf(sum / 4);
        };
        halveWith<uint16_t>(source, edge, baseFormat == 2 ? 8 : 4, destination, average);
        return true;
    }
    case 3:
    case 4:
    case 5: {
        auto average = [](const float(&v)[4]) { return (v[0] + v[1] + v[2] + v[3]) / 4; };
        halveWith<float>(source, edge, baseFormat == 3 ? 8 : baseFormat == 4 ? 16
                                                                             : 4,
            destination, average);
        return true;
    }
    default: return false;
    }
}

} // namespace render
