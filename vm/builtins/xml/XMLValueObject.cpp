#include "vm/builtins/xml/XMLValueObject.h"

#include "vm/builtins/xml/XMLNames.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace qorex {

constexpr int32_t kNotAFunctionError = 1006;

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

Atom XMLValueObject::getAtomProperty(Atom name)
{
    Multiname m;
    uint32_t index;
    return toName(name, m, &index) ? getXMLName(m) : getUintProperty(index);
}

void XMLValueObject::setAtomProperty(Atom name, Atom value)
{
    Multiname m;
    uint32_t index;
    if (toName(name, m, &index))
        setXMLName(m, value);
    else
        setUintProperty(index, value);
}

bool XMLValueObject::deleteAtomProperty(Atom name)
{
    Multiname m;
    uint32_t index;
    return toName(name, m, &index) ? deleteXMLName(m) : delUintProperty(index);
}

bool XMLValueObject::hasAtomProperty(Atom name)
{
    Multiname m;
    uint32_t index;
    return toName(name, m, &index) ? hasXMLName(m) : hasUintProperty(index);
}

Atom XMLValueObject::getMultinameProperty(const Multiname& name)
{
    Multiname m;
    uint32_t index;
    return toName(name, m, &index) ? getXMLName(m) : getUintProperty(index);
}

void XMLValueObject::setMultinameProperty(const Multiname& name, Atom value)
{
    Multiname m;
    uint32_t index;
    if (toName(name, m, &index))
        setXMLName(m, value);
    else
        setUintProperty(index, value);
}

bool XMLValueObject::deleteMultinameProperty(const Multiname& name)
{
    Multiname m;
    uint32_t index;
    return toName(name, m, &index) ? deleteXMLName(m) : delUintProperty(index);
}

bool XMLValueObject::hasMultinameProperty(const Multiname& name)
{
    Multiname m;
    uint32_t index;
    return toName(name, m, &index) ? hasXMLName(m) : hasUintProperty(index);
}

Atom XMLValueObject::prototypeMethod(const Multiname& name)
{
    return delegate() && isPublicSimpleName(name) ? delegate()->getMultinameProperty(name) : kUndefinedAtom;
}

Atom XMLValueObject::callFunction(Atom f, Atom receiver, int32_t argc, Atom* argv)
{
    OxmCore* c = core();
    if (!isObjectAtom(f))
        c->throwErrorV(BuiltinClassId::TypeError, kNotAFunctionError, c->internConstantString("value"));
    argv[0] = receiver;
    return atomPointer<OxmObject>(f)->call(argc, argv);
}

} // namespace qorex
