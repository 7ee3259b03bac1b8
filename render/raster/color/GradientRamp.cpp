#include "render/raster/color/GradientRamp.h"

#include <cmath>
#include <cstring>

namespace coreplayer {

namespace {

int32_t toLinear(int32_t c)
{
    double x = c / 255.0;
    double l = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    return int32_t(255 * l);
}

int32_t fromLinear(int32_t c)
{
    double x = c / 255.0;
    double s = x <= 0.003130805 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
    return int32_t(255 * s);
}

struct Channels {
    int32_t c[4];   // alpha, red, green, blue
};

Channels channelsOf(uint32_t colour, bool linear)
{
    Channels out { { int32_t(colour >> 24), int32_t((colour >> 16) & 0xff), int32_t((colour >> 8) & 0xff),
                     int32_t(colour & 0xff) } };
    if (linear)
        for (int i = 1; i < 4; ++i)
            out.c[i] = toLinear(out.c[i]);
    return out;
}

uint32_t premultiplied(const Channels& ch)
{
    int32_t alpha = ch.c[0];
    if (alpha == 0)
        return 0;
    uint32_t out = uint32_t(alpha) << 24;
    for (int i = 1; i < 4; ++i) {
        int32_t c = alpha == 255 ? ch.c[i] : (ch.c[i] * (alpha + 1)) >> 8;
        out |= uint32_t(c & 0xff) << (8 * (3 - i));
    }
    return out;
}

} // namespace

int32_t buildGradientRamp(const GradientRecord& record, uint32_t* ramp, bool linearLight)
{
    int count = record.count > GradientRecord::kMaxStops ? GradientRecord::kMaxStops : record.count;
    if (count == 0) {
        memset(ramp, 0, sizeof(uint32_t) * kGradientRampEntries);
        return kGradientRampEntries;
    }
    Channels previous = channelsOf(record.colors[0], linearLight);
    Channels next = previous;
    int32_t start = 0;
    int32_t end = record.ratios[0];
    int k = 1;
    for (int32_t i = 0; i < kGradientRampEntries; ++i) {
        if (i > end) {
            previous = next;
            start = end;
            if (k < count) {
                end = record.ratios[k];
                next = channelsOf(record.colors[k], linearLight);
                ++k;
            } else {
                end = 256;
            }
        }
        Channels entry = previous;
        if (end - start > 0)
            for (int c = 0; c < 4; ++c)
                entry.c[c] = (previous.c[c] * (end - i) + next.c[c] * (i - start)) / (end - start);
        if (linearLight)
            for (int c = 1; c < 4; ++c)
                entry.c[c] = fromLinear(entry.c[c]);
        ramp[i] = premultiplied(entry);
    }
    return kGradientRampEntries;
}

} // namespace coreplayer
