#pragma once
// Open addressing from addresses to 64-bit values in plain memory, for the
// sampler. Key 0 is an empty entry, key 1 a deleted one. Probes start at
// the key rotated right by 3 and step by 1, 2, 3, ...; a put that would
// fill three quarters of the entries rehashes first.

#include <cstdint>

namespace qorex {

class AddressTable {
public:
    static constexpr uintptr_t kEmpty = 0;
    static constexpr uintptr_t kDeleted = 1;

    struct Entry {
        uint64_t value;
        uintptr_t key;
    };

    explicit AddressTable(uint32_t capacity = 16);
    ~AddressTable();
    AddressTable(const AddressTable&) = delete;
    AddressTable& operator=(const AddressTable&) = delete;

    void put(uintptr_t key, uint64_t value);
    // The value of 'key', or null.
    const uint64_t* find(uintptr_t key) const;
    bool remove(uintptr_t key);
    // Empties the table, keeping its capacity.
    void clear();
    // Doubles below 2 x live, halves above 16 when 5 x live is below the
    // capacity; 'maySkip' skips it while the heap is aborting. A failed
    // allocation leaves the table as it was.
    void rehash(bool maySkip = false);

    uint32_t capacity() const { return m_capacity; }
    uint32_t count() const { return m_count; }
    uint32_t deleted() const { return m_deleted; }

private:
    uint32_t startIndex(uintptr_t key) const;

    Entry* m_entries;
    uint32_t m_capacity;
    uint32_t m_count = 0;
    uint32_t m_deleted = 0;
};

} // namespace qorex
