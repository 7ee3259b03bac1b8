// The type tests of atoms: is/as, and the builtin type code of objects.

#include "vm/core/oxmcore/OxmCore.h"

#include "base/Saturating.h"
#include "vm/core/objects/Coercion.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

bool OxmCore::isType(Atom a, const Traits* type) const
{
    // Any type, or the atom's kind is the type.
    if (!type || (atomKindTypeMask(a) & typeBit(type->builtinType())))
        return true;
    // Numbers that the integer types hold exactly; objects by their traits.
    BuiltinType code = type->builtinType();
    if (isDoubleAtom(a)) {
        double d = boxedDoubleValue(a);
        if (code == BuiltinType::UInt)
            return d == double(base::saturatingToUInt32(d));
        if (code == BuiltinType::Int)
            return d == double(base::saturatingToInt32(d));
        return false;
    }
    if (isIntegerAtom(a))
        return code == BuiltinType::Int || (code == BuiltinType::UInt && integerAtomValue(a) >= 0);
    if (!isObjectAtom(a))
        return false;
    const Traits* s = atomPointer<OxmObject>(a)->traits();
    return s && s->isSubtypeOf(type);
}

bool OxmCore::isObjectOfBuiltinType(Atom a, BuiltinType code)
{
    if (!isObjectAtom(a))
        return false;
    const Traits* t = atomPointer<OxmObject>(a)->traits();
    return (t ? t->builtinType() : BuiltinType::Any) == code;
}

bool OxmCore::isObjectOfBuiltinTypes(Atom a, uint32_t mask)
{
    if (!isObjectAtom(a))
        return false;
    const Traits* t = atomPointer<OxmObject>(a)->traits();
    return mask & typeBit(t ? t->builtinType() : BuiltinType::Any);
}

Atom OxmCore::toPrimitive(Atom a)
{
    return isObjectAtom(a) ? atomPointer<OxmObject>(a)->defaultValue() : a;
}

} // namespace qorex
