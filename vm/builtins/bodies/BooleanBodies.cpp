// The compiled bodies of Boolean.

#include "scriptblocks/builtin/classes/Boolean.h"

#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::builtin {

namespace {

constinit script::Literal kBooleanToString {"Boolean.prototype.toString"};
constinit script::Literal kBooleanValueOf {"Boolean.prototype.valueOf"};

// Boolean's prototype answers false; any other receiver must be a Boolean
// (TypeError 1004 naming 'method').
bool guardedValue(script::Env env, Atom self, const script::Literal& method)
{
    if (script::isClassPrototype(env, self, BuiltinClassId::Boolean))
        return false;
    if (!isBooleanAtom(self))
        script::throwIncompatibleReceiver(env, method);
    return self == kTrueAtom;
}

} // namespace


// The conversion of the argument is the class's native construct.
void BooleanBodies::instanceInit(script::Env, bool, Atom) { }

String* BooleanBodies::toString(script::Env env, bool self) { return script::toString(env, script::toAtom(env, self)); }
bool BooleanBodies::valueOf(script::Env, bool self) { return self; }

String* BooleanBodies::prototype_toString(script::Env env, Atom self)
{
    return BooleanBodies::toString(env, guardedValue(env, self, kBooleanToString));
}

bool BooleanBodies::prototype_valueOf(script::Env env, Atom self) { return guardedValue(env, self, kBooleanValueOf); }

} // namespace qorex::scriptblocks::builtin
