/*
 * Keeps keys and values in two parallel arrays where index i of one belongs to index i of the
 * other, so each insert, shift and growth step treats both alike. A put first tries to append, and
 * only a key not above the last one pays for the binary search, whose result says either which
 * value to replace or where to open a gap. Room is made before anything is written.
 */
#include "base/sortedintmap/SortedIntMap.h"

#include "base/vmpi/VMPIAlloc.h"

#include <cstring>

namespace base {

namespace {

// Both arrays' byte sizes must fit 32 bits.
void checkCapacity(int64_t capacity)
{
    // The product is taken in 64 bits so it cannot wrap. With 8-byte pointers the second test is
    // the tighter one: 0x1fffffff entries pass, 0x20000000 do not.
    if (capacity > SortedIntMap::kMaxCapacity || capacity * int64_t(sizeof(uintptr_t)) > int64_t(UINT32_MAX))
        VMPI_signalObjectTooLarge();
}

} // namespace

SortedIntMap::SortedIntMap(int32_t capacity)
{
    if (capacity <= 0)
        return;
    checkCapacity(capacity);
    m_keys = static_cast<int32_t*>(VMPI_alloc(size_t(capacity) * sizeof(int32_t)));
    m_values = static_cast<uintptr_t*>(VMPI_alloc(size_t(capacity) * sizeof(uintptr_t)));
    m_capacity = capacity;
}

SortedIntMap::~SortedIntMap()
{
    VMPI_free(m_keys);
    VMPI_free(m_values);
    m_capacity = 0;
    m_length = 0;
}

int32_t SortedIntMap::find(int32_t key) const
{
    int32_t lo = 0;
    int32_t hi = m_length - 1;
    while (lo <= hi) {
        int32_t mid = int32_t((uint32_t(lo) + uint32_t(hi)) / 2);
        if (m_keys[mid] < key)
            lo = mid + 1;
        else if (m_keys[mid] > key)
            hi = mid - 1;
        else
            return mid;
    }
    // Here lo is the number of keys below the wanted one. With keys 10, 20, 30 a search for 25
    // ends at lo = 2 and returns -3, from which floorIndex gives 1 and ceilingIndex gives 2.
    return ~lo;
}

void SortedIntMap::grow()
{
    int64_t capacity = m_capacity ? int64_t(m_capacity) * 2 : 4;
    checkCapacity(capacity);
    auto* keys = static_cast<int32_t*>(VMPI_alloc(size_t(capacity) * sizeof(int32_t)));
    auto* values = static_cast<uintptr_t*>(VMPI_alloc(size_t(capacity) * sizeof(uintptr_t)));
    // A map built with capacity 0 still has null arrays here, which memcpy must not be given.
    if (m_length) {
        memcpy(keys, m_keys, size_t(m_length) * sizeof(int32_t));
        memcpy(values, m_values, size_t(m_length) * sizeof(uintptr_t));
    }
    VMPI_free(m_keys);
    VMPI_free(m_values);
    m_keys = keys;
    m_values = values;
    m_capacity = int32_t(capacity);
}

uintptr_t SortedIntMap::put(int32_t key, uintptr_t value)
{
    // 1. Append a key above the last one.
    if (m_length == 0 || key > m_keys[m_length - 1]) {
        if (m_length == m_capacity)
            grow();
        m_keys[m_length] = key;
        m_values[m_length] = value;
        ++m_length;
        return 0;
    }
    // 2. Replace the value of a present key.
    int32_t index = find(key);
    if (index >= 0) {
        uintptr_t old = m_values[index];
        m_values[index] = value;
        return old;
    }
    // 3. Insert at the position the search gave.
    int32_t at = ~index;
    if (m_length == m_capacity)
        grow();
    // The position is an index, so it stays valid after grow replaces the arrays. Inserting 25
    // into 10, 20, 30 moves one entry.
    size_t moved = size_t(m_length - at);
    memmove(m_keys + at + 1, m_keys + at, moved * sizeof(int32_t));
    memmove(m_values + at + 1, m_values + at, moved * sizeof(uintptr_t));
    m_keys[at] = key;
    m_values[at] = value;
    ++m_length;
    return 0;
}

uintptr_t SortedIntMap::valueAt(int32_t index) const
{
    return index >= 0 && index < m_length ? m_values[index] : 0;
}

int32_t SortedIntMap::keyAt(int32_t index) const
{
    // -1 can also be a stored key, so compare the index with length() to tell the two apart.
    return index >= 0 && index < m_length ? m_keys[index] : -1;
}

} // namespace base
