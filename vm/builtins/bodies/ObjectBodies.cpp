// The compiled bodies of Object and Class.

#include "scriptblocks/builtin/classes/Class.h"
#include "scriptblocks/builtin/classes/Object.h"

#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptPrototype.h"

namespace qorex::scriptblocks::builtin {

namespace {

using O = classes::Object;

ObjectClass* objectClass(script::Env env) { return static_cast<ObjectClass*>(env.toplevel()->objectClass()); }

} // namespace

// Object's instances carry nothing of their own to set up.
void ObjectBodies::instanceInit(script::Env, Atom) { }

void ObjectBodies::static__dontEnumPrototype(script::Env env, ObjectClass*, Atom proto) { script::dontEnumPrototype(env, proto); }

Atom ObjectBodies::static_init(script::Env, ObjectClass*) { return kUndefinedAtom; }

// Runs once the core classes exist; its generated thunk then installs
// Object's prototype functions (the class initializer cannot: Function is
// not made yet).
Atom ObjectBodies::static__init(script::Env, ObjectClass*) { return kUndefinedAtom; }

bool ObjectBodies::isPrototypeOf(script::Env env, Atom self, Atom V) { return objectClass(env)->_isPrototypeOf(self, V); }

bool ObjectBodies::hasOwnProperty(script::Env env, Atom self, Atom V)
{
    return objectClass(env)->_hasOwnProperty(self, script::coerceString(env, V));
}

bool ObjectBodies::propertyIsEnumerable(script::Env env, Atom self, Atom V)
{
    return objectClass(env)->_propertyIsEnumerable(self, script::coerceString(env, V));
}

// The generic functions call the TV3 method of this's type, so they work on primitives too.
bool ObjectBodies::prototype_hasOwnProperty(script::Env env, Atom self, Atom V)
{
    return script::toBoolean(env, script::callMethod(env, self, O::hasOwnProperty, {V}));
}

Atom ObjectBodies::prototype_propertyIsEnumerable(script::Env env, Atom self, Atom V)
{
    return script::callMethod(env, self, O::propertyIsEnumerable, {V});
}

void ObjectBodies::prototype_setPropertyIsEnumerable(script::Env env, Atom self, String* name, bool enumerable)
{
    objectClass(env)->_setPropertyIsEnumerable(self, name, enumerable);
}

bool ObjectBodies::prototype_isPrototypeOf(script::Env env, Atom self, Atom V)
{
    return script::toBoolean(env, script::callMethod(env, self, O::isPrototypeOf, {V}));
}

String* ObjectBodies::prototype_toLocaleString(script::Env env, Atom self) { return objectClass(env)->_toString(self); }

Atom ObjectBodies::prototype_valueOf(script::Env, Atom self) { return self; }


} // namespace qorex::scriptblocks::builtin
