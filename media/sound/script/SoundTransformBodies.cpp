// zolvo.media.SoundTransform: pan, through the receiver's own accessors.

#include "scriptblocks/player/classes/SoundTransform.h"

#include "vm/core/natives/MathNatives.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace {
using T = classes::SoundTransform;

double read(script::Env env, OxmObject* self, uint32_t getter) { return script::toNumber(env, script::callMethod(env, self, getter)); }
void write(script::Env env, OxmObject* self, uint32_t setter, double value)
{
    script::callMethod(env, self, setter, {script::toAtom(env, value)});
}
}

// Inverts set_pan: a pan of 0.5 stores leftToLeft as about 0.7071, whose square taken from 1 gives
// 0.5 again. With any cross-channel share no pan describes the transform, so the answer is 0.
double SoundTransformBodies::get_pan(script::Env env, OxmObject* self)
{
    if (read(env, self, T::get_leftToRight) != 0 || read(env, self, T::get_rightToLeft) != 0)
        return 0;
    return 1 - read(env, self, T::get_leftToLeft) * read(env, self, T::get_leftToLeft);
}

// Outside -1 to 1 one root gets a negative argument. At -1, leftToLeft is about 1.414 and
// rightToRight is 0.
void SoundTransformBodies::set_pan(script::Env env, OxmObject* self, double panning)
{
    write(env, self, T::set_leftToLeft, MathNatives::sqrt(1 - panning));
    write(env, self, T::set_leftToRight, 0);
    write(env, self, T::set_rightToRight, MathNatives::sqrt(1 + panning));
    write(env, self, T::set_rightToLeft, 0);
}

} // namespace qorex::scriptblocks::player
