/*
 * Builds and reads QName values, in which a null local name stands for any name and a null
 * namespace for any namespace. createFromValue chooses the namespace, createInNamespace assembles
 * the multiname, and create allocates the object and stores the name through setName.
 * get_localName and get_uri turn the nulls into script values, and qualifiedText builds its text
 * from those two.
 */
#include "vm/builtins/xml/QNameObject.h"

#include "gc/collector/GC.h"
#include "vm/builtins/xml/QNameClass.h"
#include "vm/builtins/xml/XMLNames.h"
#include "vm/builtins/xml/XMLValues.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/BuiltinType.h"

namespace qorex {

namespace {

bool isAsteriskText(const String* s) { return s->length() == 1 && s->codeUnitAt(0) == '*'; }

// The local name a name value stands for: null for the any-name.
String* localNameOf(OxmCore* core, Atom value)
{
    // Tested first, so that a QName gives its local name alone and not its text with the URI.
    if (QNameObject* q = QNameObject::fromAtom(value))
        return q->name().name();
    if (value == kUndefinedAtom)
        return core->strings().emptyString();
    String* text = core->strings().internString(xmlValueToString(core, value));
    // Only the single character counts: "*" gives null, "**" stays an ordinary name.
    return isAsteriskText(text) ? nullptr : text;
}

} // namespace

QNameObject::QNameObject(DispatchTable* vtable, OxmObject* delegate) : OxmObject(vtable, delegate) { }

// Gives up the counted references that setName took through copyFrom.
QNameObject::~QNameObject() { m_name.release(); }

bool QNameObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_name.name());
    // The multiname holds either a namespace set or a single namespace, so the test picks the
    // accessor that matches what is stored.
    if (m_name.hasNamespaceSet())
        gc->markPointer(m_name.namespaceSet());
    else
        gc->markPointer(m_name.singleNamespace());
    return false;
}

QNameObject* QNameObject::create(QNameClass* cls, const Multiname& name)
{
    DispatchTable* ivtable = cls->ivtable();
    auto* q = new (allocate(cls->gc(), ivtable, sizeof(QNameObject))) QNameObject(ivtable, cls->prototype());
    // Set after construction, because the barrier in setName needs the finished object as the
    // owner of the references.
    q->setName(name);
    return q;
}

void QNameObject::setName(const Multiname& name)
{
    // Built up part by part, so that run-time parts of 'name' are not carried over. A run-time
    // namespace leaves the namespace unset, the same form createInNamespace gives to any
    // namespace.
    Multiname kept;
    kept.setName(name.name());
    if (name.hasNamespaceSet())
        kept.setNamespaceSet(name.namespaceSet());
    else if (!name.isRuntimeNamespace())
        kept.setNamespace(name.singleNamespace());
    kept.setAttribute(name.isAttribute());
    m_name.copyFrom(gc(), this, kept);
}

QNameObject* QNameObject::createInNamespace(QNameClass* cls, Namespace* ns, Atom nameValue, bool attribute)
{
    OxmCore* core = cls->core();
    Multiname name;
    name.setName(localNameOf(core, nameValue));
    // Left unset for null, which get_uri later reports as null.
    if (ns)
        name.setNamespace(core->namespaces().internNamespace(ns));
    name.setAttribute(attribute);
    return create(cls, name);
}

QNameObject* QNameObject::createFromValue(QNameClass* cls, Atom nameValue, bool attribute)
{
    if (QNameObject* q = fromAtom(nameValue)) {
        Multiname name = q->name();
        // The flag can be added but not removed: a QName that is already an attribute name stays
        // one when 'attribute' is false.
        name.setAttribute(attribute || name.isAttribute());
        return create(cls, name);
    }
    OxmCore* core = cls->core();
    String* local = localNameOf(core, nameValue);
    // The any-name is settled before the default namespace is looked up, so "*" works even where
    // none is set.
    if (!local)
        return createInNamespace(cls, nullptr, nameValue, attribute);
    Namespace* dxns = core->namespaces().defaultXmlNamespace();
    if (!dxns)
        core->errors().throwErrorV(BuiltinClassId::TypeError, kNoDefaultNamespace);
    return createInNamespace(cls, core->namespaces().getVersionedNamespace(dxns, core->currentApiVersion()), nameValue, attribute);
}

QNameObject* QNameObject::fromAtom(Atom value)
{
    return OxmCore::isObjectOfBuiltinType(value, BuiltinType::QName) ? atomPointer<QNameObject>(value) : nullptr;
}

String* QNameObject::get_localName()
{
    return m_name.name() ? m_name.name() : core()->strings().internConstantString("*");
}

Atom QNameObject::get_uri()
{
    // A set has one URI to report only when it holds exactly one namespace. With several, the ""
    // makes qualifiedText give the local name alone.
    if (m_name.hasNamespaceSet())
        return m_name.namespaceCount() == 1 ? m_name.getNamespace(0)->uri()->toAtom() : core()->strings().emptyString()->toAtom();
    Namespace* ns = m_name.singleNamespace();
    return ns ? ns->uri()->toAtom() : kNullObjectAtom;
}

String* QNameObject::qualifiedText()
{
    OxmCore* c = core();
    String* local = get_localName();
    Atom uriAtom = get_uri();
    // Any namespace.
    if (isNullAtom(uriAtom))
        return c->strings().concatStrings(c->strings().internConstantString("*::"), local);
    // The uri, less a trailing private-use mark, then "::"; nothing for the empty one.
    String* uri = atomPointer<String>(uriAtom);
    if (uri->isEmpty())
        return local;
    // The URI is not empty here, so the index is valid. A URI "u" followed by U+E001, with the
    // name "a", is cut to "u" and gives "u::a".
    char16_t last = uri->codeUnitAt(uri->length() - 1);
    if (last >= 0xE000 && last < 0xF900)
        uri = String::makeSubstr(c, uri, 0, uri->length() - 1);
    // Tested again because a URI made of the mark alone is empty once cut; the name "a" then
    // stands without "::".
    if (uri->isEmpty())
        return local;
    return c->strings().concatStrings(c->strings().concatStrings(uri, c->strings().internConstantString("::")), local);
}

// Steps 0 to 1, 1 to 2, and 2 back to 0, which ends the enumeration after two entries.
int32_t QNameObject::nextNameIndex(int32_t index) { return index < 2 ? index + 1 : 0; }

Atom QNameObject::nextName(int32_t index)
{
    switch (index) {
    case 1: return core()->strings().internConstantString("uri")->toAtom();
    case 2: return core()->strings().internConstantString("localName")->toAtom();
    default: return kNullStringAtom;
    }
}

Atom QNameObject::nextValue(int32_t index)
{
    switch (index) {
    case 1: return get_localName()->toAtom();
    case 2: return get_uri();
    default: return kUndefinedAtom;
    }
}

} // namespace qorex
