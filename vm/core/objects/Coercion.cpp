/*
 * Converts an atom to a declared type by switching on the type's builtin code. Value types build a
 * new atom, while the remaining types only let through null or a value that already belongs to
 * them. coerceAtomToFit puts a tag test in front, so a value of a fitting kind never reaches the
 * switch.
 */
#include "vm/core/objects/Coercion.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/ObjectErrors.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

Atom coerceAtom(OxmCore* core, Atom value, Traits* type)
{
    if (!type)
        return value;
    switch (type->builtinType()) {
    case BuiltinType::Int:
        return core->intToAtom(core->atomToInt32(value));
    case BuiltinType::UInt:
        return core->uintToAtom(core->atomToUint32(value));
    case BuiltinType::Number:
        return core->numberAtom(value);
    case BuiltinType::Boolean:
        return core->atomToBooleanAtom(value);
    case BuiltinType::String:
        return isNullOrUndefinedAtom(value) ? kNullStringAtom : Atom(core->atomToString(value)) | AtomTag::kString;
    case BuiltinType::Object:
        return value == kUndefinedAtom ? kNullObjectAtom : value;
    case BuiltinType::Void:
        return kUndefinedAtom;
    case BuiltinType::Namespace:
        if (isNullOrUndefinedAtom(value))
            return kNullNamespaceAtom;
        break;
    default:
        if (isNullOrUndefinedAtom(value))
            return kNullObjectAtom;
        break;
    }
    // Nothing is converted from here on: a value that is not an instance of the type throws.
    if (core->isType(value, type))
        return value;
    core->errors().throwErrorV(BuiltinClassId::TypeError, kCoercionFailed, valueText(core, value),
                      typeText(core, type));
}

Atom coerceAtomToFit(OxmCore* core, Atom value, Traits* type)
{
    // No mask holds the Int or UInt bit, so these two types go through coerceAtom even for an
    // integer atom.
    if (!type || (atomKindTypeMask(value) & typeBit(type->builtinType())))
        return value;
    return coerceAtom(core, value, type);
}

} // namespace qorex
