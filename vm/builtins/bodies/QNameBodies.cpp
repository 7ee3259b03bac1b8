// The compiled bodies of QName: toString and valueOf, and the prototype's
// toString, which accepts QName values only.

#include "scriptblocks/builtin/classes/QName.h"

#include "vm/builtins/bodies/XMLForwarding.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::builtin {

namespace {

using C = classes::QName;
constinit script::Literal kPrototypeToString {"QName.prototype.toString"};

} // namespace


// The value conversion is the class's construct; nothing is left to do here.
void QNameBodies::instanceInit(script::Env, QNameObject*, Atom, Atom) { }

QNameObject* QNameBodies::valueOf(script::Env, QNameObject* self) { return self; }

String* QNameBodies::toString(script::Env, QNameObject* self) { return self->qualifiedText(); }

// "" on the prototype itself; TypeError 1004 for any value that is not a QName.
String* QNameBodies::prototype_toString(script::Env env, Atom self)
{
    if (xmlbodies::isPrototype(env, self, BuiltinClassId::QName))
        return script::poolString(env, 0);
    if (!QNameObject::fromAtom(self))
        script::throwIncompatibleReceiver(env, kPrototypeToString);
    return xmlbodies::forward<String*>(env, self, C::toString);
}

} // namespace qorex::scriptblocks::builtin
