#pragma once
// The core's intern table: open addressing over a power-of-two block of
// slots (0 empty, 1 tombstone, else a String*), probed s, s+7, s+15, ...
// from a first slot s. It holds a counted reference to each string, which carries the interned
// flag. Strings are held weakly: purgeUnmarked() (before every sweep) turns
// each unmarked string's slot into a tombstone.
//
// The first slot comes from the string hash mixed multiplicatively: the hash
// itself keeps its low bits mostly from the last few units, so short names
// sharing a suffix would pile up on a few chains.
//
// Growth is checked before every lookup: when (count + deleted) * 5 + 5
// exceeds capacity * 4 the table is rebuilt, at double capacity when more
// than half of it is live, else at the same capacity (dropping tombstones).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qorex {

class String;

class StringTable {
public:
    static constexpr int32_t kInitialCapacity = 1024;
    static constexpr uintptr_t kEmpty = 0;
    static constexpr uintptr_t kTombstone = 1;

    StringTable();
    ~StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // A lookup returns a slot index: the equal string's, or where to enter one.
    template<class Equal>
    int32_t find(int32_t hash, Equal equal);
    String* at(int32_t index) const;
    // Enters 's' at 'index' (from find, with no allocation in between).
    void enter(int32_t index, String* s);

    // Before a sweep: releases every string not marked.
    void purgeUnmarked();
    // Releases every string (the core's end).
    void clear();

    int32_t capacity() const { return m_capacity; }
    int32_t count() const { return m_count; }
    int32_t deleted() const { return m_deleted; }

    static uint32_t firstSlot(int32_t hash, uint32_t mask)
    {
        uint32_t mixed = uint32_t(hash) * 0x9E3779B1u;
        return (mixed ^ (mixed >> 16)) & mask;
    }

private:
    void growIfNeeded();
    void rebuild(int32_t newCapacity);

    std::unique_ptr<uintptr_t[]> m_slots;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_deleted = 0;
};

template<class Equal>
int32_t StringTable::find(int32_t hash, Equal equal)
{
    growIfNeeded();
    uint32_t mask = uint32_t(m_capacity - 1);
    uint32_t index = firstSlot(hash, mask);
    int32_t firstTombstone = -1;
    for (uint32_t step = 7;; ++step) {
        uintptr_t slot = m_slots[index];
        if (slot == kEmpty)
            return firstTombstone >= 0 ? firstTombstone : int32_t(index);
        if (slot == kTombstone) {
            if (firstTombstone < 0)
                firstTombstone = int32_t(index);
        } else if (equal(reinterpret_cast<const String*>(slot))) {
            return int32_t(index);
        }
        index = (index + step) & mask;
    }
}

} // namespace qorex
