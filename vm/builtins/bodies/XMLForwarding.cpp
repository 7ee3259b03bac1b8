#include "vm/builtins/bodies/XMLForwarding.h"

#include "scriptblocks/builtin/classes/Object.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/natives/ObjectNatives.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex::scriptblocks::builtin::xmlbodies {

bool isPrototype(script::Env env, Atom self, BuiltinClassId id)
{
    OxmObject* prototype = env.toplevel()->getBuiltinClass(id)->prototype();
    return prototype && self == prototype->atom();
}

void useObjectValueOf(script::Env env, ClassClosure* cls)
{
    uint32_t name = classes::Object::names::valueOf;
    Atom valueOf = script::getProperty(env, env.toplevel()->objectClass()->prototype()->atom(), name);
    Atom prototype = cls->prototype()->atom();
    script::setProperty(env, prototype, name, valueOf);
    ObjectNatives::setPropertyIsEnumerable(env.toplevel(), prototype, script::poolString(env, classes::Object::strings::valueOf), false);
}

bool forwardOwnProperty(script::Env env, Atom self, BuiltinClassId id, uint32_t method, uint32_t objectMethod, Atom name)
{
    return forward<bool>(env, self, isPrototype(env, self, id) ? objectMethod : method, {name});
}

String* forwardToString(script::Env env, Atom self, BuiltinClassId id, uint32_t method)
{
    return isPrototype(env, self, id) ? script::poolString(env, 0) : forward<String*>(env, self, method);
}

} // namespace qorex::scriptblocks::builtin::xmlbodies
