// The compiled bodies of RegExp: its class initializer, TV3 test and the
// prototype functions, which accept only RegExp receivers.

#include "scriptblocks/builtin/classes/RegExp.h"

#include "vm/builtins/regexp/RegExpPattern.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::builtin {

using R = classes::RegExp;

namespace {

RegExpObject* receiver(script::Env env, Atom self)
{
    return atomPointer<RegExpObject>(script::checkThis(env, self, BuiltinClassId::RegExp));
}

bool isNullOrUndefined(Atom value) { return isNullAtom(value) || value == kUndefinedAtom; }

} // namespace

// The prototype is itself a RegExp (source "(?:)"); the generated class
// initializer then installs its functions on it.
void RegExpBodies::classInit(script::Env, RegExpClass* self) { self->installRegExpPrototype(); }

// The class object's construct made the object; nothing else to set up.
void RegExpBodies::instanceInit(script::Env, RegExpObject*, Atom, Atom) { }

// exec through the dispatch table, so that an override runs; a global
// RegExp moves lastIndex as exec does.
bool RegExpBodies::test(script::Env env, RegExpObject* self, String* subject)
{
    return !isNullOrUndefined(script::callMethod(env, self, R::exec, {script::toAtom(env, subject)}));
}

String* RegExpBodies::prototype_toString(script::Env env, Atom self)
{
    return receiver(env, self)->pattern()->toText(env.core());
}

Atom RegExpBodies::prototype_exec(script::Env env, Atom self, Atom subject)
{
    RegExpObject* re = receiver(env, self);
    return script::callMethod(env, re, R::exec, {script::toAtom(env, script::toString(env, subject))});
}

bool RegExpBodies::prototype_test(script::Env env, Atom self, Atom subject)
{
    RegExpObject* re = receiver(env, self);
    return script::toBoolean(env, script::callMethod(env, re, R::test, {script::toAtom(env, script::toString(env, subject))}));
}

} // namespace qorex::scriptblocks::builtin
