#pragma once
// The words of an instance's slot area that its type's counted-slot map
// marks: each holds a counted pointer (low bits 0) or an atom (a tag in the
// low bits), the two never alike.

#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsLayout.h"

#include <cstdint>

namespace qorex {

template<class Visit> void forEachCountedSlotWord(const void* instance, const Traits* t, Visit&& visit)
{
    uintptr_t map = t->countedSlotMap();
    if ((map & 1) && !(map & 2))
        return;
    uint32_t native = t->nativeSize();
    uint32_t end = t->dynamicTableOffset() ? t->dynamicTableOffset() : t->totalSize();
    auto* words = reinterpret_cast<uintptr_t*>(reinterpret_cast<uintptr_t>(instance) + native);
    uint32_t count = end > native ? (end - native) / traits_layout::kWordBytes : 0;
    for (uint32_t w = 0; w < count; ++w) {
        if (t->isCountedSlotWord(w))
            visit(words[w]);
    }
}

} // namespace qorex
