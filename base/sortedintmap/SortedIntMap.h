#pragma once
// A small map from 32-bit signed keys to pointer-sized values, kept as two
// parallel arrays sorted by key (no duplicates). Records mostly arrive in
// increasing key order, so appending is the fast path; other keys are
// inserted by binary search. The arrays come from the system heap and grow
// by doubling (from 4 when empty). A capacity whose byte size overflows 32
// bits stops the process through the too-large-object failure. One thread
// at a time.

#include <cstdint>

namespace base {

class SortedIntMap {
public:
    static constexpr int32_t kDefaultCapacity = 1024;
    static constexpr int32_t kMaxCapacity = 0x3fffffff;

    SortedIntMap() : SortedIntMap(kDefaultCapacity) { }
    // 'capacity' 0 allocates nothing until the first put.
    explicit SortedIntMap(int32_t capacity);
    ~SortedIntMap();
    SortedIntMap(const SortedIntMap&) = delete;
    SortedIntMap& operator=(const SortedIntMap&) = delete;

    // The index of 'key', or the bitwise complement of the index it would
    // be inserted at (-1 for an empty map).
    int32_t find(int32_t key) const;
    bool contains(int32_t key) const { return find(key) >= 0; }
    // The index of the greatest key not above 'key', or -1.
    int32_t floorIndex(int32_t key) const
    {
        const int32_t r = find(key);
        return r >= 0 ? r : -2 - r;
    }
    // The index of the least key not below 'key'; count() when every key is
    // below it.
    int32_t ceilingIndex(int32_t key) const
    {
        const int32_t r = find(key);
        return r >= 0 ? r : ~r;
    }
    // Sets the key's value; returns the value it replaced, or 0 for a new key.
    uintptr_t put(int32_t key, uintptr_t value);
    // Empties the map; the capacity stays.
    void clear() { m_length = 0; }

    // 0 when 'index' is negative or not below the length.
    uintptr_t valueAt(int32_t index) const;
    // -1 when 'index' is out of range.
    int32_t keyAt(int32_t index) const;

    int32_t length() const { return m_length; }
    int32_t count() const { return m_length; }
    int32_t capacity() const { return m_capacity; }

private:
    void grow();

    int32_t* m_keys = nullptr;
    uintptr_t* m_values = nullptr;
    int32_t m_capacity = 0;
    int32_t m_length = 0;
};

} // namespace base
