#pragma once
// The one-word script value. The low 3 bits are the tag; the rest is a
// pointer to an 8-byte-aligned collected object or an immediate value.
//
//   1 object, 2 string, 3 namespace  counted pointer (0 pointer: null)
//   4 special                         undefined (the word 4)
//   5 boolean                         bit 3: false 5, true 13
//   6 integer                         a 29-bit signed value shifted left by 3
//   7 double                          pointer to an immutable 8-byte box
//
// Every word below 4 is a null; word <= 4 is null or undefined. Integer
// atoms hold exactly kIntAtomMin..kIntAtomMax, on every word size.

#include <cstdint>

namespace qorex {

using Atom = uintptr_t;

namespace AtomTag {
constexpr uintptr_t kMask = 7;
constexpr uintptr_t kObject = 1;
constexpr uintptr_t kString = 2;
constexpr uintptr_t kNamespace = 3;
constexpr uintptr_t kSpecial = 4;
constexpr uintptr_t kBoolean = 5;
constexpr uintptr_t kInteger = 6;
constexpr uintptr_t kDouble = 7;
} // namespace AtomTag

constexpr Atom kEmptyAtom = 0;
constexpr Atom kNullObjectAtom = 1;
constexpr Atom kNullStringAtom = 2;
constexpr Atom kNullNamespaceAtom = 3;
constexpr Atom kUndefinedAtom = 4;
constexpr Atom kFalseAtom = 5;
constexpr Atom kTrueAtom = 13;

constexpr int32_t kIntAtomMin = -(int32_t(1) << 28);
constexpr int32_t kIntAtomMax = (int32_t(1) << 28) - 1;
constexpr uint32_t kIntAtomUnsignedLimit = uint32_t(1) << 28;   // uint values below it are integer atoms

constexpr uintptr_t atomTag(Atom a) { return a & AtomTag::kMask; }
constexpr bool isNullAtom(Atom a) { return a < 4; }
constexpr bool isNullOrUndefinedAtom(Atom a) { return a <= 4; }
constexpr bool isIntegerAtom(Atom a) { return atomTag(a) == AtomTag::kInteger; }
constexpr bool isDoubleAtom(Atom a) { return atomTag(a) == AtomTag::kDouble; }
constexpr bool isNumberAtom(Atom a) { return (a & 6) == 6; }   // tag 6 or 7
constexpr bool isBooleanAtom(Atom a) { return atomTag(a) == AtomTag::kBoolean; }
constexpr bool isStringAtom(Atom a) { return atomTag(a) == AtomTag::kString && !isNullAtom(a); }
constexpr bool isObjectAtom(Atom a) { return atomTag(a) == AtomTag::kObject && !isNullAtom(a); }
constexpr bool isNamespaceAtom(Atom a) { return atomTag(a) == AtomTag::kNamespace && !isNullAtom(a); }

constexpr bool fitsIntegerAtom(int64_t v) { return v >= kIntAtomMin && v <= kIntAtomMax; }
// 'v' must fit (fitsIntegerAtom).
constexpr Atom makeIntegerAtom(int32_t v) { return Atom(uintptr_t(intptr_t(v)) << 3) | AtomTag::kInteger; }
constexpr int32_t integerAtomValue(Atom a) { return int32_t(intptr_t(a) >> 3); }
constexpr Atom booleanAtom(bool b) { return b ? kTrueAtom : kFalseAtom; }
// The value bit of a boolean or integer atom (word >> 3).
constexpr int32_t atomValueBits(Atom a) { return integerAtomValue(a); }

template<class T> T* atomPointer(Atom a) { return reinterpret_cast<T*>(a & ~AtomTag::kMask); }
inline double boxedDoubleValue(Atom a) { return *atomPointer<const double>(a); }
// The value of an integer or double atom.
inline double numberAtomValue(Atom a) { return isIntegerAtom(a) ? double(integerAtomValue(a)) : boxedDoubleValue(a); }

} // namespace qorex
