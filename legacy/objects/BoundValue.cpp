/*
 * Pairs a name with an unboxed value: value() is taken before storing, so a box passed in does not
 * end up nested.
 */
#include "legacy/objects/BoundValue.h"

namespace legacy {

BoundValue::BoundValue(ScriptHeap& heap, const ScriptAtom& bindingName, const ScriptAtom& boundValue)
    : HeapCell(heap)
{
    binding.set(this, bindingName);
    value.set(this, boundValue.value());
}

BoundValue::~BoundValue()
{
    if (releasesReferences())
        value.release();
}

bool BoundValue::gcTrace(KKgc::GC* gc, size_t)
{
    RCScriptAtom::trace(gc, value);
    return false;
}

} // namespace legacy
