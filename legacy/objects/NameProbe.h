#pragma once
// The probe sequence the legacy engine's two hash tables share: start at
// the name's case-insensitive identity (its address shifted right by 3)
// masked by capacity - 1, then step by 7, 8, 9, ... (masked).

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>

namespace legacy {

class NameProbe {
public:
    NameProbe(const ScriptString* name, uint32_t capacity)
        : m_mask(capacity - 1)
        , m_index(uint32_t(reinterpret_cast<uintptr_t>(name->caseless ? name->caseless : name) >> 3) & m_mask)
    {
    }
    uint32_t index() const { return m_index; }
    void next()
    {
        m_index = (m_index + m_step) & m_mask;
        ++m_step;
    }

private:
    uint32_t m_mask;
    uint32_t m_index;
    uint32_t m_step = 7;
};

// A table capacity: 'requested' rounded up to a power of two, at least 2.
inline uint32_t tableCapacityFor(uint32_t requested)
{
    uint32_t capacity = 2;
    while (capacity < requested && capacity < (1u << 31))
        capacity <<= 1;
    return capacity;
}

// The growth test before an add: used * 5 + 5 >= capacity * 4.
constexpr bool tableNeedsGrowth(uint32_t used, uint32_t capacity)
{
    return uint64_t(used) * 5 + 5 >= uint64_t(capacity) * 4;
}
// The capacity after growth: doubled unless 5 or more entries are deleted.
constexpr uint32_t grownTableCapacity(uint32_t capacity, uint32_t deleted)
{
    return deleted < 5 ? capacity * 2 : capacity;
}

} // namespace legacy
