#pragma once
// Atoms of numbers: boxing doubles on a collector, the canonical-number rule,
// increments, and ToInt32 of a double. A box is an 8-byte pointer-free
// collected object, written once.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

// Heap partition of double boxes.
constexpr uint32_t kDoubleBoxKind = 2;

// A new box holding 'value'. NaN boxes keep the payload given.
Atom boxDouble(KKgc::GC* gc, double value);

// An integer atom when 'value' is integral, in the integer range and not -0;
// else a new box.
Atom doubleToAtom(KKgc::GC* gc, double value);
Atom intToAtom(KKgc::GC* gc, int32_t value);
Atom uintToAtom(KKgc::GC* gc, uint32_t value);
// 'number' is an integer or double atom; the sum with 'delta', canonical.
Atom incrementAtom(KKgc::GC* gc, Atom number, int32_t delta);

// ToInt32: modular reduction into int32 (NaN and the infinities give 0).
int32_t doubleToInt32(double value);
inline uint32_t doubleToUint32(double value) { return uint32_t(doubleToInt32(value)); }

// ToBoolean of a double: false for NaN and both zeros.
inline bool doubleToBoolean(double value) { return !(value != value || value == 0.0); }

// Truncated toward zero, saturating at the int32 limits, NaN 0.
int32_t truncateToInt32(double value);

} // namespace qorex
