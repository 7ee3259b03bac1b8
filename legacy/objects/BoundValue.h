#pragma once
// The bound-value box (tag 7): a value and the name of the variable path it
// is bound under ('binding' a name, 'value' never a box). A counted
// collected object; made by ScriptHeap::newBox.

#include "legacy/objects/HeapCell.h"
#include "legacy/objects/RCScriptAtom.h"

namespace legacy {

class alignas(8) BoundValue final : public HeapCell {
public:
    BoundValue(ScriptHeap& heap, const ScriptAtom& binding, const ScriptAtom& value);
    ~BoundValue() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    RCScriptAtom binding;
    RCScriptAtom value;
};

} // namespace legacy
