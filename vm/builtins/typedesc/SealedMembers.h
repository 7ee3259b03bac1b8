#pragma once
// The public variables and accessors of an object's type (its own first,
// then each base's), from its type description, that have the access a
// writer needs and carry no [Transient] metadata. Constants and methods
// are never among them.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class ArrayObject;
class Toplevel;

enum class MemberAccess { Readable, ReadWrite };

// Pushes the names (String atoms) onto 'names'; answers how many.
uint32_t appendSealedMembers(Toplevel* toplevel, Atom object, MemberAccess access, ArrayObject* names);
// The same for the instances of class 'cls'.
uint32_t appendSealedMembersOfClass(Toplevel* toplevel, Atom cls, MemberAccess access, ArrayObject* names);

} // namespace qorex
