#pragma once
// The core's string intern table: InternSlots keyed by the string hash, each
// entry carrying the interned flag.
//
// The first slot comes from the string hash mixed multiplicatively: the hash
// itself keeps its low bits mostly from the last few units, so short names
// sharing a suffix would pile up on a few chains.

#include "vm/core/intern/InternSlots.h"

#include <cstdint>

namespace qorex {

class String;

class StringTable {
public:
    static constexpr int32_t kInitialCapacity = InternSlots::kInitialCapacity;

    StringTable();

    // A lookup returns a slot index: the equal string's, or where to enter
    // one. It grows the table first when the load calls for it.
    template<class Equal>
    int32_t find(int32_t hash, Equal equal)
    {
        m_slots.growIfNeeded();
        return m_slots.find<String>(spread(hash), equal);
    }
    String* at(int32_t index) const;
    // Enters 's' at 'index' (from find, with no allocation in between).
    void enter(int32_t index, String* s);

    // Before a sweep: releases every string not marked.
    void purgeUnmarked() { m_slots.purgeUnmarked(); }
    // Releases every string (the core's end).
    void clear() { m_slots.clear(); }

    int32_t capacity() const { return m_slots.capacity(); }
    int32_t count() const { return m_slots.count(); }
    int32_t deleted() const { return m_slots.deleted(); }

    static uint32_t spread(int32_t hash)
    {
        uint32_t mixed = uint32_t(hash) * 0x9E3779B1u;
        return mixed ^ (mixed >> 16);
    }

private:
    InternSlots m_slots;
};

} // namespace qorex
