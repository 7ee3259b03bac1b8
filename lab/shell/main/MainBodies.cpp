// The registry's class initialiser: the values that need no lab class.

#include "scriptblocks/lab/classes/main.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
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

} // namespace qorex::scriptblocks::lab
