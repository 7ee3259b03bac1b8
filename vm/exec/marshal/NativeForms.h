#pragma once
// The native form of a value by its declared type: one 8-byte slot per value
// in an unboxed argument block, receiver first, and the one 64-bit word an
// unboxed entry returns.
//
//   declared type        slot
//   void                 the undefined atom (results only)
//   Boolean              0 or 1
//   int / uint           the 32-bit value, zero-extended
//   Number               the double's bits
//   String, Namespace    the pointer, 0 for null
//   Object               the atom, undefined replaced by null
//   none (*)             the atom
//   any other class      the object pointer, 0 for null
//
// Values beyond a signature's parameters travel as atoms. No conversion here
// allocates except boxing a Number that is not an integer atom.

#include "vm/core/atoms/Atom.h"
#include "vm/core/methodinfo/MethodSignature.h"

#include <bit>
#include <cstdint>

namespace qorex {

class MethodEnv;
class MethodSignature;
class OxmCore;
class Traits;

using Slot = uint64_t;

inline Slot doubleSlot(double value) { return std::bit_cast<Slot>(value); }
inline double slotDouble(Slot slot) { return std::bit_cast<double>(slot); }

// The receiver in its native form, without checks.
Slot unboxReceiver(Atom receiver, const Traits* type);
// An argument converted to its declared type: the conversions of the
// unboxing paths, TypeError 1034 for a value the type does not accept.
Slot unboxArgument(OxmCore* core, Atom value, const Traits* type);
// A native-form word as an atom of its declared type.
Atom boxSlot(OxmCore* core, Slot word, const Traits* type);
// A word of type 'from' as type 'to' (a result the caller wants in another form).
Slot convertSlot(OxmCore* core, Slot word, const Traits* from, const Traits* to);

// ArgumentError 1063 unless argc suits the signature: at least its required
// count, and at most its parameter count unless it allows extra arguments.
[[noreturn]] void throwArgumentCountError(MethodEnv* env, const MethodSignature* signature, int32_t argc);
inline void checkArgumentCount(MethodEnv* env, const MethodSignature* signature, int32_t argc)
{
    if (argc < signature->requiredCount() || (argc > signature->paramCount() && !signature->allowsExtraArguments())) [[unlikely]]
        throwArgumentCountError(env, signature, argc);
}

} // namespace qorex
