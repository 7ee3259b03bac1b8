#pragma once
// A map from int32 keys to collected values, kept sorted by key in a data
// list of keys beside a traced list of values. Embedded in a collected
// owner, whose trace calls gcTrace.

#include "gc/containers/DataList.h"
#include "gc/containers/GCList.h"

namespace KKgc {

template<class T>
class HeapSortedMap {
public:
    explicit HeapSortedMap(GC* gc, uint32_t capacity = 0) : m_keys(gc, capacity), m_values(gc, capacity) { }

    uint32_t length() const { return m_keys.length(); }
    bool contains(int32_t key) const { return find(key) >= 0; }
    T* get(int32_t key) const
    {
        int32_t i = find(key);
        return i >= 0 ? m_values.get(uint32_t(i)) : nullptr;
    }
    void put(int32_t key, T* value)
    {
        int32_t i = find(key);
        if (i >= 0) {
            m_values.set(uint32_t(i), value);
            return;
        }
        uint32_t at = uint32_t(-i - 1);
        m_keys.insert(at, key);
        m_values.insert(at, value);
    }
    T* remove(int32_t key)
    {
        int32_t i = find(key);
        if (i < 0)
            return nullptr;
        m_keys.removeAt(uint32_t(i));
        return m_values.removeAt(uint32_t(i));
    }
    int32_t keyAt(uint32_t index) const { return m_keys.get(index); }
    T* valueAt(uint32_t index) const { return m_values.get(index); }

    void gcTrace(GC* gc) const { m_values.gcTrace(gc); }

private:
    // The key's index, or -(insertion point) - 1.
    int32_t find(int32_t key) const
    {
        int32_t low = 0, high = int32_t(m_keys.length()) - 1;
        while (low <= high) {
            int32_t mid = low + (high - low) / 2;
            int32_t k = m_keys.get(uint32_t(mid));
            if (k < key)
                low = mid + 1;
            else if (k > key)
                high = mid - 1;
            else
                return mid;
        }
        return -low - 1;
    }

    DataList<int32_t> m_keys;
    GCList<T> m_values;
};

} // namespace KKgc
