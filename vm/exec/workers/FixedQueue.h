#pragma once
// A first-in first-out ring of values: 16 entries at first; when full it
// grows by half its capacity (at least 16), so a long queue is not copied
// once per 16 entries. Not synchronised: the owner's lock guards it.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

namespace qorex {

template<class T>
class FixedQueue {
public:
    static constexpr size_t kGrowth = 16;

    FixedQueue() : m_entries(std::make_unique<T[]>(kGrowth)), m_capacity(kGrowth) { }

    size_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    void push(T value)
    {
        if (m_size == m_capacity)
            grow();
        m_entries[(m_head + m_size) % m_capacity] = std::move(value);
        ++m_size;
    }

    // The queue is not empty.
    T pop()
    {
        T value = std::move(m_entries[m_head]);
        m_entries[m_head] = T();
        m_head = (m_head + 1) % m_capacity;
        --m_size;
        return value;
    }

private:
    void grow()
    {
        size_t capacity = m_capacity + std::max(kGrowth, m_capacity / 2);
        auto entries = std::make_unique<T[]>(capacity);
        for (size_t i = 0; i < m_size; ++i)
            entries[i] = std::move(m_entries[(m_head + i) % m_capacity]);
        m_entries = std::move(entries);
        m_capacity = capacity;
        m_head = 0;
    }

    std::unique_ptr<T[]> m_entries;
    size_t m_capacity;
    size_t m_head = 0;
    size_t m_size = 0;
};

} // namespace qorex
