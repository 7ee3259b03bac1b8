/*
 * Answers type queries by asking TypeDescriber, and can turn its answer into XML. The JSON form is
 * the describer's object as it stands; describeType walks that same object and builds an element
 * tree from it, so the two forms share one source of facts. The walk reads properties by name
 * through field, lengthOf and entryAt, which decide whether a missing part raises a TypeError or
 * counts as empty. Elements and attributes are all made by element and setAttribute.
 */
#include "vm/builtins/typedesc/DescribeTypeClass.h"

#include "vm/builtins/e4x/E4XValueNodes.h"
#include "vm/builtins/e4x/ElementE4XNode.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/typedesc/TypeDescriber.h"

namespace qorex {

namespace {

// Stops the build when the header's constant and the describer's bits drift apart.
// kUseInstanceTraits is not among them: describeType adds it itself for its second query.
static_assert(DescribeTypeClass::kZolvo10Flags ==
              (TypeDescriber::kHideNamespaceUriMethods | TypeDescriber::kIncludeBases | TypeDescriber::kIncludeInterfaces |
               TypeDescriber::kIncludeVariables | TypeDescriber::kIncludeAccessors | TypeDescriber::kIncludeMethods |
               TypeDescriber::kIncludeMetadata | TypeDescriber::kIncludeConstructor | TypeDescriber::kIncludeTraits |
               TypeDescriber::kHideObject));

// The describer answers with an atom that need not be a string; anything else becomes a null
// String.
String* stringOrNull(Atom a) { return isStringAtom(a) ? atomPointer<String>(a) : nullptr; }

} // namespace

DescribeTypeClass::DescribeTypeClass(Toplevel* toplevel) : m_toplevel(toplevel), m_core(toplevel->core()) { }

// The static forms need the global object just for its toplevel; each makes a temporary instance
// and calls the member of the same name.
String* DescribeTypeClass::getQualifiedClassName(OxmObject* global, Atom value)
{
    return DescribeTypeClass(global->toplevel()).getQualifiedClassName(value);
}

String* DescribeTypeClass::getQualifiedSuperclassName(OxmObject* global, Atom value)
{
    return DescribeTypeClass(global->toplevel()).getQualifiedSuperclassName(value);
}

Atom DescribeTypeClass::describeTypeJSON(OxmObject* global, Atom value, uint32_t flags)
{
    return DescribeTypeClass(global->toplevel()).describeTypeJSON(value, flags);
}

String* DescribeTypeClass::getQualifiedClassName(Atom value)
{
    return stringOrNull(TypeDescriber(m_toplevel).qualifiedClassName(value));
}

String* DescribeTypeClass::getQualifiedSuperclassName(Atom value)
{
    return stringOrNull(TypeDescriber(m_toplevel).qualifiedSuperclassName(value));
}

Atom DescribeTypeClass::describeTypeJSON(Atom value, uint32_t flags)
{
    return TypeDescriber(m_toplevel).describeType(value, flags);
}

// ---- The XML form. ----

ElementE4XNode* DescribeTypeClass::element(const char* name, E4XNode* parent)
{
    // Created without a parent; appendNode attaches it when one is given. Without one the caller
    // has to append the element itself, as is done for the factory and metadata elements.
    ElementE4XNode* e = ElementE4XNode::create(m_core, nullptr);
    e->storeName(m_core, m_core->strings().internConstantString(name), nullptr);
    if (parent)
        parent->appendNode(e);
    return e;
}

// The value goes through ToString, so a null or undefined atom would become the text "null" or
// "undefined". A caller that wants the attribute left out must test first, as finish does for the
// uri.
void DescribeTypeClass::setAttribute(ElementE4XNode* e, const char* name, Atom value)
{
    AttributeE4XNode* a = AttributeE4XNode::create(m_core, e, m_core->atomToString(value));
    a->storeName(m_core, m_core->strings().internConstantString(name), nullptr);
    e->addAttribute(a);
}

// Raises a TypeError when the holder is not an object, so in a nested read such as traits then
// bases a missing link stops the walk. A missing property of a real object is returned as it is.
Atom DescribeTypeClass::field(Atom o, const char* name)
{
    if (!isObjectAtom(o))
        m_toplevel->throwTypeError(kNullReference);
    return atomPointer<OxmObject>(o)->getAtomProperty(m_core->strings().internConstantString(name)->toAtom());
}

// Unlike field, this takes a missing list as an empty one, and loops over optional parts then
// simply do nothing.
uint32_t DescribeTypeClass::lengthOf(Atom list)
{
    return isObjectAtom(list) ? atomPointer<OxmObject>(list)->getLengthProperty() : 0;
}

// The list itself is not checked, so it must be an object. The callers ensure that by looping up
// to lengthOf, which is 0 for anything else.
Atom DescribeTypeClass::entryAt(Atom list, uint32_t i)
{
    Atom entry = atomPointer<OxmObject>(list)->getUintProperty(i);
    if (!isObjectAtom(entry))
        m_toplevel->throwTypeError(kNullReference);
    return entry;
}

// Queries the describer twice: for the value's own traits, then for those of its instances. The
// traits are read without a test, so flags that yield an object without them end in a TypeError.
ElementE4XNode* DescribeTypeClass::describeType(Atom value, uint32_t flags)
{
    // The type element with its name, base and flags.
    Atom o = describeTypeJSON(value, flags);
    ElementE4XNode* x = element("type");
    setAttribute(x, "name", field(o, "name"));
    Atom bases = field(field(o, "traits"), "bases");
    // Needed because lengthOf would let a missing list pass as an empty one.
    if (!isObjectAtom(bases))
        m_toplevel->throwTypeError(kNullReference);
    // Just the first base becomes an attribute; describeTraits adds an element for each. Bases A
    // and B give base "A" and two extendsClass elements.
    if (lengthOf(bases) > 0)
        setAttribute(x, "base", atomPointer<OxmObject>(bases)->getUintProperty(0));
    setAttribute(x, "isDynamic", field(o, "isDynamic"));
    setAttribute(x, "isFinal", field(o, "isFinal"));
    setAttribute(x, "isStatic", field(o, "isStatic"));
    // Its traits.
    describeTraits(x, field(o, "traits"));
    // The instance type, when there is one.
    Atom oi = describeTypeJSON(value, flags | TypeDescriber::kUseInstanceTraits);
    // No object here means there is no instance type to describe, and the factory element is left
    // out.
    if (isObjectAtom(oi)) {
        ElementE4XNode* f = element("factory");
        setAttribute(f, "type", field(oi, "name"));
        describeTraits(f, field(oi, "traits"));
        x->appendNode(f);
    }
    return x;
}

// Fills both the type and the factory element, in a fixed order: bases, interfaces, constructor,
// variables, accessors, methods, metadata. Missing lists and a missing constructor are skipped,
// but the metadata list is required and its absence raises a TypeError.
void DescribeTypeClass::describeTraits(ElementE4XNode* x, Atom o)
{
    // Bases and interfaces.
    Atom bases = field(o, "bases");
    // These entries go straight into an attribute as text. Reading them with entryAt would raise,
    // as it accepts objects only.
    for (uint32_t i = 0; i < lengthOf(bases); ++i)
        setAttribute(element("extendsClass", x), "type", atomPointer<OxmObject>(bases)->getUintProperty(i));
    Atom interfaces = field(o, "interfaces");
    for (uint32_t i = 0; i < lengthOf(interfaces); ++i)
        setAttribute(element("implementsInterface", x), "type", atomPointer<OxmObject>(interfaces)->getUintProperty(i));
    // The constructor's parameters.
    Atom constructor = field(o, "constructor");
    // Tested before the element is made: describeParams ignores a missing list too, but an empty
    // constructor element would already be in the tree.
    if (!isNullOrUndefinedAtom(constructor))
        describeParams(element("constructor", x), constructor);
    // Variables: constants and variables.
    Atom variables = field(o, "variables");
    for (uint32_t i = 0; i < lengthOf(variables); ++i) {
        Atom v = entryAt(variables, i);
        String* access = stringOrNull(field(v, "access"));
        // For variables the access value just picks the element's name: "readonly" gives a
        // constant, anything else or no string a variable.
        bool constant = access && String::equalsLatin1(access, "readonly", 8);
        ElementE4XNode* e = element(constant ? "constant" : "variable", x);
        setAttribute(e, "name", field(v, "name"));
        setAttribute(e, "type", field(v, "type"));
        finish(e, v);
    }
    // Accessors.
    Atom accessors = field(o, "accessors");
    for (uint32_t i = 0; i < lengthOf(accessors); ++i) {
        Atom a = entryAt(accessors, i);
        ElementE4XNode* e = element("accessor", x);
        // Here the access is kept as an attribute, unlike for variables above.
        for (const char* name : {"name", "access", "type", "declaredBy"})
            setAttribute(e, name, field(a, name));
        finish(e, a);
    }
    // Methods.
    Atom methods = field(o, "methods");
    for (uint32_t i = 0; i < lengthOf(methods); ++i) {
        Atom m = entryAt(methods, i);
        ElementE4XNode* e = element("method", x);
        for (const char* name : {"name", "declaredBy", "returnType"})
            setAttribute(e, name, field(m, name));
        // A method without a parameter list gets no parameter elements.
        describeParams(e, field(m, "parameters"));
        finish(e, m);
    }
    // The type's own metadata.
    describeMetadata(x, field(o, "metadata"));
}

// Adds the parts that variables, accessors and methods have in common. Both are optional, so they
// are tested here: a missing uri would be written as text, and describeMetadata raises on a
// missing list.
void DescribeTypeClass::finish(ElementE4XNode* e, Atom item)
{
    Atom uri = field(item, "uri");
    if (!isNullOrUndefinedAtom(uri))
        setAttribute(e, "uri", uri);
    Atom metadata = field(item, "metadata");
    if (!isNullOrUndefinedAtom(metadata))
        describeMetadata(e, metadata);
}

// Makes one metadata element per entry, with an arg child per key and value pair. An entry named
// "Event" with the pair "type" and "change" gives a metadata element of that name and one arg with
// key "type" and value "change".
void DescribeTypeClass::describeMetadata(ElementE4XNode* x, Atom list)
{
    if (!isObjectAtom(list))
        m_toplevel->throwTypeError(kNullReference);
    for (uint32_t i = 0; i < lengthOf(list); ++i) {
        Atom md = entryAt(list, i);
        ElementE4XNode* e = element("metadata");
        setAttribute(e, "name", field(md, "name"));
        Atom pairs = field(md, "value");
        // An entry without a list of pairs still gets its element, with no arg children.
        for (uint32_t k = 0; k < lengthOf(pairs); ++k) {
            Atom pair = entryAt(pairs, k);
            ElementE4XNode* arg = element("arg", e);
            setAttribute(arg, "key", field(pair, "key"));
            setAttribute(arg, "value", field(pair, "value"));
        }
        // Attached once it is complete, so an error raised while reading an entry leaves no
        // partial element in x.
        x->appendNode(e);
    }
}

// Serves constructors and methods; a null or undefined list adds nothing.
void DescribeTypeClass::describeParams(ElementE4XNode* x, Atom p)
{
    if (isNullOrUndefinedAtom(p))
        return;
    for (uint32_t i = 0; i < lengthOf(p); ++i) {
        Atom entry = entryAt(p, i);
        ElementE4XNode* e = element("parameter", x);
        // Parameters are numbered from 1 in the XML: entry 0 gets index "1".
        setAttribute(e, "index", m_core->uintToAtom(i + 1));
        setAttribute(e, "type", field(entry, "type"));
        setAttribute(e, "optional", field(entry, "optional"));
    }
}

} // namespace qorex
