#pragma once
// AtomHashtable's probe and its commonest store inline, for the callers on
// a hot path (the interpreter's reads and stores of a plain object's own
// table). valueWord's word may lie in the owner (shared keys): it is read
// there, and stored into only through store().

#include "gc/collector/GC.h"
#include "gc/collector/GCPageHeader.h"
#include "vm/core/atomtable/AtomHashtable.h"
#include "vm/core/atomtable/AtomHashtableBlock.h"

namespace qorex {

inline AtomHashtableBlock* AtomHashtable::block() const
{
    return reinterpret_cast<AtomHashtableBlock*>(m_blockWord & ~(kDontEnumBit | kHasDeleted | kHasEnumCache));
}

inline Atom* AtomHashtable::entries() const { return block()->entries; }

inline uint32_t AtomHashtable::findSlot(Atom key) const
{
    const Atom mask = (m_blockWord & kDontEnumBit) ? ~Atom(1) : ~Atom(0);
    const Atom* e = entries();
    const uint32_t last = capacityWords() - 1;
    uint32_t i = uint32_t(key >> 2) & last & ~1u;
    for (uint32_t step = 16;; step += 2) {
        const Atom stored = e[i] & mask;
        if (stored == (key & mask) || stored == 0)
            return i;
        i = (i + step) & last & ~1u;
    }
}

inline bool AtomHashtable::lookup(Atom key, Atom* value) const
{
    if (!block())
        return false;
    const Atom* e = entries();
    const uint32_t i = findSlot(key);
    if (!e[i])
        return false;
    *value = sharesKeys() ? sharedValue(e[i + 1]) : e[i + 1];
    return true;
}

[[gnu::always_inline]] inline Atom* AtomHashtable::valueWord(Atom key, uint32_t& hint) const
{
    AtomHashtableBlock* const b = block();
    if (!b)
        return nullptr;
    const Atom mask = ~Atom(m_blockWord & kDontEnumBit);
    uint32_t i = hint;
    if (i >= b->words || (b->entries[i] & mask) != key) {
        i = findSlot(key);
        if (!b->entries[i])
            return nullptr;
        hint = i;
    }
    return sharesKeys() ? &sharedValues()[integerAtomValue(b->entries[i + 1])] : &b->entries[i + 1];
}

[[gnu::always_inline]] inline bool AtomHashtable::store(Atom key, Atom value, uint32_t& hint)
{
    // A word without a count: tag 0 or 4 to 7 (the counted tags 1 to 3 hold
    // objects, strings and namespaces).
    constexpr auto uncounted = [](Atom a) { return (a & AtomTag::kMask) - 1 > 2; };
    AtomHashtableBlock* const b = block();
    if (!b)
        return false;
    Atom* const word = valueWord(key, hint);
    // A table sharing its keys stores through put: its owner is the container.
    if (word && uncounted(*word) && uncounted(value) && !sharesKeys()) [[likely]] {
        // The atom barrier's part for such a store: a double box is marked
        // through its container.
        if (isDoubleAtom(value) && (value & ~AtomTag::kMask))
            KKgc::pageHeaderOf(b)->gc->markingBarrier(b);
        *word = value;
        return true;
    }
    add(key, value);
    return true;
}

} // namespace qorex
