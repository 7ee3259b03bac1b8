/*
 * Maps names to slot numbers without storing the names: a probe reads them back from the caller's
 * slot array. Callers must therefore pass the array the numbers refer to, with the names of all
 * indexed slots still in place, even for add, whose rebuild reads them again.
 */
#include "legacy/objects/MemberIndexTable.h"

#include "legacy/objects/NameProbe.h"

namespace legacy {

MemberIndexTable::MemberIndexTable(uint32_t capacity)
    : m_entries(tableCapacityFor(capacity), kEmpty)
{
}

uint32_t MemberIndexTable::probe(const ScriptVariable* slots, const ScriptString* name, bool caseSensitive) const
{
    NameProbe at(name, capacity());
    for (;;) {
        const int32_t entry = m_entries[at.index()];
        if (entry == kEmpty)
            return at.index();
        // The deleted test comes first because -2 is no index into slots.
        if (entry != kDeleted && sameName(slots[entry].name, name, caseSensitive))
            return at.index();
        at.next();
    }
}

int32_t MemberIndexTable::find(const ScriptVariable* slots, const ScriptString* name, bool caseSensitive) const
{
    const int32_t entry = m_entries[probe(slots, name, caseSensitive)];
    return entry >= 0 ? entry : -1;
}

void MemberIndexTable::add(const ScriptVariable* slots, int32_t slotNumber, bool caseSensitive)
{
    // At capacity 16 this holds from 12 used (65 >= 64); 4 deleted entries then give 32, while 5
    // keep 16.
    if (tableNeedsGrowth(m_used, capacity())) {
        std::vector<int32_t> old(grownTableCapacity(capacity(), m_deleted), kEmpty);
        old.swap(m_entries);
        m_used = m_deleted = 0;
        for (int32_t entry : old)
            if (entry >= 0)
                add(slots, entry, true);
    }
    const uint32_t at = probe(slots, slots[slotNumber].name, caseSensitive);
    // Re-pointing a matched entry takes no new position, so it is not counted.
    if (m_entries[at] == kEmpty)
        ++m_used;
    m_entries[at] = slotNumber;
}

bool MemberIndexTable::remove(const ScriptVariable* slots, const ScriptString* name, bool caseSensitive)
{
    const uint32_t at = probe(slots, name, caseSensitive);
    if (m_entries[at] == kEmpty)
        return false;
    m_entries[at] = kDeleted;
    ++m_deleted;
    return true;
}

void MemberIndexTable::clear()
{
    std::fill(m_entries.begin(), m_entries.end(), kEmpty);
    m_used = m_deleted = 0;
}

} // namespace legacy
