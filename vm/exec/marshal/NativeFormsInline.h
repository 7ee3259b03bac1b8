#pragma once
// unboxReceiver, unboxArgument and boxSlot for the calls of the entry functions: the words
// most calls carry (numbers already of the declared kind, strings, objects of
// exactly the declared class, untyped values) converted in line, every other
// case by the out-of-line conversion. The core is only needed there, so it
// is read from the environment only then.

#include "vm/core/atoms/Atom.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/marshal/NativeForms.h"

#include <cmath>

namespace qorex::marshal {

inline BuiltinType builtinCodeOf(const Traits* type) { return type ? type->builtinType() : BuiltinType::Any; }

inline Slot unboxReceiverInline(Atom receiver, const Traits* type)
{
    switch (builtinCodeOf(type)) {
    case BuiltinType::Any:
    case BuiltinType::Object:
    case BuiltinType::Void:
        return receiver;
    case BuiltinType::Boolean:
    case BuiltinType::Int:
    case BuiltinType::UInt:
    case BuiltinType::Number:
        return unboxReceiver(receiver, type);
    default:
        return Slot(receiver & ~AtomTag::kMask);
    }
}

[[gnu::always_inline]] inline Slot unboxArgumentInline(MethodEnv* env, Atom value, const Traits* type)
{
    BuiltinType code = builtinCodeOf(type);
    switch (code) {
    case BuiltinType::Any:
        return value;
    case BuiltinType::Number:
        if (isIntegerAtom(value))
            return doubleSlot(double(integerAtomValue(value)));
        if (isDoubleAtom(value))
            return doubleSlot(boxedDoubleValue(value));
        break;
    case BuiltinType::Int:
    case BuiltinType::UInt:
        if (isIntegerAtom(value))
            return uint32_t(integerAtomValue(value));
        break;
    case BuiltinType::String:
        if (isStringAtom(value))
            return Slot(value & ~AtomTag::kMask);
        break;
    case BuiltinType::Boolean:
        if (isBooleanAtom(value))
            return value == kTrueAtom ? 1 : 0;
        break;
    case BuiltinType::Object:
    case BuiltinType::Null:
    case BuiltinType::Void:
        break;
    default:
        if (isObjectAtom(value) && atomPointer<OxmObject>(value)->vtable()->traits() == type)
            return Slot(value & ~AtomTag::kMask);
        break;
    }
    return unboxArgument(env->core(), value, type);
}

// A Number result that is an integer atom's value (not -0), without the core.
inline bool integerAtomOfDouble(double value, Atom& atom)
{
    if (!(value >= double(kIntAtomMin) && value <= double(kIntAtomMax)))
        return false;
    auto i = int32_t(value);
    if (double(i) != value || (i == 0 && std::signbit(value)))
        return false;
    atom = makeIntegerAtom(i);
    return true;
}

[[gnu::always_inline]] inline Atom boxSlotInline(MethodEnv* env, Slot word, const Traits* type)
{
    switch (builtinCodeOf(type)) {
    case BuiltinType::Any:
    case BuiltinType::Object:
    case BuiltinType::Void:
        return Atom(word);
    case BuiltinType::Number: {
        Atom atom;
        if (integerAtomOfDouble(slotDouble(word), atom))
            return atom;
        break;
    }
    case BuiltinType::Int:
        if (fitsIntegerAtom(int32_t(uint32_t(word))))
            return makeIntegerAtom(int32_t(uint32_t(word)));
        break;
    case BuiltinType::Boolean:
        return booleanAtom(word != 0);
    default:
        break;
    }
    return boxSlot(env->core(), word, type);
}

} // namespace qorex::marshal
