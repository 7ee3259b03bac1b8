// The compiled bodies of XMLList: the TV3 wrappers (namespace, toJSON,
// valueOf) and the prototype functions that are not plain forwarders to the
// TV3 method of their name.

#include "scriptblocks/builtin/classes/Object.h"
#include "scriptblocks/builtin/classes/XMLList.h"

#include "vm/builtins/bodies/XMLForwarding.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex::scriptblocks::builtin {

namespace {

using C = classes::XMLList;

} // namespace

// Object's valueOf on the prototype, hidden like the prototype functions
// the generated class initializer then installs.
void XMLListBodies::classInit(script::Env env, XMLListClass* self) { xmlbodies::useObjectValueOf(env, self); }

// The value conversion is the class's construct; nothing is left to do here.
void XMLListBodies::instanceInit(script::Env, XMLListObject*, Atom) { }

XMLListObject* XMLListBodies::valueOf(script::Env, XMLListObject* self) { return self; }

Atom XMLListBodies::namespace_(script::Env env, XMLListObject* self, Atom prefix)
{
    return xmlbodies::namespaceOf(env, self, prefix);
}

Atom XMLListBodies::toJSON(script::Env env, XMLListObject* self, String* k)
{
    return xmlbodies::callToJSON(env, self->atom(), C::names::toJSON_public, k);
}

// ---- Prototype functions. ----

bool XMLListBodies::prototype_hasOwnProperty(script::Env env, Atom self, Atom p)
{
    return xmlbodies::forwardOwnProperty(env, self, BuiltinClassId::XMLList, C::hasOwnProperty, classes::Object::hasOwnProperty, p);
}

bool XMLListBodies::prototype_propertyIsEnumerable(script::Env env, Atom self, Atom p)
{
    return xmlbodies::forwardOwnProperty(env, self, BuiltinClassId::XMLList, C::propertyIsEnumerable,
                                         classes::Object::propertyIsEnumerable, p);
}

String* XMLListBodies::prototype_toString(script::Env env, Atom self)
{
    return xmlbodies::forwardToString(env, self, BuiltinClassId::XMLList, C::toString);
}

Atom XMLListBodies::prototype_namespace_(script::Env env, Atom self, Atom prefix)
{
    return xmlbodies::forwardNamespace(env, self, C::namespace_, prefix);
}

Atom XMLListBodies::prototype_toJSON(script::Env env, Atom, String*) { return CoreStrings::of(env.core()).internConstantString(C::name)->toAtom(); }

} // namespace qorex::scriptblocks::builtin
