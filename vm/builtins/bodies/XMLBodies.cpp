// The compiled bodies of XML: the settings as plain objects, the TV3
// wrappers (length, namespace, toJSON, valueOf) and the prototype functions
// that are not plain forwarders to the TV3 method of their name.

#include "scriptblocks/builtin/classes/Object.h"
#include "scriptblocks/builtin/classes/XML.h"

#include "vm/builtins/bodies/XMLForwarding.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex::scriptblocks::builtin {

namespace {

using C = classes::XML;

// The four flag settings: accessor name and object key.
struct FlagSetting {
    uint32_t name;
    uint32_t key;
};
constexpr FlagSetting kFlags[] = {
    {C::names::ignoreComments, C::strings::ignoreComments},
    {C::names::ignoreProcessingInstructions, C::strings::ignoreProcessingInstructions},
    {C::names::ignoreWhitespace, C::strings::ignoreWhitespace},
    {C::names::prettyPrinting, C::strings::prettyPrinting},
};

Atom key(script::Env env, uint32_t string) { return script::poolString(env, string)->toAtom(); }

// A settings object of the four flags and the indent, in that order.
Atom settingsObject(script::Env env, Atom flag[4], Atom indent)
{
    return script::newObject(env, {key(env, kFlags[0].key), flag[0], key(env, kFlags[1].key), flag[1],
                                   key(env, kFlags[2].key), flag[2], key(env, kFlags[3].key), flag[3],
                                   key(env, C::strings::prettyIndent), indent});
}

} // namespace

// Object's valueOf on the prototype, hidden like the prototype functions
// the generated class initializer then installs.
void XMLBodies::classInit(script::Env env, XMLClass* self) { xmlbodies::useObjectValueOf(env, self); }

// The value conversion is the class's construct; nothing is left to do here.
void XMLBodies::instanceInit(script::Env, XMLObject*, Atom) { }

Atom XMLBodies::static_settings(script::Env env, XMLClass* self)
{
    Atom flag[4];
    for (int i = 0; i < 4; ++i)
        flag[i] = script::getProperty(env, self->atom(), kFlags[i].name);
    return settingsObject(env, flag, script::getProperty(env, self->atom(), C::names::prettyIndent));
}

// Null (or absent) restores the defaults; otherwise each named Boolean flag
// and a Number indent are taken, anything else is left as it is.
void XMLBodies::static_setSettings(script::Env env, XMLClass* self, Atom settings)
{
    Atom cls = self->atom();
    if (isNullOrUndefinedAtom(settings)) {
        for (const FlagSetting& f : kFlags)
            script::setProperty(env, cls, f.name, kTrueAtom);
        script::setProperty(env, cls, C::names::prettyIndent, script::toAtom(env, XMLClass::kDefaultPrettyIndent));
        return;
    }
    for (const FlagSetting& f : kFlags) {
        Atom name = key(env, f.key);
        if (!script::hasProperty(env, settings, name))
            continue;
        Atom value = script::getProperty(env, settings, f.name);
        if (isBooleanAtom(value))
            script::setProperty(env, cls, f.name, value);
    }
    if (script::hasProperty(env, settings, key(env, C::strings::prettyIndent))) {
        Atom value = script::getProperty(env, settings, C::names::prettyIndent);
        if (isNumberAtom(value))
            script::setProperty(env, cls, C::names::prettyIndent, script::toAtom(env, script::toInt32(env, value)));
    }
}

Atom XMLBodies::static_defaultSettings(script::Env env, XMLClass*)
{
    Atom flag[4] = {kTrueAtom, kTrueAtom, kTrueAtom, kTrueAtom};
    return settingsObject(env, flag, script::toAtom(env, XMLClass::kDefaultPrettyIndent));
}

int32_t XMLBodies::length(script::Env, XMLObject*) { return 1; }

Atom XMLBodies::namespace_(script::Env env, XMLObject* self, Atom prefix)
{
    return xmlbodies::namespaceOf(env, self, prefix);
}

Atom XMLBodies::toJSON(script::Env env, XMLObject* self, String* k)
{
    return xmlbodies::callToJSON(env, self->atom(), C::names::toJSON_public, k);
}

XMLObject* XMLBodies::valueOf(script::Env, XMLObject* self) { return self; }

// ---- Prototype functions. ----

Atom XMLBodies::prototype_settings(script::Env env, Atom)
{
    return script::callStatic(env, XMLClass::of(env.toplevel()), C::static_settings);
}

void XMLBodies::prototype_setSettings(script::Env env, Atom, Atom settings)
{
    script::callStatic(env, XMLClass::of(env.toplevel()), C::static_setSettings, {settings});
}

Atom XMLBodies::prototype_defaultSettings(script::Env env, Atom)
{
    return script::callStatic(env, XMLClass::of(env.toplevel()), C::static_defaultSettings);
}

bool XMLBodies::prototype_hasOwnProperty(script::Env env, Atom self, Atom p)
{
    return xmlbodies::forwardOwnProperty(env, self, BuiltinClassId::XML, C::hasOwnProperty, classes::Object::hasOwnProperty, p);
}

bool XMLBodies::prototype_propertyIsEnumerable(script::Env env, Atom self, Atom p)
{
    return xmlbodies::forwardOwnProperty(env, self, BuiltinClassId::XML, C::propertyIsEnumerable,
                                         classes::Object::propertyIsEnumerable, p);
}

String* XMLBodies::prototype_toString(script::Env env, Atom self)
{
    return xmlbodies::forwardToString(env, self, BuiltinClassId::XML, C::toString);
}

Atom XMLBodies::prototype_namespace_(script::Env env, Atom self, Atom prefix)
{
    return xmlbodies::forwardNamespace(env, self, C::namespace_, prefix);
}

Atom XMLBodies::prototype_toJSON(script::Env env, Atom, String*) { return CoreStrings::of(env.core()).internConstantString(C::name)->toAtom(); }

} // namespace qorex::scriptblocks::builtin
