#pragma once
// What the Toplevel's E4X operations, proxies and run-time names need of the
// XML classes: QName and XMLList objects. The XML component installs one on
// each Toplevel (Toplevel::setXmlSupport); until then those operations raise
// VerifyError 1107, as for a builtin class that does not exist yet.

#include "vm/core/atoms/Atom.h"

namespace qorex {

class Multiname;

class XmlSupport {
public:
    virtual ~XmlSupport() = default;
    // Whether 'value' is a QName object marked as an attribute name.
    virtual bool isAttributeQName(Atom value) const = 0;
    // A new QName (class 39) marked as attribute: from a QName object (its
    // name and namespace), a namespace (its URI) or a string.
    virtual Atom newAttributeQName(Atom from) = 0;
    // A new QName of the multiname's name and namespace (a set gives its
    // public namespace); an attribute name stays one.
    virtual Atom newQName(const Multiname& name) = 0;
    // When 'value' is a QName object: true, with the name it holds.
    virtual bool qnameMultiname(Atom value, Multiname* name) const = 0;
    // A new XMLList (class 38) holding 'left' then 'right', each an XML or XMLList object.
    virtual Atom concatenate(Atom left, Atom right) = 0;
    // Abstract equality where 'a' or 'b' is an XML or XMLList object, or both
    // are QName objects (OxmCore::equals asks only then).
    virtual bool equals(Atom a, Atom b) = 0;
};

} // namespace qorex
