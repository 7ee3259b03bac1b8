#pragma once
// The test the call paths make before coercing: whether coerceAtom would
// answer the value itself, decided without a call (false: coerce).

#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/objects/Coercion.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/traits/Traits.h"

namespace qorex {

// 'type' null is any type.
inline bool coercionKeepsValue(Atom value, const Traits* type)
{
    if (!type || coercionKeeps(value, type->builtinType()))
        return true;
    return isObjectAtom(value) && atomPointer<OxmObject>(value)->vtable()->traits() == type;
}

} // namespace qorex
