// The compiled bodies of XMLList: the TV3 wrappers (namespace, toJSON,
// valueOf) and the prototype functions, each forwarding to the TV3 method of
// its name.

#include "scriptblocks/builtin/classes/Object.h"
#include "scriptblocks/builtin/classes/XMLList.h"

#include "vm/builtins/bodies/XMLForwarding.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptPrototype.h"

namespace qorex::scriptblocks::builtin {

namespace {

using C = classes::XMLList;

} // namespace

// Object's valueOf on the prototype, then the prototype functions, all hidden from for-in.
void XMLListBodies::classInit(script::Env env, XMLListClass* self)
{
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

Atom XMLListBodies::prototype_toJSON(script::Env env, Atom, String*) { return env.core()->internConstantString(C::name)->toAtom(); }

XMLObject* XMLListBodies::prototype_addNamespace(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLObject*>(env, self, C::addNamespace, {p1}); }
XMLObject* XMLListBodies::prototype_appendChild(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLObject*>(env, self, C::appendChild, {p1}); }
XMLListObject* XMLListBodies::prototype_attribute(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLListObject*>(env, self, C::attribute, {p1}); }
XMLListObject* XMLListBodies::prototype_attributes(script::Env env, Atom self) { return xmlbodies::forward<XMLListObject*>(env, self, C::attributes); }
XMLListObject* XMLListBodies::prototype_child(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLListObject*>(env, self, C::child, {p1}); }
int32_t XMLListBodies::prototype_childIndex(script::Env env, Atom self) { return xmlbodies::forward<int32_t>(env, self, C::childIndex); }
XMLListObject* XMLListBodies::prototype_children(script::Env env, Atom self) { return xmlbodies::forward<XMLListObject*>(env, self, C::children); }
XMLListObject* XMLListBodies::prototype_comments(script::Env env, Atom self) { return xmlbodies::forward<XMLListObject*>(env, self, C::comments); }
bool XMLListBodies::prototype_contains(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<bool>(env, self, C::contains, {p1}); }
XMLListObject* XMLListBodies::prototype_copy(script::Env env, Atom self) { return xmlbodies::forward<XMLListObject*>(env, self, C::copy); }
XMLListObject* XMLListBodies::prototype_descendants(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLListObject*>(env, self, C::descendants, {p1}); }
XMLListObject* XMLListBodies::prototype_elements(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLListObject*>(env, self, C::elements, {p1}); }
bool XMLListBodies::prototype_hasComplexContent(script::Env env, Atom self) { return xmlbodies::forward<bool>(env, self, C::hasComplexContent); }
bool XMLListBodies::prototype_hasSimpleContent(script::Env env, Atom self) { return xmlbodies::forward<bool>(env, self, C::hasSimpleContent); }
ArrayObject* XMLListBodies::prototype_inScopeNamespaces(script::Env env, Atom self) { return xmlbodies::forward<ArrayObject*>(env, self, C::inScopeNamespaces); }
Atom XMLListBodies::prototype_insertChildAfter(script::Env env, Atom self, Atom p1, Atom p2) { return xmlbodies::forward<Atom>(env, self, C::insertChildAfter, {p1, p2}); }
Atom XMLListBodies::prototype_insertChildBefore(script::Env env, Atom self, Atom p1, Atom p2) { return xmlbodies::forward<Atom>(env, self, C::insertChildBefore, {p1, p2}); }
int32_t XMLListBodies::prototype_length(script::Env env, Atom self) { return xmlbodies::forward<int32_t>(env, self, C::length); }
Atom XMLListBodies::prototype_localName(script::Env env, Atom self) { return xmlbodies::forward<Atom>(env, self, C::localName); }
Atom XMLListBodies::prototype_name(script::Env env, Atom self) { return xmlbodies::forward<Atom>(env, self, C::name_ns); }
ArrayObject* XMLListBodies::prototype_namespaceDeclarations(script::Env env, Atom self) { return xmlbodies::forward<ArrayObject*>(env, self, C::namespaceDeclarations); }
String* XMLListBodies::prototype_nodeKind(script::Env env, Atom self) { return xmlbodies::forward<String*>(env, self, C::nodeKind); }
XMLListObject* XMLListBodies::prototype_normalize(script::Env env, Atom self) { return xmlbodies::forward<XMLListObject*>(env, self, C::normalize); }
Atom XMLListBodies::prototype_parent(script::Env env, Atom self) { return xmlbodies::forward<Atom>(env, self, C::parent); }
XMLListObject* XMLListBodies::prototype_processingInstructions(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLListObject*>(env, self, C::processingInstructions, {p1}); }
XMLObject* XMLListBodies::prototype_prependChild(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLObject*>(env, self, C::prependChild, {p1}); }
XMLObject* XMLListBodies::prototype_removeNamespace(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLObject*>(env, self, C::removeNamespace, {p1}); }
XMLObject* XMLListBodies::prototype_replace(script::Env env, Atom self, Atom p1, Atom p2) { return xmlbodies::forward<XMLObject*>(env, self, C::replace, {p1, p2}); }
XMLObject* XMLListBodies::prototype_setChildren(script::Env env, Atom self, Atom p1) { return xmlbodies::forward<XMLObject*>(env, self, C::setChildren, {p1}); }
void XMLListBodies::prototype_setLocalName(script::Env env, Atom self, Atom p1) { xmlbodies::forward<void>(env, self, C::setLocalName, {p1}); }
void XMLListBodies::prototype_setName(script::Env env, Atom self, Atom p1) { xmlbodies::forward<void>(env, self, C::setName, {p1}); }
void XMLListBodies::prototype_setNamespace(script::Env env, Atom self, Atom p1) { xmlbodies::forward<void>(env, self, C::setNamespace, {p1}); }
XMLListObject* XMLListBodies::prototype_text(script::Env env, Atom self) { return xmlbodies::forward<XMLListObject*>(env, self, C::text); }
String* XMLListBodies::prototype_toXMLString(script::Env env, Atom self) { return xmlbodies::forward<String*>(env, self, C::toXMLString); }

} // namespace qorex::scriptblocks::builtin
