/*
 * Sorts each property access on an XML value into one of two kinds, by index or by XML name. The
 * public entry points take an atom or a multiname and go through shared templates, which call
 * toName and then the index or name operation. The last two functions serve method calls: one
 * looks up a method on the prototype, the other calls it.
 */
#include "vm/builtins/xml/XMLValueObject.h"

#include "vm/builtins/xml/XMLNames.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/names/Multiname.h"

namespace qorex {

// Exactly one output is meaningful: the index after false, the name after true. Indexes are tested
// first, so a name that can be read as an index isn't looked up as an element name.
bool XMLValueObject::toName(Atom name, Multiname& out, uint32_t* index)
{
    if (xmlIndexName(name, index))
        return false;
    toXMLName(core(), name, out);
    return true;
}

bool XMLValueObject::toName(const Multiname& name, Multiname& out, uint32_t* index)
{
    if (xmlIndexName(name, index))
        return false;
    toXMLNameFromMultiname(core(), name, out);
    return true;
}

template<class Name>
Atom XMLValueObject::getByName(const Name& name)
{
    Multiname m;
    uint32_t index;
    // m and index start out unset, and the result of toName says which one may be read.
    return toName(name, m, &index) ? getXMLName(m) : getUintProperty(index);
}

template<class Name>
void XMLValueObject::setByName(const Name& name, Atom value)
{
    Multiname m;
    uint32_t index;
    if (toName(name, m, &index))
        setXMLName(m, value);
    else
        setUintProperty(index, value);
}

template<class Name>
bool XMLValueObject::deleteByName(const Name& name)
{
    Multiname m;
    uint32_t index;
    return toName(name, m, &index) ? deleteXMLName(m) : delUintProperty(index);
}

template<class Name>
bool XMLValueObject::hasByName(const Name& name)
{
    Multiname m;
    uint32_t index;
    return toName(name, m, &index) ? hasXMLName(m) : hasUintProperty(index);
}

Atom XMLValueObject::getAtomProperty(Atom name) { return getByName(name); }
void XMLValueObject::setAtomProperty(Atom name, Atom value) { setByName(name, value); }
bool XMLValueObject::deleteAtomProperty(Atom name) { return deleteByName(name); }
bool XMLValueObject::hasAtomProperty(Atom name) { return hasByName(name); }
Atom XMLValueObject::getMultinameProperty(const Multiname& name) { return getByName(name); }
void XMLValueObject::setMultinameProperty(const Multiname& name, Atom value) { setByName(name, value); }
bool XMLValueObject::deleteMultinameProperty(const Multiname& name) { return deleteByName(name); }
bool XMLValueObject::hasMultinameProperty(const Multiname& name) { return hasByName(name); }

Atom XMLValueObject::prototypeMethod(const Multiname& name)
{
    // Without a delegate, or for a name that isn't public and simple, the answer is undefined, so
    // qualified and attribute names don't reach the prototype.
    return delegate() && isPublicSimpleName(name) ? delegate()->getMultinameProperty(name) : kUndefinedAtom;
}

Atom XMLValueObject::callFunction(Atom f, Atom receiver, int32_t argc, Atom* argv)
{
    OxmCore* c = core();
    // The check guards the cast below, which is valid only for an object atom.
    if (!isObjectAtom(f))
        CoreErrors::of(c).throwErrorV(BuiltinClassId::TypeError, kNotAFunction, CoreStrings::of(c).internConstantString("value"));
    // Slot 0 of the caller's array is overwritten with the receiver, so argv must have room for it
    // ahead of the arguments.
    argv[0] = receiver;
    return atomPointer<OxmObject>(f)->call(argc, argv);
}

} // namespace qorex
