// The 257-entry gradient ramps and the gradient record of the drawing API.

#include "render/raster/color/Gradient.h"
#include "render/raster/color/LinearLight.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// Signed 32-bit lanes leave room for the products of the interpolation.
struct Channels {
    int32_t c[4];   // red, green, blue, alpha
};

Channels channelsOf(uint32_t colour)
{
    return { { int32_t((colour >> 16) & 0xff), int32_t((colour >> 8) & 0xff), int32_t(colour & 0xff),
        int32_t(colour >> 24) } };
}


// A stop's colour as the walk takes it: red, green and blue in linear-light
// bytes when asked.
Channels stopChannels(const GradientRecord& record, int32_t i, bool linearLight)
{
    Channels s = channelsOf(record.colors[i]);
    // Alpha is already linear coverage, so it skips the conversion.
    if (linearLight)
        for (int k = 0; k < 3; ++k)
            s.c[k] = srgbByteToLinearLight(s.c[k]);
    return s;
}

// The walk over entries 0..256 shared by both ramps: for each entry, the
// previous and next stop colours and the segment they span.
template<typename Visit>
void walkStops(const GradientRecord& record, bool linearLight, Visit visit)
{
    // A count of 0 is walked as one stop, so colors[0] is read even then.
    int32_t count = std::clamp<int32_t>(record.count, 1, GradientRecord::kMaxStops);
    Channels previous = stopChannels(record, 0, linearLight);
    Channels next = previous;
    int32_t start = 0;
    // Up to the first ratio both colours are the first stop's, which makes the lead-in flat.
    int32_t end = record.ratios[0];
    int32_t k = 1;
    for (int32_t i = 0; i <= 256; ++i) {
        // At most one stop is taken per entry. With ratios 0, 128, 128, 255, entry 129 sees the
        // empty segment 128..128 and entry 130 is the first to mix the third and fourth stops.
        if (i > end) {
            previous = next;
            start = end;
            if (k < count) {
                end = record.ratios[k];
                next = stopChannels(record, k, linearLight);
                ++k;
            } else {
                // Past the last stop, next is left alone, so both colours are the last stop's
                // through entry 256.
                end = 256;
            }
        }
        visit(i, previous, next, start, end);
    }
}

} // namespace

int32_t buildGradientRamp(const GradientRecord& record, uint32_t* ramp, bool linearLight)
{
    walkStops(record, linearLight, [&](int32_t i, const Channels& p, const Channels& n, int32_t s, int32_t e) {
        Channels v = p;
        // Stops of equal ratio give a zero length; the test avoids dividing by it and keeps the
        // previous colour.
        if (e - s > 0)
            for (int k = 0; k < 4; ++k)
                v.c[k] = (p.c[k] * (e - i) + n.c[k] * (i - s)) / (e - s);
        // Must come before the premultiply, since the curve applies to straight colour.
        if (linearLight)
            for (int k = 0; k < 3; ++k)
                v.c[k] = linearLightByteToSrgb(v.c[k]);
        int32_t alpha = v.c[3];
        if (alpha == 0) {
            v = {};
        } else if (alpha != 255) {
            // Colour 255 at alpha 128 becomes 255 * 129 >> 8 = 128. Alpha 255 would leave the
            // colour as it is, so it is skipped.
            for (int k = 0; k < 3; ++k)
                v.c[k] = (v.c[k] * (alpha + 1)) >> 8;
        }
        ramp[i] = uint32_t(v.c[3]) << 24 | uint32_t(v.c[0]) << 16 | uint32_t(v.c[1]) << 8 | uint32_t(v.c[2]);
    });
    return GradientData::kRampEntries;
}

void buildGradientRampFloat(const GradientRecord& record, float (*ramp)[4], bool linearLight)
{
    walkStops(record, linearLight, [&](int32_t i, const Channels& p, const Channels& n, int32_t s, int32_t e) {
        float v[4];
        // Keeps the fraction that the byte ramp drops (63.75 where that has 63), which gives
        // interpolateDithered something to dither.
        for (int k = 0; k < 4; ++k)
            v[k] = e - s > 0 ? (float(p.c[k]) * float(e - i) + float(n.c[k]) * float(i - s)) / float(e - s) : float(p.c[k]);
        if (linearLight)
            for (int k = 0; k < 3; ++k)
                v[k] = float(255.0 * linearLightToSrgb(double(v[k]) / 255.0));
        float alpha = v[3];
        if (alpha == 0.0f) {
            v[0] = v[1] = v[2] = 0.0f;
        } else if (alpha < 255.0f) {
            for (int k = 0; k < 3; ++k)
                v[k] = v[k] * (alpha + 1.0f) * (1.0f / 255.0f);
        }
        for (int k = 0; k < 4; ++k)
            ramp[i][k] = v[k];
    });
}

void buildGradientRecord(GradientRecord& record, int32_t count, const uint8_t* ratios, const uint32_t* colors,
    const double* alphas)
{
    // Clears stops left from an earlier use of the record.
    record = GradientRecord {};
    // A count of 0 leaves colors[0] at zero, from which the ramps come out fully transparent.
    record.count = uint8_t(std::clamp<int32_t>(count, 0, GradientRecord::kMaxStops));
    for (int32_t i = 0; i < record.count; ++i) {
        // Truncates: 50 percent is 127.5, stored as 127.
        uint32_t alpha = uint32_t(int32_t(alphas[i] / 100.0 * 255));
        record.ratios[i] = ratios[i];
        record.colors[i] = (colors[i] & 0xffffff) | (alpha & 0xff) << 24;
    }
}

} // namespace render
