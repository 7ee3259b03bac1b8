#pragma once
// A fresh Array made from a native list, one element per item.

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

// A fresh Array of 'top' holding what 'make' answers for each item of
// 'items', in order; an item it answers kEmptyAtom for is left out. Each
// value goes into the array as it is made: a value held only in memory the
// collector does not scan would not survive the making of the next one.
template <class Items, class Make>
OxmObject* newArrayOf(Toplevel& top, const Items& items, Make&& make)
{
    auto* array = static_cast<ArrayObject*>(top.newArray(nullptr, 0));
    for (const auto& item : items) {
        const Atom value = make(item);
        if (value != kEmptyAtom)
            array->push(&value, 1);
    }
    return array;
}

} // namespace qorex
