// The registry's class initialiser: the values that need no lab class; and
// the move of a piece taken above the shelf into the piece layer.

#include "scriptblocks/lab/classes/main.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex::scriptblocks::lab {

void mainBodies::classInit(script::Env env, ClassClosure* self)
{
    // Strong keys: the registry of live pieces keeps them.
    Atom dictionary = env.toplevel()->getBuiltinClass(BuiltinClassId::Dictionary)->atom();
    mainStaticSlots::set_MassLib(self, atomPointer<OxmObject>(script::construct(env, dictionary, {kFalseAtom})));
    Atom zero = script::toAtom(env, int32_t(0));
    mainStaticSlots::set_helped(self, atomPointer<OxmObject>(script::newArray(env, {zero, zero, zero, zero})));
}

void mainBodies::static_distempMass(script::Env env, ClassClosure* self)
{
    static constinit script::Literal kNumChildren {"numChildren"};
    static constinit script::Literal kGetChildAt {"getChildAt"};
    static constinit script::Literal kAddChild {"addChild"};
    OxmObject* above = mainStaticSlots::get_TempMassPlace(self);
    OxmObject* pieces = mainStaticSlots::get_MassPlace(self);
    if (!above || !pieces || script::toNumber(env, script::getProperty(env, above->atom(), kNumChildren)) < 1)
        return;
    Atom first = script::callProperty(env, above->atom(), kGetChildAt, {script::toAtom(env, int32_t(0))});
    script::callProperty(env, pieces->atom(), kAddChild, {first});
}

} // namespace qorex::scriptblocks::lab
