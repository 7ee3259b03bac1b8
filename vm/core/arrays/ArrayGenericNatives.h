#pragma once
// The generic Array natives: each takes the receiver as an atom and works
// on any object through its index and length operations, with a dense
// fast path for simple dense Arrays. Argument lists arrive as Arrays.
//
// Results are sized only from real Arrays; a result beyond
// DenseAtomList::kMaxLength elements raises MemoryError 1000.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class ArrayObject;
class OxmCore;
class String;
struct ArrayMaker;

namespace array_natives {

Atom pop(OxmCore* core, Atom receiver);
uint32_t push(OxmCore* core, Atom receiver, const Atom* values, uint32_t count);
Atom shift(OxmCore* core, Atom receiver);
// The receiver's new length property; a receiver that is no Array is left alone.
uint32_t unshift(OxmCore* core, Atom receiver, ArrayObject* values);
Atom reverse(OxmCore* core, Atom receiver);
// Null for a non-object receiver.
Atom slice(OxmCore* core, const ArrayMaker& maker, Atom receiver, double start, double end);
Atom concat(OxmCore* core, const ArrayMaker& maker, Atom receiver, ArrayObject* args);
// Null without arguments or for a non-object receiver.
Atom splice(OxmCore* core, const ArrayMaker& maker, Atom receiver, ArrayObject* args);
int32_t indexOf(OxmCore* core, Atom receiver, Atom value, int32_t from);
int32_t lastIndexOf(OxmCore* core, Atom receiver, Atom value, int32_t from);
// Elements by ToString, undefined and null as empty; separator undefined is ",".
String* join(OxmCore* core, Atom receiver, Atom separator);

// 'x' counted from the end when negative, then clamped into [0, length]; NaN is 0.
uint32_t clampFromEnd(double x, uint32_t length);

} // namespace array_natives
} // namespace qorex
