// The compiled bodies of XML: the settings as plain objects, the TV3
// wrappers (length, namespace, toJSON, valueOf) and the prototype functions,
// each forwarding to the TV3 method of its name.

#include "scriptblocks/builtin/classes/Object.h"
#include "scriptblocks/builtin/classes/XML.h"

#include "vm/builtins/bodies/XMLForwarding.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptPrototype.h"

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

// The class's settings functions, Object's valueOf on the prototype, then
// the prototype functions, all hidden from for-in.
void XMLBodies::classInit(script::Env env, XMLClass* self)
{
    Atom cls = self->atom();
    script::setProperty(env, cls, C::names::settings_public, script::newPrototypeFunction(env, C::prototype_settings));
    script::setProperty(env, cls, C::names::setSettings_public, script::newPrototypeFunction(env, C::prototype_setSettings));
    script::setProperty(env, cls, C::names::defaultSettings_public,
                        script::newPrototypeFunction(env, C::prototype_defaultSettings));
    xmlbodies::useObjectValueOf(env, self);
    script::installPrototypeFunctions(env, self, {
        {C::prototype_hasOwnProperty, C::names::hasOwnProperty_public},
        {C::prototype_propertyIsEnumerable, C::names::propertyIsEnumerable_public},
        {C::prototype_toString, C::names::toString_public},
        {C::prototype_addNamespace, C::names::addNamespace_public},
        {C::prototype_appendChild, C::names::appendChild_public},
        {C::prototype_attribute, C::names::attribute_public},
        {C::prototype_attributes, C::names::attributes_public},
        {C::prototype_child, C::names::child_public},
        {C::prototype_childIndex, C::names::childIndex_public},
        {C::prototype_children, C::names::children_public},
        {C::prototype_comments, C::names::comments_public},
        {C::prototype_contains, C::names::contains_public},
        {C::prototype_copy, C::names::copy_public},
        {C::prototype_descendants, C::names::descendants_public},
        {C::prototype_elements, C::names::elements_public},
        {C::prototype_hasComplexContent, C::names::hasComplexContent_public},
        {C::prototype_hasSimpleContent, C::names::hasSimpleContent_public},
        {C::prototype_inScopeNamespaces, C::names::inScopeNamespaces_public},
        {C::prototype_insertChildAfter, C::names::insertChildAfter_public},
        {C::prototype_insertChildBefore, C::names::insertChildBefore_public},
        {C::prototype_length, C::names::length_public},
        {C::prototype_localName, C::names::localName_public},
        {C::prototype_name, C::names::name_public},
        {C::prototype_namespace_, C::names::namespace__public},
        {C::prototype_namespaceDeclarations, C::names::namespaceDeclarations_public},
        {C::prototype_nodeKind, C::names::nodeKind_public},
        {C::prototype_normalize, C::names::normalize_public},
        {C::prototype_parent, C::names::parent_public},
        {C::prototype_processingInstructions, C::names::processingInstructions_public},
        {C::prototype_prependChild, C::names::prependChild_public},
        {C::prototype_removeNamespace, C::names::removeNamespace_public},
        {C::prototype_replace, C::names::replace_public},
        {C::prototype_setChildren, C::names::setChildren_public},
        {C::prototype_setLocalName, C::names::setLocalName_public},
        {C::prototype_setName, C::names::setName_public},
        {C::prototype_setNamespace, C::names::setNamespace_public},
        {C::prototype_text, C::names::text_public},
        {C::prototype_toXMLString, C::names::toXMLString_public},
        {C::prototype_toJSON, C::names::toJSON_public},
    });
}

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

Atom XMLBodies::prototype_toJSON(script::Env env, Atom, String*) { return env.core()->internConstantString(C::name)->toAtom(); }

XMLObject* XMLBodies::prototype_addNamespace(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLObject*>(env, self, C::addNamespace, {p1}); }
XMLObject* XMLBodies::prototype_appendChild(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLObject*>(env, self, C::appendChild, {p1}); }
XMLListObject* XMLBodies::prototype_attribute(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLListObject*>(env, self, C::attribute, {p1}); }
XMLListObject* XMLBodies::prototype_attributes(script::Env env, Atom self) { return xmlbodies::forward<XMLListObject*>(env, self, C::attributes); }
XMLListObject* XMLBodies::prototype_child(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLListObject*>(env, self, C::child, {p1}); }
int32_t XMLBodies::prototype_childIndex(script::Env env, Atom self) { return xmlbodies::forward<int32_t>(env, self, C::childIndex); }
XMLListObject* XMLBodies::prototype_children(script::Env env, Atom self) { return xmlbodies::forward<XMLListObject*>(env, self, C::children); }
XMLListObject* XMLBodies::prototype_comments(script::Env env, Atom self) { return xmlbodies::forward<XMLListObject*>(env, self, C::comments); }
bool XMLBodies::prototype_contains(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<bool>(env, self, C::contains, {p1}); }
XMLObject* XMLBodies::prototype_copy(script::Env env, Atom self) { return xmlbodies::forward<XMLObject*>(env, self, C::copy); }
XMLListObject* XMLBodies::prototype_descendants(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLListObject*>(env, self, C::descendants, {p1}); }
XMLListObject* XMLBodies::prototype_elements(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLListObject*>(env, self, C::elements, {p1}); }
bool XMLBodies::prototype_hasComplexContent(script::Env env, Atom self) { return xmlbodies::forward<bool>(env, self, C::hasComplexContent); }
bool XMLBodies::prototype_hasSimpleContent(script::Env env, Atom self) { return xmlbodies::forward<bool>(env, self, C::hasSimpleContent); }
ArrayObject* XMLBodies::prototype_inScopeNamespaces(script::Env env, Atom self) { return xmlbodies::forward<ArrayObject*>(env, self, C::inScopeNamespaces); }
Atom XMLBodies::prototype_insertChildAfter(script::Env env, Atom self, Atom p1, Atom p2) { return xmlbodies::forward<Atom>(env, self, C::insertChildAfter, {p1, p2}); }
Atom XMLBodies::prototype_insertChildBefore(script::Env env, Atom self, Atom p1, Atom p2) { return xmlbodies::forward<Atom>(env, self, C::insertChildBefore, {p1, p2}); }
int32_t XMLBodies::prototype_length(script::Env env, Atom self) { return xmlbodies::forward<int32_t>(env, self, C::length); }
Atom XMLBodies::prototype_localName(script::Env env, Atom self) { return xmlbodies::forward<Atom>(env, self, C::localName); }
Atom XMLBodies::prototype_name(script::Env env, Atom self) { return xmlbodies::forward<Atom>(env, self, C::name_ns); }
ArrayObject* XMLBodies::prototype_namespaceDeclarations(script::Env env, Atom self) { return xmlbodies::forward<ArrayObject*>(env, self, C::namespaceDeclarations); }
String* XMLBodies::prototype_nodeKind(script::Env env, Atom self) { return xmlbodies::forward<String*>(env, self, C::nodeKind); }
XMLObject* XMLBodies::prototype_normalize(script::Env env, Atom self) { return xmlbodies::forward<XMLObject*>(env, self, C::normalize); }
Atom XMLBodies::prototype_parent(script::Env env, Atom self) { return xmlbodies::forward<Atom>(env, self, C::parent); }
XMLListObject* XMLBodies::prototype_processingInstructions(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLListObject*>(env, self, C::processingInstructions, {p1}); }
XMLObject* XMLBodies::prototype_prependChild(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLObject*>(env, self, C::prependChild, {p1}); }
XMLObject* XMLBodies::prototype_removeNamespace(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLObject*>(env, self, C::removeNamespace, {p1}); }
XMLObject* XMLBodies::prototype_replace(script::Env env, Atom self, Atom p1, Atom p2) { return xmlbodies::forward<XMLObject*>(env, self, C::replace, {p1, p2}); }
XMLObject* XMLBodies::prototype_setChildren(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLObject*>(env, self, C::setChildren, {p1}); }
void XMLBodies::prototype_setLocalName(script::Env env, Atom self, Atom p1) { xmlbodies::forward<void>(env, self, C::setLocalName, {p1}); }
void XMLBodies::prototype_setName(script::Env env, Atom self, Atom p1) { xmlbodies::forward<void>(env, self, C::setName, {p1}); }
void XMLBodies::prototype_setNamespace(script::Env env, Atom self, Atom p1) { xmlbodies::forward<void>(env, self, C::setNamespace, {p1}); }
XMLListObject* XMLBodies::prototype_text(script::Env env, Atom self) { return xmlbodies::forward<XMLListObject*>(env, self, C::text); }
String* XMLBodies::prototype_toXMLString(script::Env env, Atom self) { return xmlbodies::forward<String*>(env, self, C::toXMLString); }

} // namespace qorex::scriptblocks::builtin
