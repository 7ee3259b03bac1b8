// The compiled bodies of Function and MethodClosure.

#include "scriptblocks/builtin/classes/Error.h"
#include "scriptblocks/builtin/classes/Function.h"
#include "scriptblocks/builtin/classes/MethodClosure.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptPrototype.h"

namespace qorex::scriptblocks::builtin {

namespace {

// One fixed text for every function; neither its name nor its source appears.
constinit script::Literal kFunctionText {"function Function() {}"};
constinit script::Literal kPrototypeText {"prototype"};
constinit script::Literal kMethodClosureText {"MethodClosure"};

// super(): the base class's instance initializer on 'self'.
void initBase(script::Env env, Atom self)
{
    // Only the receiver is in the array, so the argument count passed to invoke is 0.
    Atom argv[1] = {self};
    env.methodEnv()->vtable()->base()->init()->invoke(0, argv);
}

} // namespace

void FunctionBodies::instanceInit(script::Env env, FunctionObject* self) { initBase(env, self->atom()); }


FunctionObject* FunctionBodies::static_createEmptyFunction(script::Env env, FunctionClass*)
{
    // The new closure runs prototype_emptyFunction, so calling it returns undefined.
    Atom f = script::newFunctionInOwnScope(env, classes::Function::prototype_emptyFunction);
    return static_cast<FunctionObject*>(atomPointer<OxmObject>(f));
}

// The receiver is ignored, so unlike call and apply this needs no type check.
String* FunctionBodies::prototype_toString(script::Env env, Atom) { return script::literal(env, kFunctionText); }

// this.apply(thisArg, args) through this's type, after the Function check.
Atom FunctionBodies::prototype_call(script::Env env, Atom self, Atom thisArg, ArrayObject* args)
{
    // The check comes first because the next line calls Function's apply method on 'self', which
    // only a function has.
    script::checkThis(env, self, BuiltinClassId::Function);
    // The rest array already has the form apply expects: f.call(o, 1, 2) arrives with args [1, 2]
    // and becomes f.apply(o, [1, 2]).
    return script::callMethod(env, self, classes::Function::apply, {thisArg, args->atom()});
}

Atom FunctionBodies::prototype_apply(script::Env env, Atom self, Atom thisArg, Atom argArray)
{
    script::checkThis(env, self, BuiltinClassId::Function);
    // 'argArray' is handed on untouched; whether it is acceptable as an argument list is left to
    // the apply method.
    return script::callMethod(env, self, classes::Function::apply, {thisArg, argArray});
}

Atom FunctionBodies::prototype_emptyFunction(script::Env, Atom) { return kUndefinedAtom; }

void MethodClosureBodies::instanceInit(script::Env env, MethodClosure* self) { initBase(env, self->atom()); }

// Reading the property gives null, while assigning to it goes to the setter below, which raises an
// error.
Atom MethodClosureBodies::get_prototype(script::Env, MethodClosure*) { return kNullObjectAtom; }

// Read-only: Error.throwError(ReferenceError, 1074, "prototype", "MethodClosure").
void MethodClosureBodies::set_prototype(script::Env env, MethodClosure*, Atom)
{
    // The assigned value is ignored. The error goes through Error.throwError, so its text comes
    // from the message template, with "prototype" filling %1 and "MethodClosure" filling %2.
    ClassClosure* error = env.toplevel()->getBuiltinClass(BuiltinClassId::Error);
    Atom referenceError = env.toplevel()->getBuiltinClass(BuiltinClassId::ReferenceError)->atom();
    script::callStatic(env, error, classes::Error::static_throwError,
                       {referenceError, script::toAtom(env, uint32_t(kReadOnlyProperty)),
                        script::toAtom(env, script::literal(env, kPrototypeText)), script::toAtom(env, script::literal(env, kMethodClosureText))});
}

} // namespace qorex::scriptblocks::builtin
