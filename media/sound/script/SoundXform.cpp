/*
 * Copies the five gains between a script SoundTransform, which holds fractions, and the mixer's
 * SoundXform, which holds percentages. Both directions use the object's slots directly, so script
 * accessors do not run.
 */
#include "media/sound/script/SoundXform.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/SoundTransform.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

namespace coreplayer {

using namespace qorex;
using Slots = scriptblocks::player::SoundTransformSlots;

// transform must be a non-null SoundTransform, since its slots are read without a check here.
void soundXformFromTransform(media::SoundXform& xform, OxmObject* transform)
{
    xform.volume = media::SoundXform::percent(Slots::get_m_volume(transform));
    xform.leftToLeft = media::SoundXform::percent(Slots::get_m_leftToLeft(transform));
    xform.rightToLeft = media::SoundXform::percent(Slots::get_m_rightToLeft(transform));
    xform.leftToRight = media::SoundXform::percent(Slots::get_m_leftToRight(transform));
    xform.rightToRight = media::SoundXform::percent(Slots::get_m_rightToRight(transform));
}

// The division is done in floating point, so 75 becomes 0.75 and not 0.
void soundXformToTransform(OxmObject* transform, const media::SoundXform& xform)
{
    Slots::set_m_volume(transform, xform.volume / 100.0);
    Slots::set_m_leftToLeft(transform, xform.leftToLeft / 100.0);
    Slots::set_m_leftToRight(transform, xform.leftToRight / 100.0);
    Slots::set_m_rightToRight(transform, xform.rightToRight / 100.0);
    Slots::set_m_rightToLeft(transform, xform.rightToLeft / 100.0);
}

OxmObject* newScriptSoundTransform(PlayerToplevel* top, const media::SoundXform& xform)
{
    ClassClosure* cls = top->playerClass(scriptblocks::player::classes::SoundTransform::id);
    // The class itself fills argv[0], the receiver's place, and the count of 0 means no arguments.
    // The constructor's defaults are then overwritten in all five slots.
    Atom argv[1] = {cls->atom()};
    OxmObject* made = atomPointer<OxmObject>(cls->construct(0, argv));
    soundXformToTransform(made, xform);
    return made;
}

} // namespace coreplayer
