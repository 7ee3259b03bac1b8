#pragma once
// The XML classes' part of a Toplevel for tests, before QName objects
// exist: a "QName" is an instance of the block's QName class whose dynamic
// properties uri (a string, or null for any namespace), localName and
// attribute hold its name. XMLList concatenation is not there (TypeError
// 1034 when asked).

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/toplevel/XmlSupport.h"

namespace qorex::test {

class StandInXml final : public XmlSupport {
public:
    explicit StandInXml(Toplevel* toplevel) : m_toplevel(toplevel) { }

    bool isAttributeQName(Atom value) const override
    {
        return isQName(value) && getPublicProperty(atomPointer<OxmObject>(value), "attribute") == kTrueAtom;
    }
    Atom newAttributeQName(Atom from) override
    {
        Multiname name;
        if (!qnameMultiname(from, &name))
            name = Multiname(core()->namespaces().getPublicNamespace(0), core()->internAtomString(from));
        name.setAttribute(true);
        return newQName(name);
    }
    Atom newQName(const Multiname& name) override
    {
        OxmObject* q = ClassClosure::newInstanceObject(qnameClass());
        Namespace* ns = namespaceOf(name);
        String* localName = name.name() ? name.name() : core()->strings().internConstantString("*");
        setPublicProperty(q, "uri", ns ? ns->uri()->toAtom() : kNullObjectAtom);
        setPublicProperty(q, "localName", localName->toAtom());
        setPublicProperty(q, "attribute", booleanAtom(name.isAttribute()));
        return q->atom();
    }
    bool qnameMultiname(Atom value, Multiname* name) const override
    {
        if (!isQName(value))
            return false;
        OxmObject* q = atomPointer<OxmObject>(value);
        Atom uri = getPublicProperty(q, "uri");
        Namespace* ns = isStringAtom(uri) ? core()->namespaces().internNamespace(core()->namespaces().newNamespace(atomPointer<String>(uri),
                                                                                        NamespaceKind::Public, 0))
                                          : nullptr;
        *name = Multiname(ns, core()->internAtomString(getPublicProperty(q, "localName")));
        name->setAttribute(getPublicProperty(q, "attribute") == kTrueAtom);
        return true;
    }
    Atom concatenate(Atom, Atom) override { m_toplevel->throwTypeError(1034); }
    // No XML values exist here: stand-in QNames are equal only to themselves.
    bool equals(Atom a, Atom b) override { return a == b; }

private:
    OxmCore* core() const { return m_toplevel->core(); }
    ClassClosure* qnameClass() const { return m_toplevel->getBuiltinClass(BuiltinClassId::QName); }
    bool isQName(Atom value) const
    {
        return isObjectAtom(value) && atomPointer<OxmObject>(value)->traits() == qnameClass()->ivtable()->traits();
    }
    // A set names its public namespace, else its first.
    static Namespace* namespaceOf(const Multiname& name)
    {
        const NamespaceSet* set = name.namespaceSet();
        if (!set)
            return name.singleNamespace();
        for (int32_t i = 0; i < set->count(); ++i) {
            if (set->namespaceAt(i)->isPublic())
                return set->namespaceAt(i);
        }
        return set->count() ? set->namespaceAt(0) : nullptr;
    }

    Toplevel* m_toplevel;
};

} // namespace qorex::test
