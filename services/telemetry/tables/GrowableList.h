#pragma once
// The growable lists of the telemetry code, over VMPI_alloc blocks (out of
// memory ends the program; a size beyond 32 bits the too-large stop).
//
// GrowableList (the reader tables' lists): a full list grows to the larger
// of the needed count and four times its capacity (2 the first time);
// truncating below the count only moves the end.
//
// GrowablePointerList (the collections of the player's telemetry):
// ensureRoom grows to max(count + extra, 16, 2 x capacity).
//
// Entries are trivially copyable (pointers, integers); the lists own none
// of what they point at.

#include "base/vmpi/VMPIAlloc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace services::telemetry {

template<class T>
T* allocateEntries(uint64_t count)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (count * sizeof(T) > UINT32_MAX)
        VMPI_signalObjectTooLarge();
    return static_cast<T*>(VMPI_alloc(size_t(count) * sizeof(T) + (count ? 0 : 1)));
}

template<class T>
class GrowableList {
public:
    GrowableList() = default;
    ~GrowableList() { VMPI_free(m_begin); }
    GrowableList(const GrowableList&) = delete;
    GrowableList& operator=(const GrowableList&) = delete;

    uint32_t count() const { return uint32_t(m_end - m_begin); }
    uint32_t capacity() const { return uint32_t(m_limit - m_begin); }
    T& operator[](uint32_t i) { return m_begin[i]; }
    const T& operator[](uint32_t i) const { return m_begin[i]; }

    void push(T entry)
    {
        if (m_end == m_limit) {
            const uint64_t needed = uint64_t(count()) + 1;
            reserve(m_begin ? std::max<uint64_t>(needed, 4 * uint64_t(capacity())) : 2);
        }
        *m_end++ = entry;
    }
    void truncate(uint32_t n)
    {
        if (n < count())
            m_end = m_begin + n;
    }

private:
    void reserve(uint64_t n)
    {
        T* block = allocateEntries<T>(n);
        const uint32_t used = count();
        if (used)
            std::memcpy(block, m_begin, used * sizeof(T));
        VMPI_free(m_begin);
        m_begin = block;
        m_end = block + used;
        m_limit = block + n;
    }

    T* m_begin = nullptr;
    T* m_end = nullptr;
    T* m_limit = nullptr;
};

template<class T>
class GrowablePointerList {
public:
    GrowablePointerList() = default;
    ~GrowablePointerList() { VMPI_free(m_items); }
    GrowablePointerList(const GrowablePointerList&) = delete;
    GrowablePointerList& operator=(const GrowablePointerList&) = delete;

    uint32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    T* operator[](uint32_t i) const { return m_items[i]; }

    void ensureRoom(uint32_t extra)
    {
        const uint64_t needed = uint64_t(m_count) + extra;
        if (needed >= m_capacity)
            setCapacity(std::max<uint64_t>({needed, 16, 2 * uint64_t(m_capacity)}));
    }
    void setCapacity(uint64_t n)
    {
        if (m_capacity >= n)
            return;
        if (n > UINT32_MAX)
            VMPI_signalObjectTooLarge();
        T** block = allocateEntries<T*>(n);
        if (m_count)
            std::memcpy(block, m_items, m_count * sizeof(T*));
        VMPI_free(m_items);
        m_items = block;
        m_capacity = uint32_t(n);
    }
    void push(T* item)
    {
        if (m_count == m_capacity)
            ensureRoom(1);
        m_items[m_count++] = item;
    }

private:
    T** m_items = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
};

} // namespace services::telemetry
