#pragma once
// The scaler's growable array of plain records (points, stems, edges).
// Memory comes from the engine context; failures go to the array's error
// word (first failure wins) and leave the array as it was. The array grows
// by a fixed step of 10 elements when an append finds it full.
//
// at(i) past the count reports kind 2 and hands back a zeroed scratch
// element owned by the array, so a caller that goes on reading or writing
// through it touches no element and no foreign memory.

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace fontengine {

template<typename T>
class GrowableArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr uint32_t kGrowthStep = 10;

    GrowableArray(FontEngineContext* context, uint32_t* error)
        : m_context(context), m_error(error) {}
    ~GrowableArray() { release(); }
    GrowableArray(const GrowableArray&) = delete;
    GrowableArray& operator=(const GrowableArray&) = delete;

    void release()
    {
        if (m_data)
            m_context->free(m_context, m_data);
        m_data = nullptr;
        m_capacity = 0;
        m_count = 0;
    }

    // Reallocates to exactly n elements. n below the count reports kind 2
    // and cuts the count to n.
    bool reserve(uint32_t n)
    {
        if (n < m_count) {
            setEngineError(m_error, errors::kArrayReserveBelowCount);
            m_count = n;
        }
        if (uint64_t(n) * sizeof(T) > SIZE_MAX / 2) {
            setEngineError(m_error, errors::kArrayNoMemory);
            return false;
        }
        void* grown = m_context->reallocate(m_context, m_data, size_t(n) * sizeof(T));
        if (!grown && n != 0) {
            setEngineError(m_error, errors::kArrayNoMemory);
            return false;
        }
        m_data = static_cast<T*>(grown);
        m_capacity = n;
        return true;
    }

    // Reserves when needed, then sets the count; new elements are zeroed.
    bool resize(uint32_t n)
    {
        if (n > m_capacity && !reserve(n))
            return false;
        if (n > m_count)
            std::memset(static_cast<void*>(m_data + m_count), 0, size_t(n - m_count) * sizeof(T));
        m_count = n;
        return true;
    }

    void clear() { m_count = 0; }
    // Sets the count within the capacity (false, the count unchanged,
    // beyond it) without touching an element: for a caller that wrote the
    // new elements through data() after reserving room for them.
    bool setCount(uint32_t n)
    {
        if (n > m_capacity)
            return false;
        m_count = n;
        return true;
    }
    // Exchanges the elements (and their memory) of two arrays of one context.
    void swap(GrowableArray& other)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_count, other.m_count);
    }
    uint32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    T* data() { return m_data; }

    T& at(uint32_t i)
    {
        if (i >= m_count) {
            setEngineError(m_error, errors::kArrayIndex);
            std::memset(static_cast<void*>(&m_scratch), 0, sizeof(T));
            return m_scratch;
        }
        return m_data[i];
    }

    bool append(const T& value)
    {
        if (m_count == m_capacity && !reserve(m_capacity + kGrowthStep))
            return false;
        m_data[m_count++] = value;
        return true;
    }

    // Inserts before element i; i = count appends.
    bool insert(uint32_t i, const T& value)
    {
        if (i > m_count) {
            setEngineError(m_error, errors::kArrayInsertIndex);
            return false;
        }
        if (m_count == m_capacity && !reserve(m_capacity + kGrowthStep))
            return false;
        std::memmove(static_cast<void*>(m_data + i + 1), m_data + i, size_t(m_count - i) * sizeof(T));
        m_data[i] = value;
        ++m_count;
        return true;
    }

    bool remove(uint32_t i)
    {
        if (i >= m_count) {
            setEngineError(m_error, errors::kArrayRemoveIndex);
            return false;
        }
        std::memmove(static_cast<void*>(m_data + i), m_data + i + 1, size_t(m_count - i - 1) * sizeof(T));
        --m_count;
        return true;
    }

private:
    FontEngineContext* m_context;
    uint32_t* m_error;
    T* m_data = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    T m_scratch{};
};

} // namespace fontengine
