#pragma once
// An open-addressing table of (value, key) pairs of pointer-sized words,
// keyed by address. Key 0 marks an empty slot, key 1 a deleted one; keys
// are otherwise never 0 or 1. The capacity is a power of two (or 0 for the
// shared empty array, which is never written). Entries live in VMPI_alloc
// memory: values in it are not traced.

#include <cstddef>
#include <cstdint>

namespace KKgc {

class GCHashtable {
public:
    static constexpr uint32_t kWeakRefTableCapacity = 16;
    static constexpr uintptr_t kEmptyKey = 0;
    static constexpr uintptr_t kDeletedKey = 1;

    struct Entry {
        uintptr_t value;
        uintptr_t key;
    };

    explicit GCHashtable(uint32_t capacity = 0);
    ~GCHashtable();
    GCHashtable(const GCHashtable&) = delete;
    GCHashtable& operator=(const GCHashtable&) = delete;

    // Inserts or replaces. False when the table is full and could not grow
    // (only while the heap aborts): the pair is not inserted.
    bool put(uintptr_t key, uintptr_t value);
    // Removes 'key' and returns its value (0 when absent); with 'shrink' a
    // sparse table is rehashed smaller.
    uintptr_t remove(uintptr_t key, bool shrink = false);
    // The value of 'key', or 0.
    uintptr_t get(uintptr_t key) const;
    // The slot holding 'key', or the first empty slot on its probe path;
    // null for the shared empty array.
    Entry* find(uintptr_t key) const;
    // Rehashes to the size the live entries need. False when it could not
    // (the heap aborts and 'canFail', or no memory with 'canFail').
    bool grow(bool canFail);
    void clear();

    uint32_t capacity() const { return m_capacity; }
    uint32_t count() const { return m_count; }
    uint32_t deleted() const { return m_deleted; }
    uint32_t liveCount() const { return m_count - m_deleted; }
    Entry* entries() const { return m_entries; }

private:
    static uint32_t hash(uintptr_t key, uint32_t capacity)
    {
        return uint32_t(((key >> 3) | (key << (sizeof(uintptr_t) * 8 - 3))) & (capacity - 1));
    }
    bool isSharedEmpty() const;

    Entry* m_entries;
    uint32_t m_capacity;
    uint32_t m_count = 0;     // slots in use, deleted ones included
    uint32_t m_deleted = 0;
};

} // namespace KKgc
