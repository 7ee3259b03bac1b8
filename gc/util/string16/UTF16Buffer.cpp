/*
 * Stores UTF-16 units in one zero-filled block and replaces it with a larger one as appends fill
 * it. Both append paths compute the new capacity in 64 bits, pass it through checkedCapacity and
 * leave the move to grow, which alone swaps the block after construction.
 */
#include "gc/util/string16/UTF16Buffer.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/util/string16/StringRep16.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace KKgc {

namespace {

uint16_t* allocUnits(int32_t n)
{
    // A negative count cast to size_t would turn into an enormous size.
    if (n < 0)
        VMPI_signalObjectTooLarge();
    return static_cast<uint16_t*>(VMPI_alloc(static_cast<size_t>(n) * sizeof(uint16_t), base::kAllocZero));
}

int32_t checkedCapacity(int64_t n)
{
    if (n > std::numeric_limits<int32_t>::max())
        VMPI_signalObjectTooLarge();
    return static_cast<int32_t>(n);
}

} // namespace

UTF16Buffer::UTF16Buffer(int32_t capacity)
{
    if (capacity > 0) {
        m_units = allocUnits(capacity);
        m_capacity = capacity;
    }
}

UTF16Buffer::~UTF16Buffer()
{
    VMPI_free(m_units);
}

void UTF16Buffer::grow(int32_t n)
{
    uint16_t* block = allocUnits(n);
    // Shrinking drops the units past n, so the count has to fall before the copy.
    m_count = std::min(m_count, n);
    if (m_count > 0)
        std::memcpy(block, m_units, static_cast<size_t>(m_count) * sizeof(uint16_t));
    VMPI_free(m_units);
    m_units = block;
    m_capacity = n;
}

// The returned address holds only until the next grow, which frees the block.
uint16_t* UTF16Buffer::append(uint16_t unit)
{
    if (m_count + 1 >= m_capacity)
        grow(checkedCapacity(std::max<int64_t>(2 * int64_t(m_capacity), 1)));
    uint16_t* slot = m_units + m_count++;
    *slot = unit;
    return slot;
}

int32_t UTF16Buffer::appendUnits(const uint16_t* units, int32_t n)
{
    if (n <= 0)
        return m_count;
    // With capacity 8 and count 5, adding 3 units reaches 8 and grows to 3 + 16 = 19.
    if (int64_t(m_count) + n >= m_capacity)
        grow(checkedCapacity(int64_t(n) + 2 * int64_t(m_capacity)));
    std::memcpy(m_units + m_count, units, static_cast<size_t>(n) * sizeof(uint16_t));
    m_count += n;
    return m_count;
}

int32_t UTF16Buffer::appendString(StringRep16* string)
{
    return appendUnits(string->chars(), string->length());
}

} // namespace KKgc
