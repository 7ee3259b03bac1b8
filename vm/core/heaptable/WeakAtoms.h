#pragma once
// Atoms held through weak references by the weak tables. Objects, strings
// and double boxes are held weakly: the stored word is the referent's
// GCWeakRef tagged 7 (traced, never counted). Integers, booleans,
// undefined, nulls and namespaces are stored as they are.

#include "vm/core/atoms/Atom.h"

namespace KKgc { class GC; }

namespace qorex::WeakAtoms {

bool isHeldWeakly(Atom a);
// The word to store for 'a', making its weak reference when needed.
Atom toStored(KKgc::GC* gc, Atom a);
// The stored word of 'a' when one can exist, without making a weak
// reference; kEmptyAtom when 'a' has none (then it is in no weak table).
Atom findStored(Atom a);
// The atom of a stored word; kEmptyAtom when its referent has died.
Atom fromStored(Atom stored);
// The stored word is a weak reference whose referent has died.
bool isDead(Atom stored);

} // namespace qorex::WeakAtoms
