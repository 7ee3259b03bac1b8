// What an instance of a type holds that outlives it unless released: its
// counted slot references and its dynamic-property table.

#include "vm/core/traits/Traits.h"

#include "gc/barriers/AtomBarriers.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/traits/CountedSlots.h"

namespace qorex {

namespace {

bool isCountedAtomTag(uintptr_t word)
{
    uintptr_t tag = word & 7;
    return tag >= 1 && tag <= 3;
}

} // namespace

AtomHashtable* Traits::inlineDynamicTable(const void* instance) const
{
    if (!m_dynamicTableOffset || m_dictionary)
        return nullptr;
    auto* table = reinterpret_cast<AtomHashtable*>(reinterpret_cast<uintptr_t>(instance) + m_dynamicTableOffset);
    return table->capacityWords() ? table : nullptr;
}

void Traits::destroyInstance(void* instance) const
{
    if (!m_resolved)
        return;   // never laid out: no slots, no table
    // A dictionary's table object is collected on its own.
    AtomHashtable* table = inlineDynamicTable(instance);
    forEachCountedSlotWord(instance, this, [](uintptr_t& word) {
        if ((word & 7) == 0)
            releaseCountedSlot(&word);
        else if (isCountedAtomTag(word) && isDyingInSweep(word))
            word = 0;   // its referent dies in this sweep too
        else
            KKgc::clearAtomSlot(&word);
    });
    if (table)
        table->destroy();
}

} // namespace qorex
