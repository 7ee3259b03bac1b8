#pragma once
// The declared default values of a new object's slots, stored before its
// instance initializer runs (bytecode and compiled initializers alike) and
// when an activation object is made. A resolved type keeps what its trait
// list gives (the slot and the value or the pool entry it comes from), so
// only the first object of a type reads the list.

namespace qorex {

class OxmObject;
class Traits;

// Every slot of 'traits' and its bases gets its declared value, base slots
// first, without coercion; a slot declared without one gets its type's
// default (undefined untyped, NaN for Number, null for a class type).
void storeSlotDefaults(OxmObject* object, Traits* traits);

} // namespace qorex
