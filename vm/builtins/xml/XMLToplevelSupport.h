#pragma once
// The XML classes' part of a Toplevel (its XmlSupport): QName objects for
// run-time names and attribute names, XMLList concatenation and the E4X part
// of abstract equality, over the toplevel's QName and XMLList classes.

#include "vm/core/toplevel/XmlSupport.h"

#include <memory>

namespace qorex {

class Toplevel;

class XMLToplevelSupport final : public XmlSupport {
public:
    explicit XMLToplevelSupport(Toplevel* toplevel) : m_toplevel(toplevel) { }
    // The form BuiltinBlockTables names.
    static std::unique_ptr<XmlSupport> create(Toplevel* toplevel);

    bool isAttributeQName(Atom value) const override;
    Atom newAttributeQName(Atom from) override;
    Atom newQName(const Multiname& name) override;
    bool qnameMultiname(Atom value, Multiname* name) const override;
    Atom concatenate(Atom left, Atom right) override;
    bool equals(Atom a, Atom b) override;

private:
    Toplevel* m_toplevel;   // the owner of this object
};

} // namespace qorex
