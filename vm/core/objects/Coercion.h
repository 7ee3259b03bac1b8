#pragma once
// The builtin types each kind of atom satisfies without conversion, and
// coercion of an atom to a type (class calls, typed slots).

#include "vm/core/atoms/Atom.h"
#include "vm/core/traits/BuiltinType.h"

#include <cstdint>

namespace qorex {

class OxmCore;
class Traits;

// Bit n for builtin type code n, by atom tag (every null uses index 0).
constexpr uint32_t typeBit(BuiltinType t) { return uint32_t(1) << uint32_t(t); }
constexpr uint32_t kAtomKindTypeMasks[8] = {
    typeBit(BuiltinType::Null),
    typeBit(BuiltinType::Object),
    typeBit(BuiltinType::Object) | typeBit(BuiltinType::String),
    typeBit(BuiltinType::Namespace) | typeBit(BuiltinType::Object),
    typeBit(BuiltinType::Void),
    typeBit(BuiltinType::Boolean) | typeBit(BuiltinType::Object),
    typeBit(BuiltinType::Number) | typeBit(BuiltinType::Object),
    typeBit(BuiltinType::Number) | typeBit(BuiltinType::Object),
};
constexpr uint32_t atomKindTypeMask(Atom a) { return kAtomKindTypeMasks[isNullAtom(a) ? 0 : atomTag(a)]; }

// Whether coerceAtom answers 'value' itself for a type whose builtin code
// is 'type', decided from the atom's tag alone (false: ask coerceAtom).
constexpr bool coercionKeeps(Atom value, BuiltinType type)
{
    switch (type) {
    case BuiltinType::Int: return isIntegerAtom(value);
    case BuiltinType::UInt: return isIntegerAtom(value) && integerAtomValue(value) >= 0;
    case BuiltinType::Number: return isNumberAtom(value);
    case BuiltinType::Boolean: return isBooleanAtom(value);
    case BuiltinType::String: return isStringAtom(value);
    case BuiltinType::Object: return value != kUndefinedAtom;
    default: return false;
    }
}

// The atom tags t for which coercionKeeps(a, type) holds for every atom a
// of tag t, as bit t; 0 when no tag alone decides.
constexpr uint8_t tagsKeptAs(BuiltinType type)
{
    constexpr auto bit = [](uintptr_t tag) { return uint8_t(1u << tag); };
    switch (type) {
    case BuiltinType::Int: return bit(AtomTag::kInteger);
    case BuiltinType::Number: return bit(AtomTag::kInteger) | bit(AtomTag::kDouble);
    case BuiltinType::Boolean: return bit(AtomTag::kBoolean);
    case BuiltinType::Object: return uint8_t(~bit(atomTag(kUndefinedAtom)));
    default: return 0;
    }
}

// The value converted to 'type' (null: any): the builtin value types
// convert, null and undefined become null for other types, values of the
// type pass; anything else raises TypeError 1034.
Atom coerceAtom(OxmCore* core, Atom value, Traits* type);
// The value unchanged when its kind already fits 'type' (null: any), else coerceAtom.
Atom coerceAtomToFit(OxmCore* core, Atom value, Traits* type);

} // namespace qorex
