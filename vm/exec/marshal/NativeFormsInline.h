#pragma once
// unboxReceiver, unboxArgument and boxSlot for the calls of the entry functions: the words
// most calls carry (numbers already of the declared kind, strings, objects of
// exactly the declared class, untyped values) converted in line, every other
// case by the out-of-line conversion. The core is only needed there, so it
// is read from the environment only then.
//
// The declared types fall into a few forms that convert alike; the *As
// forms take the form as a template argument, so that a boxed invoker made
// for one signature shape tests nothing about the types at run time. Their
// 'typeOf' is called only where the form needs the type itself.

#include "vm/core/atoms/Atom.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/traits/BuiltinType.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/marshal/NativeForms.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>

namespace qorex::marshal {

inline BuiltinType builtinCodeOf(const Traits* type) { return type ? type->builtinType() : BuiltinType::Any; }

// ---- Forms. ----

// The receiver: kept as an atom, a primitive converted out of line, or a pointer.
enum class ReceiverForm : uint8_t { Atom, Primitive, Pointer };
constexpr int kReceiverForms = 3;

constexpr ReceiverForm receiverFormOf(BuiltinType code)
{
    switch (code) {
    case BuiltinType::Any:
    case BuiltinType::Object:
    case BuiltinType::Void:
        return ReceiverForm::Atom;
    case BuiltinType::Boolean:
    case BuiltinType::Int:
    case BuiltinType::UInt:
    case BuiltinType::Number:
        return ReceiverForm::Primitive;
    default:
        return ReceiverForm::Pointer;
    }
}

// A declared argument: Atom keeps the value; Number, Integer (int and
// uint), String and Boolean take a value already of that kind in line;
// Instance takes an object of exactly the declared class in line; Converted
// (Object, null, void) always goes out of line.
enum class ArgumentForm : uint8_t { Atom, Number, Integer, String, Boolean, Instance, Converted };
constexpr int kArgumentForms = 7;

constexpr ArgumentForm argumentFormOf(BuiltinType code)
{
    switch (code) {
    case BuiltinType::Any: return ArgumentForm::Atom;
    case BuiltinType::Number: return ArgumentForm::Number;
    case BuiltinType::Int:
    case BuiltinType::UInt: return ArgumentForm::Integer;
    case BuiltinType::String: return ArgumentForm::String;
    case BuiltinType::Boolean: return ArgumentForm::Boolean;
    case BuiltinType::Object:
    case BuiltinType::Null:
    case BuiltinType::Void: return ArgumentForm::Converted;
    default: return ArgumentForm::Instance;
    }
}

// A result: Atom is the word itself; the others box it as their type does.
enum class ResultForm : uint8_t { Atom, Number, Int, UInt, Boolean, String, Namespace, Instance };
constexpr int kResultForms = 8;

constexpr ResultForm resultFormOf(BuiltinType code)
{
    switch (code) {
    case BuiltinType::Any:
    case BuiltinType::Object:
    case BuiltinType::Void: return ResultForm::Atom;
    case BuiltinType::Number: return ResultForm::Number;
    case BuiltinType::Int: return ResultForm::Int;
    case BuiltinType::UInt: return ResultForm::UInt;
    case BuiltinType::Boolean: return ResultForm::Boolean;
    case BuiltinType::String: return ResultForm::String;
    case BuiltinType::Namespace: return ResultForm::Namespace;
    default: return ResultForm::Instance;
    }
}

// ---- Conversions by form. ----

// The out-of-line conversions, given what they need to find the core and
// the type: a caller keeps no more values across the call than its fast
// path needs.
template<class TypeOf> [[gnu::noinline]] Slot unboxArgumentOutOfLine(MethodEnv* env, Atom value, TypeOf typeOf)
{
    return unboxArgument(env->core(), value, typeOf());
}
template<class TypeOf> [[gnu::noinline]] Atom boxSlotOutOfLine(MethodEnv* env, Slot word, TypeOf typeOf)
{
    return boxSlot(env->core(), word, typeOf());
}

template<ReceiverForm F, class TypeOf> [[gnu::always_inline]] inline Slot unboxReceiverAs(Atom receiver, TypeOf&& typeOf)
{
    if constexpr (F == ReceiverForm::Atom)
        return receiver;
    else if constexpr (F == ReceiverForm::Pointer)
        return Slot(receiver & ~AtomTag::kMask);
    else
        return unboxReceiver(receiver, typeOf());
}

template<ArgumentForm F, class TypeOf>
[[gnu::always_inline]] inline Slot unboxArgumentAs(MethodEnv* env, Atom value, TypeOf&& typeOf)
{
    if constexpr (F == ArgumentForm::Atom) {
        return value;
    } else {
        if constexpr (F == ArgumentForm::Number) {
            if (isIntegerAtom(value))
                return doubleSlot(double(integerAtomValue(value)));
            if (isDoubleAtom(value))
                return doubleSlot(boxedDoubleValue(value));
        } else if constexpr (F == ArgumentForm::Integer) {
            if (isIntegerAtom(value))
                return uint32_t(integerAtomValue(value));
        } else if constexpr (F == ArgumentForm::String) {
            if (isStringAtom(value))
                return Slot(value & ~AtomTag::kMask);
        } else if constexpr (F == ArgumentForm::Boolean) {
            if (isBooleanAtom(value))
                return value == kTrueAtom ? 1 : 0;
        } else if constexpr (F == ArgumentForm::Instance) {
            if (isObjectAtom(value) && atomPointer<OxmObject>(value)->vtable()->traits() == typeOf())
                return Slot(value & ~AtomTag::kMask);
        }
        return unboxArgumentOutOfLine(env, value, typeOf);
    }
}

// A Number result that is an integer atom's value (not -0), without the core.
// The truncation is the instruction's own: a value out of the 64-bit range
// gives INT64_MIN, which is no integer atom's value. The integer's double
// has the value's bits only without a fraction, for neither NaN nor -0.
inline bool integerAtomOfDouble(double value, Atom& atom)
{
    int64_t i = _mm_cvttsd_si64(_mm_set_sd(value));
    if (std::bit_cast<uint64_t>(double(i)) != std::bit_cast<uint64_t>(value) || !fitsIntegerAtom(i))
        return false;
    atom = makeIntegerAtom(int32_t(i));
    return true;
}

template<ResultForm F, class TypeOf> [[gnu::always_inline]] inline Atom boxSlotAs(MethodEnv* env, Slot word, TypeOf&& typeOf)
{
    if constexpr (F == ResultForm::Atom) {
        return Atom(word);
    } else if constexpr (F == ResultForm::Boolean) {
        return booleanAtom(word != 0);
    } else if constexpr (F == ResultForm::String) {
        return word ? Atom(word) | AtomTag::kString : kNullStringAtom;
    } else if constexpr (F == ResultForm::Namespace) {
        return word ? Atom(word) | AtomTag::kNamespace : kNullNamespaceAtom;
    } else if constexpr (F == ResultForm::Instance) {
        return word ? Atom(word) | AtomTag::kObject : kNullObjectAtom;
    } else {
        if constexpr (F == ResultForm::Number) {
            Atom atom;
            if (integerAtomOfDouble(slotDouble(word), atom))
                return atom;
        } else if constexpr (F == ResultForm::Int) {
            if (fitsIntegerAtom(int32_t(uint32_t(word))))
                return makeIntegerAtom(int32_t(uint32_t(word)));
        } else if constexpr (F == ResultForm::UInt) {
            if (uint32_t(word) < kIntAtomUnsignedLimit)
                return makeIntegerAtom(int32_t(uint32_t(word)));
        }
        return boxSlotOutOfLine(env, word, typeOf);
    }
}

// ---- Conversions by declared type. ----

inline Slot unboxReceiverInline(Atom receiver, const Traits* type)
{
    auto typeOf = [type] { return type; };
    switch (receiverFormOf(builtinCodeOf(type))) {
    case ReceiverForm::Atom: return unboxReceiverAs<ReceiverForm::Atom>(receiver, typeOf);
    case ReceiverForm::Primitive: return unboxReceiverAs<ReceiverForm::Primitive>(receiver, typeOf);
    case ReceiverForm::Pointer: break;
    }
    return unboxReceiverAs<ReceiverForm::Pointer>(receiver, typeOf);
}

[[gnu::always_inline]] inline Slot unboxArgumentInline(MethodEnv* env, Atom value, const Traits* type)
{
    auto typeOf = [type] { return type; };
    switch (argumentFormOf(builtinCodeOf(type))) {
    case ArgumentForm::Atom: return unboxArgumentAs<ArgumentForm::Atom>(env, value, typeOf);
    case ArgumentForm::Number: return unboxArgumentAs<ArgumentForm::Number>(env, value, typeOf);
    case ArgumentForm::Integer: return unboxArgumentAs<ArgumentForm::Integer>(env, value, typeOf);
    case ArgumentForm::String: return unboxArgumentAs<ArgumentForm::String>(env, value, typeOf);
    case ArgumentForm::Boolean: return unboxArgumentAs<ArgumentForm::Boolean>(env, value, typeOf);
    case ArgumentForm::Instance: return unboxArgumentAs<ArgumentForm::Instance>(env, value, typeOf);
    case ArgumentForm::Converted: break;
    }
    return unboxArgumentAs<ArgumentForm::Converted>(env, value, typeOf);
}

[[gnu::always_inline]] inline Atom boxSlotInline(MethodEnv* env, Slot word, const Traits* type)
{
    auto typeOf = [type] { return type; };
    switch (resultFormOf(builtinCodeOf(type))) {
    case ResultForm::Atom: return boxSlotAs<ResultForm::Atom>(env, word, typeOf);
    case ResultForm::Number: return boxSlotAs<ResultForm::Number>(env, word, typeOf);
    case ResultForm::Int: return boxSlotAs<ResultForm::Int>(env, word, typeOf);
    case ResultForm::Boolean: return boxSlotAs<ResultForm::Boolean>(env, word, typeOf);
    default: break;   // the rest out of line, as before
    }
    return boxSlot(env->core(), word, type);
}

} // namespace qorex::marshal
