/*
 * Applies colour transforms to packed 32-bit colours and builds them from doubles. A table pairs
 * each channel's bit position with its two terms, so the loops treat all four channels alike. Both
 * apply functions return early on an identity kind, so code that edits terms must call updateKind
 * afterwards or the change may have no effect.
 */
#include "render/raster/primitives/ColorTransform.h"

#include "base/Saturating.h"

#include <algorithm>

namespace render {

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
        int16_t s = int16_t(ct.terms.*ch.add + ((v * ct.terms.*ch.mul) >> 8));
        out |= clampChannel(s) << ch.shift;
    }
    return out;
}

// Stops past the sixteenth keep their colours.
void ColorTransform::applyToGradientStops(uint32_t* colours, size_t count) const
{
    if (kind == kIdentity)
        return;
    count = std::min(count, kMaxGradientStops);
    for (size_t i = 0; i < count; ++i) {
        uint32_t out = 0;
        for (const Channel& ch : kChannels) {
            int32_t v = int32_t((colours[i] >> ch.shift) & 0xff);
            // Clamped from the full 32-bit sum, whereas applyToColor narrows to 16 bits first: add
            // 32767 with a channel of 255 and multiplier 256 gives 255 here but 0 there.
            out |= clampChannel(terms.*ch.add + ((terms.*ch.mul * v) >> 8)) << ch.shift;
        }
        colours[i] = out;
    }
}

ColorTransform ColorTransform::fromDoubles(double rMul, double gMul, double bMul, double aMul, double rAdd, double gAdd,
    double bAdd, double aAdd)
{
    // Large values wrap instead of saturating at 16 bits: a multiplier of 128.0 becomes 32768 and
    // is stored as -32768.
    auto low16 = [](double value) { return int16_t(uint16_t(uint32_t(base::saturatingCast<int32_t>(value)))); };
    ColorTransform ct;
    ct.terms = { low16(aMul * 256), low16(aAdd), low16(rMul * 256), low16(rAdd), low16(gMul * 256), low16(gAdd),
        low16(bMul * 256), low16(bAdd) };
    updateKind(ct);
    return ct;
}

void ColorTransform::updateKind(ColorTransform& ct)
{
    int32_t kind = kIdentity;
    for (const Channel& c : kChannels) {
        if (ct.terms.*c.mul != 256)
            kind |= kMultiply;
        if (ct.terms.*c.add != 0)
            kind |= kAdd;
    }
    ct.kind = kind;
}

} // namespace render
