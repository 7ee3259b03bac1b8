/*
 * Brings one macroblock of codec samples to 8-bit values inside the caller's own array. The
 * conversion runs in stages over the same words: the bit-depth switch yields integers on an 8-bit
 * scale or floats with 1.0 as full scale, the image pass then rewrites CMYK and YCC forms as RGB,
 * and the last stage scales and clamps whatever is still float. The local flag 'floats' says how
 * the words are to be read, so a stage that changes their form must change the flag, and likewise
 * the layout, step and count. Nothing is kept between calls.
 */
#include "player/loading/images/jxr/JxrSamples.h"

#include "base/Saturating.h"
#include "render/raster/primitives/FixedPoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace coreplayer {

namespace {

float asFloat(uint32_t v)
{
    float f;
    memcpy(&f, &v, 4);
    return f;
}

uint32_t bitsOf(float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

// Rebiases the exponent from 15 to 127 and moves the 10 mantissa bits to the top of the float's
// 23: 0x3C00 has exponent 15, which becomes 127, so it gives 1.0.
float halfToFloat(uint32_t h)
{
    uint32_t sign = (h & 0x8000u) << 16;
    uint32_t exponent = (h >> 10) & 31;
    uint32_t mantissa = h & 0x3ff;
    uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Subnormal: normalised.
            int32_t e = -1;
            // For h = 1 the loop shifts ten times and leaves e at 9, so the exponent field is 103
            // and the result 2^-24. The mask afterwards drops the leading 1, which a normal float
            // leaves implicit.
            do {
                ++e;
                mantissa <<= 1;
            } while (!(mantissa & 0x400));
            bits = sign | uint32_t(127 - 15 - e) << 23 | (mantissa & 0x3ff) << 13;
        }
    } else if (exponent == 31) {
        // Infinity keeps an empty mantissa; for a NaN the quiet bit is set as well.
        bits = sign | 0x7f800000u | (mantissa ? 0x400000u | mantissa << 13 : 0);
    } else {
        bits = sign | (exponent + 112) << 23 | mantissa << 13;
    }
    return asFloat(bits);
}

bool isCmyk(uint8_t f) { return f == 0x1C || f == 0x2C || f == 0x1F || f == 0x2D; }
bool isPlanarCmyk(uint8_t f) { return f == 0x54 || f == 0x55 || f == 0x56 || f == 0x43; }
bool isYcc420(uint8_t f) { return f == 0x44 || f == 0x4C; }
bool isYcc422(uint8_t f) { return (f >= 0x45 && f <= 0x47) || (f >= 0x4D && f <= 0x4F); }
bool isYcc444(uint8_t f) { return (f >= 0x48 && f <= 0x4B) || (f >= 0x50 && f <= 0x53); }

int32_t clamp255(int32_t v) { return std::clamp(v, 0, 255); }
int32_t floorHalf(int32_t v) { return v >> 1; }
// Relies on >> rounding down for negative numbers: 3 gives 2 and -3 gives -1, where floorHalf
// gives 1 and -2.
int32_t ceilHalf(int32_t v) { return -((-v) >> 1); }

// 'v' has to stay the first argument of both max and min: they return their first argument when a
// comparison fails, which is how a NaN gets through.
float linearToByte(float v) { return std::min(std::max(v * 255.0f, 0.0f), 255.0f); }

// The curve's terms scaled by 255 beforehand, so that 1.0 gives 255.
float srgbCurve(float v)
{
    float s = v <= 0.003130805f ? 255.0f * 12.92f * v : 269.025f * std::pow(v, 1.0f / 2.4f) - 14.025f;
    return std::min(std::max(s, 0.0f), 255.0f);
}

} // namespace

int32_t srgbEncode8(int32_t value)
{
    float f = float(value) * (1.0f / 255.0f);
    // An input of 1 is already 0.0039 and above the threshold, so only 0 and negative values take
    // the straight part. 128 gives 188 and 255 gives 255; the result is not clamped.
    float s = f > 0.003130805f ? 255.0f * (1.055f * std::pow(f, 1.0f / 2.4f) - 0.055f) : 255.0f * 12.92f * f;
    return int32_t(std::lround(s));
}

JxrSampleLayout convertJxrSamples(uint8_t format, int32_t bitDepth, uint32_t* s, int32_t count, int32_t channels,
                                  int32_t alpha, bool alphaPass)
{
    JxrSampleLayout layout { channels, alpha };
    bool floats = false;
    bool linear = alphaPass || format == 0x1A;
    int32_t step = channels + alpha;
    // By bit depth.
    switch (bitDepth) {
    case kJxrBits1WhiteZero:
        for (int32_t i = 0; i < count; ++i)
            s[i] = s[i] == 0 ? 255 : 0;
        break;
    case kJxrBits1WhiteOne:
        for (int32_t i = 0; i < count; ++i)
            s[i] = s[i] != 0 ? 255 : 0;
        break;
    case kJxrBits8:
        if (format == 0x3D) {
            // R, G, B and a shared exponent: three floats per pixel.
            int32_t pixels = count / 4;
            for (int32_t p = 0; p < pixels; ++p) {
                // The exponent is biased by 128, and 8 more makes the mantissa a fraction of 256:
                // 128 with exponent 129 is 128 * 2^-7 = 1.0.
                float scale = std::ldexp(1.0f, int32_t(s[4 * p + 3]) - 136);
                float r = float(s[4 * p]) * scale, g = float(s[4 * p + 1]) * scale, b = float(s[4 * p + 2]) * scale;
                // Packing four words into three in place works going forward, because pixel p
                // writes up to 3p + 2 and the next read starts at 4p + 4.
                s[3 * p] = bitsOf(r);
                s[3 * p + 1] = bitsOf(g);
                s[3 * p + 2] = bitsOf(b);
            }
            count = pixels * 3;
            layout = { 3, 0 };
            step = 3;
            floats = true;
            linear = false;
        }
        break;
    case kJxrBits16:
        for (int32_t i = 0; i < count; ++i)
            s[i] >>= 8;
        break;
    case kJxrBits16Fixed:
        // Signed fixed point with 13 fraction bits: 8192 becomes 1.0. Unlike the half and float
        // depths, the fixed depths take the sRGB curve in the image pass even for format 0x1A.
        for (int32_t i = 0; i < count; ++i)
            s[i] = bitsOf(float(int32_t(s[i])) * (1.0f / 8192.0f));
        floats = true;
        linear = alphaPass;
        break;
    case kJxrBits16Half:
        for (int32_t i = 0; i < count; ++i)
            s[i] = bitsOf(halfToFloat(s[i]));
        floats = true;
        break;
    case kJxrBits32Fixed:
        for (int32_t i = 0; i < count; ++i)
            s[i] = bitsOf(float(int32_t(s[i])) * (1.0f / 16777216.0f));
        floats = true;
        linear = alphaPass;
        break;
    case kJxrBits32Float: floats = true; break;
    case kJxrBits5:
    case kJxrBits10:
    case kJxrBits565:
        for (int32_t i = 0; i + 2 < count; i += 3) {
            for (int32_t k = 0; k < 3; ++k) {
                // The top bits are repeated in the freed low bits so that full scale stays full:
                // 31 gives 248 | 7 = 255, and the six-bit middle sample 63 gives 252 | 3 = 255.
                // Ten bits just lose their lowest two.
                uint32_t v = s[i + k];
                if (bitDepth == kJxrBits10)
                    v >>= 2;
                else if (bitDepth == kJxrBits565 && k == 1)
                    v = v << 2 | v >> 4;
                else
                    v = v << 3 | v >> 2;
                s[i + k] = v;
            }
            // The first and third samples trade places for all three of these depths.
            std::swap(s[i], s[i + 2]);
        }
        break;
    default: break;
    }

    // Colour forms, image pass only.
    if (!alphaPass) {
        // Integers are read as signed, since the planar and YCC arithmetic can meet negative
        // values. Both lambdas capture 'floats' by reference and so follow its current state.
        auto value = [&](int32_t i) { return floats ? asFloat(s[i]) : float(int32_t(s[i])); };
        auto store = [&](uint32_t* to, int32_t i, float v) { to[i] = floats ? bitsOf(v) : uint32_t(render::truncToInt(v)); };
        if (isPlanarCmyk(format)) {
            // Going from planes to interleaved pixels would overwrite samples not yet read, so the
            // result is built aside and copied back.
            uint32_t out[1024];
            for (int32_t p = 0; p < 256; ++p) {
                float p0 = value(p), p1 = value(256 + p), p2 = value(512 + p), p3 = value(768 + p);
                float a, b, c;
                if (floats) {
                    a = p0 / 2;
                    b = p1 / 2;
                    c = p2 / 2;
                } else {
                    a = float(floorHalf(render::truncToInt(p0)));
                    b = float(floorHalf(render::truncToInt(p1)));
                    c = float(floorHalf(render::truncToInt(p2)));
                }
                // With integer planes 100, 20, 10 and 5 the halves are 50, 10 and 5, so s0 is 65
                // and the pixel becomes 65, 40, 55, 55. The CMYK step below then turns it into
                // 135, 160, 145.
                float s0 = (a - b) + p1 + c;
                store(out, 4 * p, s0);
                store(out, 4 * p + 1, a - b);
                store(out, 4 * p + 2, s0 - p2);
                store(out, 4 * p + 3, a + p3);
            }
            memcpy(s, out, sizeof out);
            layout = { 4, 0 };
            step = 4;
            count = 1024;
        }
        if (isCmyk(format) || isPlanarCmyk(format)) {
            // The fourth sample is read but never replaced, so the layout still counts four
            // channels with RGB in the first three. Heavy ink stops at 0: 200 with black 100 gives
            // 0, not -45.
            for (int32_t i = 0; i + 3 < count; i += step) {
                float k = value(i + 3);
                for (int32_t c = 0; c < 3; ++c) {
                    float x = value(i + c);
                    store(s, i + c, floats ? std::max(0.0f, 1.0f - (x + k)) : std::max(0.0f, 255.0f - x - k));
                }
            }
        } else if (isYcc420(format) || isYcc422(format) || isYcc444(format)) {
            uint32_t out[1024];
            bool integer = !floats || isYcc420(format);
            for (int32_t p = 0; p < 256; ++p) {
                int32_t row = p / 16, column = p % 16;
                // The chroma planes are 8 samples wide for 4:2:0 and 4:2:2. Pixel row 5, column 7
                // uses chroma sample 2 * 8 + 3 = 19 in 4:2:0 and 5 * 8 + 3 = 43 in 4:2:2.
                int32_t chroma = isYcc420(format) ? (row / 2) * 8 + column / 2 : isYcc422(format) ? row * 8 + column / 2 : p;
                float y = value(p), u = value(256 + chroma), v = value(512 + chroma);
                int32_t at = p * (3 + alpha);
                if (integer) {
                    // Chroma is centred on 128, so u = v = 128 gives grey. With y = 100, u = 108,
                    // v = 138: t = 20, g = 90, w = 10, r = 105 and b = 115.
                    int32_t t = 128 - render::truncToInt(u);
                    int32_t g = render::truncToInt(y) - floorHalf(t);
                    int32_t w = render::truncToInt(v) - 128;
                    int32_t r = t + g - ceilHalf(w);
                    int32_t b = r + w;
                    out[at] = uint32_t(clamp255(r));
                    out[at + 1] = uint32_t(clamp255(g));
                    out[at + 2] = uint32_t(clamp255(b));
                } else {
                    // Float chroma is centred on 0, so there is no offset to remove.
                    float g = y + u / 2, r = y - u / 2 - v / 2, b = r + v;
                    out[at] = bitsOf(r);
                    out[at + 1] = bitsOf(g);
                    out[at + 2] = bitsOf(b);
                }
                if (alpha)
                    out[at + 3] = s[768 + p];
            }
            memcpy(s, out, sizeof out);
            layout = { 3, alpha };
            step = 3 + alpha;
            count = 256 * step;
            if (integer && floats) {
                // The integer form consumed the floats' values: the result is integers.
                floats = false;
            }
        }
    }

    // Floats into 0 ... 255.
    if (floats) {
        for (int32_t i = 0; i < count; ++i) {
            // Interleaved alpha is coverage, not light, and so skips the sRGB curve even when its
            // colour takes it.
            bool alphaSample = layout.alpha && (i % step) == layout.channels;
            float v = asFloat(s[i]);
            // NaN samples pass both curves as NaN: the conversion takes them to 0.
            s[i] = base::saturatingToUInt32(linear || alphaSample ? linearToByte(v) : srgbCurve(v));
        }
    }
    return layout;
}

} // namespace coreplayer
