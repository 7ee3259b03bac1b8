/*
 * Connects a toplevel's general name and value operations with its QName and XMLList classes. The
 * factory builds the object for one toplevel, whose classes and core the methods then use.
 * Attribute names are made by taking the name out of a QName, or building one from text, and
 * passing the marked result to newQName.
 */
#include "vm/builtins/xml/XMLToplevelSupport.h"

#include "vm/builtins/xml/QNameClass.h"
#include "vm/builtins/xml/QNameObject.h"
#include "vm/builtins/xml/XMLListClass.h"
#include "vm/builtins/xml/XMLListObject.h"
#include "vm/builtins/xml/XMLValues.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

std::unique_ptr<XmlSupport> XMLToplevelSupport::create(Toplevel* toplevel)
{
    return std::make_unique<XMLToplevelSupport>(toplevel);
}

bool XMLToplevelSupport::isAttributeQName(Atom value) const
{
    QNameObject* q = QNameObject::fromAtom(value);
    return q && q->name().isAttribute();
}

Atom XMLToplevelSupport::newAttributeQName(Atom from)
{
    Multiname name;
    // A QName keeps its own namespace; any other value becomes a name in the public namespace of
    // the current API version.
    if (!qnameMultiname(from, &name)) {
        OxmCore* core = m_toplevel->core();
        name = Multiname(core->namespaces().getPublicNamespace(core->currentApiVersion()), core->internAtomString(from));
    }
    // name is a copy, so marking it as an attribute leaves the QName passed in unchanged.
    name.setAttribute(true);
    return newQName(name);
}

Atom XMLToplevelSupport::newQName(const Multiname& name)
{
    return QNameClass::of(m_toplevel)->newQName(name)->atom();
}

bool XMLToplevelSupport::qnameMultiname(Atom value, Multiname* name) const
{
    QNameObject* q = QNameObject::fromAtom(value);
    if (!q)
        return false;
    *name = q->name();
    return true;
}

Atom XMLToplevelSupport::concatenate(Atom left, Atom right)
{
    // The new list has no target object or name.
    XMLListObject* list = XMLListObject::create(XMLListClass::of(m_toplevel), kNullObjectAtom, nullptr);
    list->append(left);
    list->append(right);
    return list->atom();
}

bool XMLToplevelSupport::equals(Atom a, Atom b)
{
    QNameObject* p = QNameObject::fromAtom(a);
    QNameObject* q = QNameObject::fromAtom(b);
    // Two QNames are equal if local name and URI agree; prefixes play no part. Every other pair
    // goes to xmlEquals.
    if (p && q)
        return String::equals(p->get_localName(), q->get_localName()) &&
               m_toplevel->core()->equals(p->get_uri(), q->get_uri()) == kTrueAtom;
    return xmlEquals(m_toplevel->core(), a, b);
}

} // namespace qorex
