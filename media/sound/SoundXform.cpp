#include "media/sound/SoundXform.h"

#include <algorithm>

namespace media {

namespace {

// Percentages set from script can be large: the products are taken in 64
// bits and the result held to the 32-bit range.
int32_t percentOf(int64_t sum)
{
    return int32_t(std::clamp<int64_t>(sum / 100, INT32_MIN, INT32_MAX));
}

} // namespace

void combineXform(SoundXform& dst, const SoundXform& first, const SoundXform& second)
{
    auto mul = [](int32_t a, int32_t b) { return int64_t(a) * int64_t(b); };
    SoundXform made;
    made.volume = percentOf(mul(first.volume, second.volume));
    made.leftToLeft = percentOf(mul(first.leftToLeft, second.leftToLeft) + mul(first.leftToRight, second.rightToLeft));
    made.rightToLeft = percentOf(mul(first.rightToLeft, second.leftToLeft) + mul(first.rightToRight, second.rightToLeft));
    made.leftToRight = percentOf(mul(first.leftToRight, second.rightToRight) + mul(first.leftToLeft, second.leftToRight));
    made.rightToRight = percentOf(mul(first.rightToRight, second.rightToRight) + mul(first.rightToLeft, second.leftToRight));
    dst = made;
}

SoundXform clipUnderPlayer(const SoundXform& clip, const SoundXform& player)
{
    SoundXform made;
    combineXform(made, clip, player);
    return made;
}

} // namespace media
