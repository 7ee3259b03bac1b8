/*
 * Moves volume and channel mixes between the player's whole percentages and the slots of a script
 * SoundTransform, where 1.0 stands for 100. newScriptSoundTransform constructs the script object
 * first and then fills it through the same outward conversion.
 */
#include "player/sound/SoundXform.h"

#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/SoundTransform.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"

namespace coreplayer {

using namespace qorex;
using Slots = scriptblocks::player::SoundTransformSlots;

void soundXformFromTransform(SoundXform& xform, OxmObject* transform)
{
    // Fractions of a percent are lost on the way in: 0.755 is kept as 75 and would be written back
    // as 0.75.
    xform.volume = SoundXform::percent(Slots::get_m_volume(transform));
    xform.leftToLeft = SoundXform::percent(Slots::get_m_leftToLeft(transform));
    xform.rightToLeft = SoundXform::percent(Slots::get_m_rightToLeft(transform));
    xform.leftToRight = SoundXform::percent(Slots::get_m_leftToRight(transform));
    xform.rightToRight = SoundXform::percent(Slots::get_m_rightToRight(transform));
}

void soundXformToTransform(OxmObject* transform, const SoundXform& xform)
{
    Slots::set_m_volume(transform, xform.volume / 100.0);
    Slots::set_m_leftToLeft(transform, xform.leftToLeft / 100.0);
    Slots::set_m_leftToRight(transform, xform.leftToRight / 100.0);
    Slots::set_m_rightToRight(transform, xform.rightToRight / 100.0);
    Slots::set_m_rightToLeft(transform, xform.rightToLeft / 100.0);
}

OxmObject* newScriptSoundTransform(PlayerToplevel* top, const SoundXform& xform)
{
    ClassClosure* cls = top->playerClass(scriptblocks::player::classes::SoundTransform::id);
    // argv[0] is the receiver, which the argument count of 0 passed to construct leaves out.
    Atom argv[1] = {cls->atom()};
    OxmObject* made = atomPointer<OxmObject>(cls->construct(0, argv));
    soundXformToTransform(made, xform);
    return made;
}

} // namespace coreplayer
