#pragma once
// The atom of an object that may be absent.

#include "vm/core/objects/OxmObject.h"

namespace qorex {

// The object's atom, or null's for no object.
inline Atom atomOrNull(const OxmObject* object) { return object ? object->atom() : kNullObjectAtom; }

} // namespace qorex
