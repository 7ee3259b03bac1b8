/*
 * Colour transforms work per channel as add + ((mul * value) >> 8), clamped to 0..255, so a
 * multiplier of 256 keeps a channel's value. kChannels ties each byte of a packed colour to its
 * multiply and add terms, and the two packed-colour methods loop over it; the third method takes
 * channels that are already apart. An identity transform leaves the input as it is.
 */
#include "render/raster/geometry/ColorTransform.h"

#include <algorithm>

namespace coreplayer {

namespace {

constexpr size_t kMaxGradientStops = 16;

struct Channel {
    int shift;
    int16_t ColorTransform::Terms::*mul;
    int16_t ColorTransform::Terms::*add;
};
constexpr Channel kChannels[] = {
    { 24, &ColorTransform::Terms::aMul, &ColorTransform::Terms::aAdd },
    { 16, &ColorTransform::Terms::rMul, &ColorTransform::Terms::rAdd },
    { 8, &ColorTransform::Terms::gMul, &ColorTransform::Terms::gAdd },
    { 0, &ColorTransform::Terms::bMul, &ColorTransform::Terms::bAdd },
};

uint32_t clampChannel(int32_t v) { return uint32_t(std::clamp(v, 0, 255)); }

} // namespace

uint32_t ColorTransform::applyToColor(const ColorTransform& ct, uint32_t colour)
{
    if (ct.kind == kIdentity)
        return colour;
    uint32_t out = 0;
    for (const Channel& ch : kChannels) {
        int32_t v = int32_t((colour >> ch.shift) & 0xff);
        // Value 200 with multiplier 128 and add 10 gives 100 + 10 = 110. The sum is cut to 16 bits
        // before the clamp, while applyToGradientStops clamps the full sum.
        int16_t s = int16_t(ct.terms.*ch.add + ((v * ct.terms.*ch.mul) >> 8));
        out |= clampChannel(s) << ch.shift;
    }
    return out;
}

void ColorTransform::applyToGradientStops(uint32_t* colours, size_t count) const
{
    if (kind == kIdentity)
        return;
    // Stops past the sixteenth keep their colours.
    count = std::min(count, kMaxGradientStops);
    for (size_t i = 0; i < count; ++i) {
        uint32_t out = 0;
        for (const Channel& ch : kChannels) {
            int32_t v = int32_t((colours[i] >> ch.shift) & 0xff);
            out |= clampChannel(terms.*ch.add + ((terms.*ch.mul * v) >> 8)) << ch.shift;
        }
        colours[i] = out;
    }
}

void ColorTransform::applyToChannels(const ColorTransform& ct, ColorChannels* colours, size_t count)
{
    if (ct.kind == kIdentity)
        return;
    // Without the kMultiply bit the multipliers are ignored and just the add terms apply.
    bool multiply = ct.kind & kMultiply;
    auto apply = [multiply](uint16_t& channel, int16_t mul, int16_t add) {
        // Read as signed: 0xffff counts as -1.
        int32_t c = int16_t(channel);
        int16_t v = int16_t(add + (multiply ? (int32_t(mul) * c) >> 8 : c));
        channel = uint16_t(std::clamp<int32_t>(v, 0, 255));
    };
    const Terms& t = ct.terms;
    for (size_t i = 0; i < count; ++i) {
        ColorChannels& c = colours[i];
        apply(c.alpha, t.aMul, t.aAdd);
        apply(c.red, t.rMul, t.rAdd);
        apply(c.green, t.gMul, t.gAdd);
        apply(c.blue, t.bMul, t.bAdd);
    }
}

} // namespace coreplayer
