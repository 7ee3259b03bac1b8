// Constructing instances of a class: a bare instance from the creation
// procedure, then the instance initializer on it.

#include "vm/core/classes/ClassClosure.h"

#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

Atom ClassClosure::construct(int32_t argc, Atom* argv)
{
    DispatchTable* iv = ivtable();
    return constructWith(iv ? iv->createInstance() : &corruptCreateInstance, argc, argv);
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

bool ClassClosure::makesKeySharingInstances() const
{
    DispatchTable* iv = ivtable();
    return iv && m_createInstanceProc == &defaultCreateInstance && m_prototype && OxmObject::canShareKeys(iv->traits());
}

OxmObject* ClassClosure::constructSharingKeys(AtomHashtableBlock* keys, uint32_t distinct)
{
    // As constructWith with the default procedure; with the prototype in
    // place, all the first instance's procedure does is install it.
    ivtable()->setCreateInstance(m_createInstanceProc);
    OxmObject* instance = OxmObject::createSharingKeys(gc(), ivtable(), m_prototype, keys, distinct);
    // Object's own initializer is a builtin with an empty body and no slots
    // to default: its entry would only link and unlink a method frame (a
    // builtin serves no interrupt), so it is not called. Every other class's
    // runs.
    if (Toplevel* top = toplevel(); top && this == top->objectClass())
        return instance;
    Atom argv[1] = {instance->atom()};
    if (MethodEnv* init = instance->vtable()->init())
        core()->hooks().invokeMethodEnv(init, 0, argv);
    return instance;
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
