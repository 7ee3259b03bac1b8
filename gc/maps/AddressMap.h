#pragma once
// An open-addressing table of (value, key) pairs keyed by address. Key 0
// marks an empty slot, key 1 a deleted one; keys are otherwise never 0 or 1.
// Probes start at the key rotated right by 3 and step by 1, 2, 3, ..., which
// visits every slot of a power-of-two table. A put that would fill three
// quarters of the slots rehashes first, and one slot always stays empty so
// that a miss ends. A table of capacity 0 uses a shared empty array that is
// never written. Entries live in VMPI_alloc memory: values in it are not
// traced.

#include "base/vmpi/VMPIAlloc.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace KKgc {

// True while the heap aborts: tables then neither grow nor shrink.
bool addressMapHeapAborting();

template <typename Value>
class AddressMap {
public:
    // The capacity a table of capacity 0 grows to, and the floor of shrinking.
    static constexpr uint32_t kDefaultCapacity = 16;
    static constexpr uintptr_t kEmptyKey = 0;
    static constexpr uintptr_t kDeletedKey = 1;

    struct Entry {
        Value value;
        uintptr_t key;
    };

    // 'capacity' is rounded up to a power of two.
    explicit AddressMap(uint32_t capacity = 0)
    {
        if (capacity) {
            m_capacity = std::bit_ceil(capacity);
            m_entries = allocEntries(m_capacity, false);
        }
    }
    ~AddressMap()
    {
        if (m_entries != s_sharedEmpty)
            VMPI_free(m_entries);
    }
    AddressMap(const AddressMap&) = delete;
    AddressMap& operator=(const AddressMap&) = delete;

    // Inserts or replaces. False when the table is full and could not grow
    // (only while the heap aborts): the pair is not inserted.
    bool put(uintptr_t key, Value value)
    {
        if (m_capacity) {
            uint32_t mask = m_capacity - 1;
            uint32_t slot = startSlot(key);
            Entry* firstDeleted = nullptr;
            for (uint32_t step = 1; step <= m_capacity; ++step) {
                Entry* entry = &m_entries[slot];
                if (entry->key == key) {
                    entry->value = value;
                    return true;
                }
                if (entry->key == kEmptyKey)
                    break;
                if (entry->key == kDeletedKey && !firstDeleted)
                    firstDeleted = entry;
                slot = (slot + step) & mask;
            }
            if (firstDeleted) {
                *firstDeleted = { value, key };
                --m_deleted;
                return true;
            }
        }
        if (4 * uint64_t(m_count) >= 3 * uint64_t(m_capacity))
            grow(true);
        if (uint64_t(m_count) + 1 >= m_capacity)
            return false;
        *find(key) = { value, key };
        ++m_count;
        return true;
    }
    // Removes 'key' and returns its value (Value() when absent); with
    // 'shrink' a sparse table is rehashed smaller.
    Value remove(uintptr_t key, bool shrink = false)
    {
        Entry* entry = find(key);
        if (!entry || entry->key != key)
            return Value();
        Value value = entry->value;
        *entry = { Value(), kDeletedKey };
        ++m_deleted;
        if (shrink && uint64_t(liveCount()) * 5 < m_capacity)
            grow(true);
        return value;
    }
    // The value of 'key', or Value().
    Value get(uintptr_t key) const
    {
        const Value* value = lookup(key);
        return value ? *value : Value();
    }
    // The value of 'key', or null.
    const Value* lookup(uintptr_t key) const
    {
        Entry* entry = find(key);
        return entry && entry->key == key ? &entry->value : nullptr;
    }
    // The slot holding 'key', or the first empty slot on its probe path;
    // null for the shared empty array.
    Entry* find(uintptr_t key) const
    {
        if (m_capacity == 0)
            return nullptr;
        uint32_t mask = m_capacity - 1;
        uint32_t slot = startSlot(key);
        for (uint32_t step = 1; step <= m_capacity; ++step) {
            Entry* entry = &m_entries[slot];
            if (entry->key == key || entry->key == kEmptyKey)
                return entry;
            slot = (slot + step) & mask;
        }
        return nullptr;
    }
    // Rehashes to the size the live entries need: doubled below 2 x live,
    // halved above the default capacity when 5 x live is below the
    // capacity, else the same size without the deleted slots. False when it
    // could not: the heap aborts and 'canFail', or no memory with 'canFail';
    // the table is then as it was.
    bool grow(bool canFail)
    {
        if (canFail && addressMapHeapAborting())
            return false;
        uint32_t live = liveCount();
        uint32_t capacity = m_capacity;
        if (capacity == 0)
            capacity = kDefaultCapacity;
        else if (uint64_t(capacity) < 2 * uint64_t(live))
            capacity *= 2;
        else if (capacity > kDefaultCapacity && uint64_t(live) * 5 < capacity)
            capacity /= 2;
        Entry* entries = allocEntries(capacity, canFail);
        if (!entries)
            return false;
        Entry* old = m_entries;
        uint32_t oldCapacity = m_capacity;
        m_entries = entries;
        m_capacity = capacity;
        m_count = 0;
        m_deleted = 0;
        for (uint32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].key > kDeletedKey) {
                *find(old[i].key) = old[i];
                ++m_count;
            }
        }
        if (old != s_sharedEmpty)
            VMPI_free(old);
        return true;
    }
    // Empties the table, keeping its capacity.
    void clear()
    {
        if (m_capacity)
            std::memset(static_cast<void*>(m_entries), 0, sizeof(Entry) * m_capacity);
        m_count = m_deleted = 0;
    }

    uint32_t capacity() const { return m_capacity; }
    uint32_t count() const { return m_count; }
    uint32_t deleted() const { return m_deleted; }
    uint32_t liveCount() const { return m_count - m_deleted; }
    Entry* entries() const { return m_entries; }

private:
    static Entry* allocEntries(uint32_t capacity, bool canFail)
    {
        uint32_t flags = uint32_t(base::kAllocZero) | (canFail ? uint32_t(base::kAllocCanFail) : 0u);
        return static_cast<Entry*>(VMPI_alloc(sizeof(Entry) * capacity, flags));
    }
    uint32_t startSlot(uintptr_t key) const { return uint32_t(std::rotr(key, 3)) & (m_capacity - 1); }

    static inline Entry s_sharedEmpty[1] = {};

    Entry* m_entries = s_sharedEmpty;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;     // slots in use, deleted ones included
    uint32_t m_deleted = 0;
};

// The collector's weak-reference table and the debugger's pool table.
using GCHashtable = AddressMap<uintptr_t>;

} // namespace KKgc
