/*
 * Implements a byte buffer with separate read and write positions, so values can be appended while
 * earlier ones are being read. Writes go at the write position and enlarge an owned block when
 * needed; reads advance only the read position.
 */
#include "services/telemetry/amf3/Amf3ByteArray.h"

#include "base/vmpi/VMPIAlloc.h"

#include <algorithm>
#include <cstring>

namespace services::telemetry {

Amf3ByteArray::Amf3ByteArray(Amf3Context* context) : Amf3Reader(context), Amf3Writer(context) { }

Amf3ByteArray::Amf3ByteArray(const uint8_t* bytes, uint32_t length)
    : Amf3Reader(nullptr),
      Amf3Writer(nullptr),
      m_size(length),
      m_capacity(length),
      m_readPos(length),
      m_writePos(length),
      m_data(const_cast<uint8_t*>(bytes)),
      m_owns(false)
{
}

void Amf3ByteArray::dropHeld()
{
    if (m_owns)
        VMPI_free(m_data);
    m_data = nullptr;
    m_size = m_capacity = m_readPos = m_writePos = 0;
}

void Amf3ByteArray::write(const void* bytes, size_t length)
{
    const uint64_t end = uint64_t(m_writePos) + length;
    if (end > m_capacity && m_owns) {
        // From capacity 0, writing 1 byte allocates 2; a write ending at 3 then allocates 6. The
        // 64-bit sums keep the limit test from wrapping.
        const uint64_t grown = std::max<uint64_t>(2 * uint64_t(m_capacity) + 2, end);
        if (grown > UINT32_MAX)
            VMPI_signalObjectTooLarge();
        auto* block = static_cast<uint8_t*>(VMPI_alloc(size_t(grown)));
        if (m_size)
            std::memcpy(block, m_data, m_size);
        VMPI_free(m_data);
        m_data = block;
        m_capacity = uint32_t(grown);
    }
    // Reached by borrowed streams only: the write is dropped whole and no position moves.
    if (end > m_capacity)
        return;
    if (length)
        std::memcpy(m_data + m_writePos, bytes, length);
    m_writePos = uint32_t(end);
    m_size = std::max(m_size, m_writePos);
}

size_t Amf3ByteArray::read(void* destination, size_t length)
{
    const size_t n = std::min<size_t>(length, m_size - m_readPos);
    if (n)
        std::memcpy(destination, m_data + m_readPos, n);
    m_readPos += uint32_t(n);
    return n;
}

void Amf3ByteArray::clear()
{
    // The block and its capacity are kept for reuse.
    m_size = m_readPos = m_writePos = 0;
    setValueCount(0);
}

} // namespace services::telemetry
