#pragma once
// The heap's lists of collectors and listeners: a plain pointer array in
// system memory that grows by four entries and tolerates removal while it is
// being iterated (the slot is cleared and compacted when no iteration runs).

#include <cstdint>
#include <cstring>

namespace KKgc {

// Grows the array of a PointerList; aborts (too large, or out of memory).
void** growPointerArray(void** items, uint32_t oldCapacity, uint32_t newCapacity);
void freePointerArray(void** items);

template<typename T>
class PointerList {
public:
    PointerList() = default;
    PointerList(const PointerList&) = delete;
    PointerList& operator=(const PointerList&) = delete;
    ~PointerList() { clear(); }

    void add(T* item)
    {
        if (m_needsCompaction) {
            for (uint32_t i = 0; i < m_count; ++i) {
                if (!m_items[i]) {
                    m_items[i] = item;
                    return;
                }
            }
        }
        if (m_count == m_capacity) {
            m_items = growPointerArray(m_items, m_capacity, m_capacity + kGrowth);
            m_capacity += kGrowth;
        }
        m_items[m_count++] = item;
    }

    // Ignores an item that is not in the list.
    void remove(T* item)
    {
        for (uint32_t i = 0; i < m_count; ++i) {
            if (m_items[i] == item) {
                m_items[i] = nullptr;
                m_needsCompaction = true;
                compactIfIdle();
                return;
            }
        }
    }

    bool contains(T* item) const
    {
        for (uint32_t i = 0; i < m_count; ++i)
            if (m_items[i] == item)
                return true;
        return false;
    }

    // Entries may be null (removed during an iteration).
    uint32_t slotCount() const { return m_count; }
    T* at(uint32_t i) const { return static_cast<T*>(m_items[i]); }
    uint32_t liveCount() const
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < m_count; ++i)
            n += m_items[i] != nullptr;
        return n;
    }

    void beginIteration() { ++m_iterations; }
    void endIteration()
    {
        --m_iterations;
        compactIfIdle();
    }

    void clear()
    {
        freePointerArray(m_items);
        m_items = nullptr;
        m_count = m_capacity = 0;
        m_needsCompaction = false;
    }

private:
    static constexpr uint32_t kGrowth = 4;

    void compactIfIdle()
    {
        if (!m_needsCompaction || m_iterations)
            return;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < m_count; ++i)
            if (m_items[i])
                m_items[kept++] = m_items[i];
        m_count = kept;
        m_needsCompaction = false;
    }

    void** m_items = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    uint32_t m_iterations = 0;
    bool m_needsCompaction = false;
};

} // namespace KKgc
