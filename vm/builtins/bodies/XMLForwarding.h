#pragma once
// The prototype functions of XML and XMLList that do more than call the TV3
// method of their name (those are generated from [forward]): the call goes
// through the method's dispatch slot, which checks the receiver (TypeError
// 1009/1010 for null and undefined, 1034 for a value of another class); the
// result comes back in the prototype function's type.

#include "vm/core/atoms/Atom.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptPrototype.h"

#include "vm/core/builtins/BuiltinClassId.h"


namespace qorex {
class ClassClosure;
class String;
}

namespace qorex::scriptblocks::builtin::xmlbodies {

// Whether 'self' is the prototype object of the builtin class 'id'.
bool isPrototype(script::Env env, Atom self, BuiltinClassId id);
// The class's prototype gets Object's prototype valueOf, hidden from enumeration.
void useObjectValueOf(script::Env env, ClassClosure* cls);

template<class R> R forward(script::Env env, Atom self, uint32_t methodId, script::Args args = {})
{
    return script::forwardedResult<R>(env, script::callMethod(env, self, methodId, args));
}

// The TV3 namespace method with the caller's own argument count: no
// argument asks for the name's namespace, one for the prefix's.
inline Atom forwardNamespace(script::Env env, Atom self, uint32_t methodId, Atom prefix)
{
    return env.argumentCount() > 0 ? script::callMethod(env, self, methodId, {prefix})
                                   : script::callMethod(env, self, methodId);
}

// hasOwnProperty and propertyIsEnumerable: Object's TV3 method 'objectMethod'
// on the class's own prototype, else the class's 'method'.
bool forwardOwnProperty(script::Env env, Atom self, BuiltinClassId id, uint32_t method, uint32_t objectMethod, Atom name);
// toString: "" on the class's own prototype, else the class's 'method'.
String* forwardToString(script::Env env, Atom self, BuiltinClassId id, uint32_t method);

// The TV3 wrappers of XML and XMLList values.
// namespace: no argument passed asks for the name's namespace.
template<class X> Atom namespaceOf(script::Env env, X* self, Atom prefix)
{
    return env.argumentCount() > 0 ? self->_namespace(prefix, true) : self->_namespace(kNullObjectAtom, false);
}
// toJSON: the receiver's public toJSON property ('name') called with 'key'.
inline Atom callToJSON(script::Env env, Atom self, uint32_t name, String* key)
{
    return script::callProperty(env, self, name, {script::toAtom(env, key)});
}

} // namespace qorex::scriptblocks::builtin::xmlbodies
