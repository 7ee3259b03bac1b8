// Constructing instances of a class: a bare instance from the creation
// procedure, then the instance initializer on it.

#include "vm/core/classes/ClassClosure.h"

#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

Atom ClassClosure::construct(int32_t argc, Atom* argv)
{
    return constructWith(ivtable()->createInstance(), argc, argv);
}

Atom ClassClosure::constructWith(CreateInstanceProc createInstance, int32_t argc, Atom* argv)
{
    OxmObject* instance = createInstance(this);
    argv[0] = instance->atom();
    // The initializer's result is ignored. Without environments there is none to run.
    if (MethodEnv* init = instance->vtable()->init())
        core()->hooks().invokeMethodEnv(init, argc, argv);
    return instance->atom();
}

Atom ClassClosure::constructNoArgs()
{
    Atom argv[1] = {kNullObjectAtom};
    Atom result = construct(0, argv);
    if (!isObjectAtom(result))
        throwCantInstantiateError();
    return result;
}

} // namespace qorex
