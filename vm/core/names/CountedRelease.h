#pragma once
// Releasing the counted references of a dying collected object. In a
// finalizing sweep a referent that is not marked may already be finalized:
// its reference is only forgotten, never decremented.

#include "gc/barriers/AtomBarriers.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "gc/collector/DyingInSweep.h"
#include "gc/collector/RCObject.h"

#include <cstdint>

namespace qorex {

inline bool isDyingInSweep(uintptr_t word)
{
    if (word < 8)
        return false;
    return KKgc::isDyingInSweep(reinterpret_cast<const void*>(word & ~uintptr_t(7)));
}

// Clears a counted pointer slot (its low three bits may carry flags).
inline void releaseCountedSlot(void* slot)
{
    uintptr_t& word = *static_cast<uintptr_t*>(slot);
    if (isDyingInSweep(word))
        word = 0;
    else
        KKgc::GC::writeBarrierRCClear(slot);
}

// Clears an atom slot; only object, string and namespace atoms are counted.
inline void releaseAtomSlot(uintptr_t* slot)
{
    uintptr_t tag = *slot & KKgc::AtomTags::kMask;
    bool counted = (*slot & ~KKgc::AtomTags::kMask) != 0 && tag >= KKgc::AtomTags::kObject && tag <= KKgc::AtomTags::kNamespace;
    if (counted && isDyingInSweep(*slot))
        *slot = 0;
    else
        KKgc::clearAtomSlot(slot);
}

} // namespace qorex
