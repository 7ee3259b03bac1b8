// The compiled bodies of Namespace: the TV3 valueOf and toString give the
// URI; the prototype functions first check their receiver.

#include "scriptblocks/builtin/classes/Namespace.h"

#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

namespace qorex::scriptblocks::builtin {

namespace {

// The receiver of a prototype function as a namespace: TypeError 1034 for a
// value of another type, 1009 for null and undefined (both coerce to null).
Namespace* thisNamespace(script::Env env, Atom self)
{
    Atom ns = script::coerce(env, self, BuiltinClassId::Namespace);
    script::checkNotNull(env, isNullOrUndefinedAtom(ns) ? kNullObjectAtom : ns);
    return atomPointer<Namespace>(ns);
}

} // namespace


// The namespace value is made by the class's native construct.
void NamespaceBodies::instanceInit(script::Env, Namespace*, Atom, Atom) { }

String* NamespaceBodies::valueOf(script::Env, Namespace* self) { return NamespaceValue::get_uri(self); }
String* NamespaceBodies::toString(script::Env, Namespace* self) { return NamespaceValue::get_uri(self); }

// Namespace's prototype itself answers the empty string.
String* NamespaceBodies::prototype_valueOf(script::Env env, Atom self)
{
    if (script::isClassPrototype(env, self, BuiltinClassId::Namespace))
        return CoreStrings::of(env.core()).emptyString();
    return NamespaceBodies::valueOf(env, thisNamespace(env, self));
}

String* NamespaceBodies::prototype_toString(script::Env env, Atom self)
{
    if (script::isClassPrototype(env, self, BuiltinClassId::Namespace))
        return CoreStrings::of(env.core()).emptyString();
    return NamespaceBodies::toString(env, thisNamespace(env, self));
}

} // namespace qorex::scriptblocks::builtin
