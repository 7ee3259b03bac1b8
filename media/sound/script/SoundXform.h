#pragma once
// The player's side of a sound transform (media/sound/SoundXform.h): its
// conversions to and from the script SoundTransform (defined with that
// class, library player_sound_script).

#include "media/sound/SoundXform.h"

namespace qorex {
class OxmObject;
}

namespace coreplayer {

class PlayerToplevel;

// The percentages of a script SoundTransform's five Numbers.
void soundXformFromTransform(media::SoundXform& xform, qorex::OxmObject* transform);
// Each of the transform's Numbers = the matching percentage / 100.
void soundXformToTransform(qorex::OxmObject* transform, const media::SoundXform& xform);

// new SoundTransform() given the values of 'xform'.
qorex::OxmObject* newScriptSoundTransform(PlayerToplevel* top, const media::SoundXform& xform);

} // namespace coreplayer
