/*
 * Replaces instance creation for these builtin classes: each construct here either throws or
 * returns the first argument converted, without going through a creation procedure or an instance
 * initializer.
 */
#include "vm/core/classes/BuiltinClassObjects.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/natives/NumberNatives.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

Atom ClassClass::construct(int32_t, Atom*) { refuseConstruction(core()); }

void ClassClass::refuseConstruction(OxmCore* core)
{
    core->errors().throwErrorV(BuiltinClassId::TypeError, kNotAConstructorNamed, core->strings().internConstantString("Class$"));
}

Atom IntClass::construct(int32_t argc, Atom* argv)
{
    // argv[0] is the receiver, so the first argument is argv[1], read only when argc says it
    // exists.
    return core()->intToAtom(argc == 0 ? 0 : core()->atomToInt32(argv[1]));
}

Atom UIntClass::construct(int32_t argc, Atom* argv)
{
    return core()->uintToAtom(argc == 0 ? 0 : core()->atomToUint32(argv[1]));
}

Atom BooleanClass::construct(int32_t argc, Atom* argv) { return BooleanNatives::construct(core(), argv + 1, argc); }

} // namespace qorex
