/*
 * Coerces a script value to the vector's element type through the shared coercion.
 */
#include "vm/builtins/vector/VectorElementStores.h"

#include "vm/core/objects/Coercion.h"

namespace qorex {

Atom ObjectVectorStore::fromAtom(OxmCore* core, Traits* elementType, Atom a)
{
    return coerceAtomToFit(core, a, elementType);
}

} // namespace qorex
