#pragma once
// An object's index of its member slots by name: a power-of-two array of
// entries, each -1 (empty), -2 (deleted) or a slot number, probed from the
// name's case-insensitive identity (NameProbe). Names compare by pointer
// when case-sensitive, else by pointer or case-insensitive identity.
//
// Before an add the table grows when used * 5 + 5 >= capacity * 4 (used
// counts deleted entries too): to twice the capacity with fewer than 5
// deleted entries, else rebuilt at the same capacity; deleted entries are
// reused only by such a rebuild.

#include "legacy/objects/ScriptVariable.h"

#include <cstdint>
#include <vector>

namespace legacy {

class MemberIndexTable {
public:
    static constexpr int32_t kEmpty = -1;
    static constexpr int32_t kDeleted = -2;
    static constexpr uint32_t kInitialCapacity = 16;

    // 'capacity' rounded up to a power of two, at least 2.
    explicit MemberIndexTable(uint32_t capacity = kInitialCapacity);

    // The slot number holding 'name', or -1.
    int32_t find(const ScriptVariable* slots, const ScriptString* name, bool caseSensitive) const;
    // Adds (or re-points) the entry of slot 'slotNumber''s name.
    void add(const ScriptVariable* slots, int32_t slotNumber, bool caseSensitive);
    // False when the name had no entry.
    bool remove(const ScriptVariable* slots, const ScriptString* name, bool caseSensitive);
    // Every entry empty, counts 0.
    void clear();

    uint32_t capacity() const { return uint32_t(m_entries.size()); }
    uint32_t used() const { return m_used; }
    uint32_t deleted() const { return m_deleted; }

private:
    // The entry position for 'name': its match, else the empty entry that
    // ended the probe.
    uint32_t probe(const ScriptVariable* slots, const ScriptString* name, bool caseSensitive) const;

    std::vector<int32_t> m_entries;
    uint32_t m_used = 0;
    uint32_t m_deleted = 0;
};

} // namespace legacy
