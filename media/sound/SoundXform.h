#pragma once
// A sound transform: five whole percentages, the volume and the four channel
// mixes. Applied to a stereo frame, L' = volume × (leftToLeft × L +
// rightToLeft × R) / 10000 and R' = volume × (leftToRight × L + rightToRight
// × R) / 10000; to a mono sample, s' = volume × s / 100. The identity is
// {100, 100, 0, 0, 100}.

#include "base/Saturating.h"

#include <cstdint>

namespace media {

struct SoundXform {
    int32_t volume = 100;
    int32_t leftToLeft = 100;
    int32_t rightToLeft = 0;
    int32_t leftToRight = 0;
    int32_t rightToRight = 100;

    // value × 100, truncated toward zero, saturated; NaN gives 0.
    static int32_t percent(double value) { return base::saturatingCast<int32_t>(value * 100); }

    bool operator==(const SoundXform&) const = default;
};

// The transform that applies 'first', then 'second' (integer division,
// truncating toward zero). 'dst' may be either input.
void combineXform(SoundXform& dst, const SoundXform& first, const SoundXform& second);

// What a sound carrying a clip's transform (the clip chain's, child first)
// plays under: the clip's applied first, then the player's. Every path that
// plays a clip's sound, mixed or beside the mix, combines through this.
SoundXform clipUnderPlayer(const SoundXform& clip, const SoundXform& player);

} // namespace media
