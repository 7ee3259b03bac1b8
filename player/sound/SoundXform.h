#pragma once
// A sound transform as the player keeps it: five whole percentages (volume
// and the four channel mixes), and its conversions to and from the script
// SoundTransform (defined with that class, library player_sound_script).

#include "base/Saturating.h"

#include <cstdint>

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class PlayerToplevel;

struct SoundXform {
    int32_t volume = 100;
    int32_t leftToLeft = 100;
    int32_t rightToLeft = 0;
    int32_t leftToRight = 0;
    int32_t rightToRight = 100;

    // value × 100, truncated toward zero, saturated; NaN gives 0.
    static int32_t percent(double value) { return base::saturatingCast<int32_t>(value * 100); }

    // The percentages of a script SoundTransform's five Numbers.
    static void fromTransform(SoundXform& xform, qorex::OxmObject* transform);
    // Each of the transform's Numbers = the matching percentage / 100.
    static void toTransform(qorex::OxmObject* transform, const SoundXform& xform);
};

// new SoundTransform() given the values of 'xform'.
qorex::OxmObject* newScriptSoundTransform(PlayerToplevel* top, const SoundXform& xform);

} // namespace coreplayer
