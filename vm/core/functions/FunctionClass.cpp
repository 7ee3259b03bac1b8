/*
 * Builds the class objects for Function and MethodClosure by running the library's own
 * createEmptyFunction method. FunctionClass must be constructed first, since MethodClosureClass
 * takes its prototype from the Function class registered with the Toplevel. A library that lacks
 * the method, or whose method returns no object, ends in a verify error.
 */
#include "vm/core/functions/FunctionClass.h"

#include "vm/core/atoms/Atom.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace qorex {

namespace {
} // namespace

FunctionClass::FunctionClass(DispatchTable* cvtable) : ClassClosure(cvtable)
{
    Toplevel* t = toplevel();
    // Registration comes before createEmptyFunction because FunctionObject::create looks up the
    // Function class through the Toplevel.
    t->setFunctionClass(this);
    // Its prototype is a function of this class.
    t->builtinClasses()->recordEarly(BuiltinClassId::Function, this);
    Atom empty = createEmptyFunction();
    setPrototype(atomPointer<OxmObject>(empty));
    if (ClassClosure* objectClass = t->objectClass())
        prototype()->setDelegate(objectClass->prototype());
}

Atom FunctionClass::createEmptyFunction()
{
    // The class method, in whatever namespace the library declares it.
    String* name = CoreStrings::of(core()).internConstantString("createEmptyFunction");
    Namespace* ns = nullptr;
    Binding b = traits() ? traits()->getTraitsBindings()->findBindingByName(name, &ns) : kNoBinding;
    if (bindingKind(b) != BindingKind::Method)
        toplevel()->throwVerifyError(kCorruptData);
    // Slot 0 is the receiver, here the class itself, and is not counted in argc, hence the 0
    // passed below.
    Atom argv[1] = {atom()};
    Atom f = callPropertyWithBinding(atom(), Multiname(ns, name), 0, argv, vtable(), b);
    if (!isObjectAtom(f))
        toplevel()->throwVerifyError(kCorruptData);
    return f;
}

Atom FunctionClass::construct(int32_t argc, Atom*)
{
    if (argc > 0)
        toplevel()->throwErrorOfClass(BuiltinClassId::EvalError, kFunctionBodyNotSupported);
    return createEmptyFunction();
}

MethodClosureClass::MethodClosureClass(DispatchTable* cvtable) : ClassClosure(cvtable)
{
    // The cast gives null both for an unset Function class and for one of another type.
    auto* functionClass = dynamic_cast<FunctionClass*>(toplevel()->functionClass());
    if (!functionClass)
        toplevel()->throwVerifyError(kCorruptData);
    setPrototype(atomPointer<OxmObject>(functionClass->createEmptyFunction()));
}

} // namespace qorex
