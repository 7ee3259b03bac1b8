/*
 * Keeps raw pointers in order in one block without owning what they point to: only the block
 * itself is freed. Both ways of adding go through grow first, and a refused growth leaves
 * elements, count and capacity unchanged. A cleared array can be filled again, since grow also
 * works from capacity 0.
 */
#include "player/loading/support/PtrArray.h"

#include "base/vmpi/VMPIAlloc.h"

#include <algorithm>
#include <cstring>

namespace coreplayer {

PtrArray::PtrArray()
{
    m_elements = static_cast<void**>(VMPI_alloc(kInitialCapacity * sizeof(void*), base::kAllocCanFail));
    m_capacity = m_elements ? kInitialCapacity : 0;
}

PtrArray::~PtrArray() { clear(); }

bool PtrArray::grow(int32_t n)
{
    if (n <= m_capacity)
        return true;
    // Adding 8 before rounding down keeps the result above n: for n = 17 and capacity 16 it is 28
    // + 8 = 36, rounded to 32.
    const int64_t wanted = (std::max<int64_t>(n, int64_t(m_capacity) * 7 / 4) + 8) & ~int64_t(7);
    // This bound also makes the narrowing to int32_t below lossless.
    if (wanted > INT32_MAX / int64_t(sizeof(void*)))
        return false;
    auto* block = static_cast<void**>(VMPI_alloc(size_t(wanted) * sizeof(void*), base::kAllocCanFail));
    if (!block)
        return false;
    if (m_count)
        std::memcpy(block, m_elements, size_t(m_count) * sizeof(void*));
    VMPI_free(m_elements);
    m_elements = block;
    m_capacity = int32_t(wanted);
    return true;
}

// A stored null and an index out of range give the same answer.
void* PtrArray::get(int32_t i) const { return i >= 0 && i < m_count ? m_elements[i] : nullptr; }

void* PtrArray::replace(int32_t i, void* p)
{
    if (i < 0 || i >= m_count)
        return nullptr;
    void* old = m_elements[i];
    m_elements[i] = p;
    return old;
}

int32_t PtrArray::indexOf(const void* p) const
{
    // With duplicates the lowest index wins.
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_elements[i] == p)
            return i;
    }
    return -1;
}

int32_t PtrArray::append(void* p)
{
    if (!grow(m_count + 1))
        return -1;
    m_elements[m_count] = p;
    return m_count++;
}

bool PtrArray::insertAt(int32_t i, void* p)
{
    // An index equal to the count appends. Testing the index first keeps a refused call from
    // growing the block.
    if (i < 0 || i > m_count || !grow(m_count + 1))
        return false;
    std::memmove(m_elements + i + 1, m_elements + i, size_t(m_count - i) * sizeof(void*));
    m_elements[i] = p;
    ++m_count;
    return true;
}

void* PtrArray::removeAt(int32_t i)
{
    if (i < 0 || i >= m_count)
        return nullptr;
    void* old = m_elements[i];
    std::memmove(m_elements + i, m_elements + i + 1, size_t(m_count - i - 1) * sizeof(void*));
    --m_count;
    return old;
}

void PtrArray::clear()
{
    VMPI_free(m_elements);
    m_elements = nullptr;
    m_count = 0;
    m_capacity = 0;
}

} // namespace coreplayer
