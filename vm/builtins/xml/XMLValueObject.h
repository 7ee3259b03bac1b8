#pragma once
// The common base of XML and XMLList values: every property operation by
// atom or multiname becomes an index operation (the index virtuals of
// script objects) for a canonical index name, else an operation on the
// E4X form of the name.

#include "vm/core/objects/OxmObject.h"

namespace qorex {

class XMLValueObject : public OxmObject {
public:
    using OxmObject::OxmObject;

    Atom getAtomProperty(Atom name) override;
    void setAtomProperty(Atom name, Atom value) override;
    bool deleteAtomProperty(Atom name) override;
    bool hasAtomProperty(Atom name) override;
    Atom getMultinameProperty(const Multiname& name) override;
    void setMultinameProperty(const Multiname& name, Atom value) override;
    bool deleteMultinameProperty(const Multiname& name) override;
    bool hasMultinameProperty(const Multiname& name) override;

protected:
    virtual Atom getXMLName(const Multiname& name) = 0;
    virtual void setXMLName(const Multiname& name, Atom value) = 0;
    virtual bool deleteXMLName(const Multiname& name) = 0;
    virtual bool hasXMLName(const Multiname& name) = 0;

    // The method named on the prototype chain, undefined when there is none.
    Atom prototypeMethod(const Multiname& name);
    // Calls 'f' with 'receiver' as argv[0]; TypeError 1006 when it is not a function.
    Atom callFunction(Atom f, Atom receiver, int32_t argc, Atom* argv);

private:
    // False for an index name (then in *index); else the E4X name in 'out'.
    bool toName(Atom name, Multiname& out, uint32_t* index);
    bool toName(const Multiname& name, Multiname& out, uint32_t* index);
    template<class Name> Atom getByName(const Name& name);
    template<class Name> void setByName(const Name& name, Atom value);
    template<class Name> bool deleteByName(const Name& name);
    template<class Name> bool hasByName(const Name& name);
};

} // namespace qorex
