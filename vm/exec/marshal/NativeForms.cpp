/*
 * Converts between tagged atoms and the 8-byte words of native calls, switching on the builtin
 * code of the declared type. Receivers are unboxed with no check, so their atom must already fit
 * the type. Arguments that the switch does not convert itself are first coerced and then take that
 * same unchecked path. A word changes type by way of a temporary atom: it is boxed, then unboxed
 * as an argument of the new type.
 */
#include "vm/exec/marshal/NativeForms.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/objects/Coercion.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/marshal/ValueBox.h"

namespace qorex {

namespace {

// A null type means untyped and is handled as Any.
BuiltinType codeOf(const Traits* type) { return type ? type->builtinType() : BuiltinType::Any; }

Slot pointerOf(Atom a) { return Slot(a & ~AtomTag::kMask); }

} // namespace

Slot unboxReceiver(Atom receiver, const Traits* type)
{
    switch (codeOf(type)) {
    case BuiltinType::Boolean:
        // Holds only for a boolean atom: of the two, true is the greater.
        return receiver > kFalseAtom ? 1 : 0;
    case BuiltinType::Int:
        // The cast to uint32_t comes before the widening to Slot, so -1 becomes 0xFFFFFFFF and the
        // upper 32 bits stay zero.
        return uint32_t(isIntegerAtom(receiver) ? integerAtomValue(receiver)
                                                : OxmCore::doubleToInt32(numberAtomValue(receiver)));
    case BuiltinType::UInt:
        return isIntegerAtom(receiver) ? uint32_t(integerAtomValue(receiver))
                                       : uint32_t(OxmCore::doubleToInt32(numberAtomValue(receiver)));
    case BuiltinType::Number:
        return doubleSlot(numberAtomValue(receiver));
    case BuiltinType::Any:
    case BuiltinType::Object:
    case BuiltinType::Void:
        return receiver;
    default:
        return pointerOf(receiver);
    }
}

Slot unboxArgument(OxmCore* core, Atom value, const Traits* type)
{
    switch (codeOf(type)) {
    case BuiltinType::Any:
        return value;
    // Primitive words are converted directly: no number box is made on the way.
    case BuiltinType::Boolean:
        return core->atomToBoolean(value) ? 1 : 0;
    case BuiltinType::Int:
    case BuiltinType::UInt:
        // One conversion serves both types, since int and uint differ only in how the same 32 bits
        // are read later.
        return uint32_t(isIntegerAtom(value) ? int32_t(integerAtomValue(value)) : core->atomToInt32(value));
    case BuiltinType::Number:
        return doubleSlot(isIntegerAtom(value) ? double(integerAtomValue(value)) : core->atomToNumber(value));
    case BuiltinType::Null:
    case BuiltinType::Void:
        return 0;
    default:
        // Coercion must come first: unboxReceiver strips the tag without looking at it, so an
        // unsuitable value would be passed on as a wrong pointer.
        return unboxReceiver(coerceAtom(core, value, const_cast<Traits*>(type)), type);
    }
}

Atom boxSlot(OxmCore* core, Slot word, const Traits* type)
{
    switch (codeOf(type)) {
    case BuiltinType::Number:
        return core->doubleToAtom(slotDouble(word));
    case BuiltinType::Boolean:
        return booleanAtom(word != 0);
    case BuiltinType::Int:
        // The same word 0xFFFFFFFF gives -1 here and 4294967295 under UInt.
        return core->intToAtom(int32_t(uint32_t(word)));
    case BuiltinType::UInt:
        return core->uintToAtom(uint32_t(word));
    case BuiltinType::Namespace:
        return word ? Atom(word) | AtomTag::kNamespace : kNullNamespaceAtom;
    case BuiltinType::String:
        return word ? Atom(word) | AtomTag::kString : kNullStringAtom;
    case BuiltinType::Any:
    case BuiltinType::Object:
    case BuiltinType::Void:
        return Atom(word);
    default:
        return word ? Atom(word) | AtomTag::kObject : kNullObjectAtom;
    }
}

Slot convertSlot(OxmCore* core, Slot word, const Traits* from, const Traits* to)
{
    BuiltinType a = codeOf(from), b = codeOf(to);
    if (from == to || b == BuiltinType::Void || ((a == BuiltinType::Int || a == BuiltinType::UInt) &&
                                                 (b == BuiltinType::Int || b == BuiltinType::UInt)))
        return word;
    // The box must live until the conversion is done, because a fractional Number such as 2.5
    // becomes an atom that points into it.
    ValueBox box;
    Atom atom = a == BuiltinType::Number ? box.boxDouble(slotDouble(word)) : boxSlot(core, word, from);
    if (b == BuiltinType::Number)
        return doubleSlot(core->atomToNumber(atom));
    // A conversion that keeps the value as an atom must not keep one into the box.
    return unboxArgument(core, b == BuiltinType::Any || b == BuiltinType::Object ? box.take(core) : atom, to);
}

void throwArgumentCountError(MethodEnv* env, const MethodSignature*, int32_t argc) { env->argcError(argc); }

} // namespace qorex
