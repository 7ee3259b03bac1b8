#pragma once
// The declared default values of a new object's slots, stored before its
// instance initializer runs (bytecode and compiled initializers alike).

namespace qorex {

class OxmObject;
class Traits;

// Every slot of 'traits' and its bases whose declaration gives a value gets
// it, base slots first, without coercion; the others keep their zero default.
void storeSlotDefaults(OxmObject* object, Traits* traits);

} // namespace qorex
