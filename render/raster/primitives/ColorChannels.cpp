/*
 * Runs an array of 16-bit colours through a colour transform in place, leaving it untouched when
 * the kind is identity.
 */
#include "render/raster/primitives/ColorTransform.h"

#include <algorithm>

namespace render {

void ColorTransform::applyToChannels(const ColorTransform& ct, ColorChannels* colours, size_t count)
{
    if (ct.kind == kIdentity)
        return;
    bool multiply = ct.kind & kMultiply;
    auto apply = [multiply](uint16_t& channel, int16_t mul, int16_t add) {
        int32_t c = int16_t(channel);
        // With multiplier 128 and add 10, a channel of 200 becomes 100 + 10 = 110. The sum wraps
        // to 16 bits before the clamp.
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

} // namespace render
