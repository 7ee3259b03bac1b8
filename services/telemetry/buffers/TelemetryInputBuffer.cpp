/*
 * Keeps received bytes in a ring and parses whole top-level values out of it. append fills the
 * ring and, when it is full, calls the listener, which is expected to call readCommand and so make
 * room. readCommand drives the base reader, which takes its bytes back through read. A value that
 * stops short is undone by restoring the saved position and tables, which works because parsing
 * never overwrites ring bytes. Once m_broken is set, nothing clears it.
 */
#include "services/telemetry/buffers/TelemetryInputBuffer.h"

#include "base/vmpi/VMPIAlloc.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Tables.h"

#include <algorithm>
#include <cstring>

namespace services::telemetry {

// At least one byte, because the positions are taken modulo the capacity. m_capacity is declared
// before m_buffer, so it is set when the allocation uses it.
TelemetryInputBuffer::TelemetryInputBuffer(Amf3Context* context, TelemetryInputListener* listener, uint32_t length)
    : Amf3Reader(context),
      m_capacity(std::clamp<uint32_t>(length, 1, kMaxRingLength)),
      m_buffer(static_cast<uint8_t*>(VMPI_alloc(m_capacity))),
      m_listener(listener)
{
}

TelemetryInputBuffer::~TelemetryInputBuffer()
{
    VMPI_free(m_buffer);
}

void TelemetryInputBuffer::append(const uint8_t* bytes, size_t length)
{
    while (length) {
        const size_t n = std::min<size_t>(length, m_capacity - m_available);
        // The copy may wrap. With capacity 8, write position 6 and n 5, two bytes go to the end,
        // three to the start, and the position becomes 3.
        const size_t first = std::min<size_t>(n, m_capacity - m_writePos);
        std::memcpy(m_buffer + m_writePos, bytes, first);
        std::memcpy(m_buffer, bytes + first, n - first);
        m_writePos = uint32_t((m_writePos + n) % m_capacity);
        m_available += uint32_t(n);
        bytes += n;
        length -= n;
        if (!length)
            return;
        if (m_listener)
            m_listener->onInputAvailable();
        // The capacity is read again because the listener may have made the ring grow. If it is
        // still full, the rest of the bytes are dropped.
        if (m_available == m_capacity) {
            m_broken = true;
            return;
        }
    }
}

size_t TelemetryInputBuffer::read(void* destination, size_t length)
{
    // Nothing is consumed on a short read, and 0 tells the reader so.
    if (!length || m_available < length)
        return 0;
    auto* out = static_cast<uint8_t*>(destination);
    const size_t first = std::min<size_t>(length, m_capacity - m_readPos);
    std::memcpy(out, m_buffer + m_readPos, first);
    std::memcpy(out + first, m_buffer, length - first);
    m_readPos = uint32_t((m_readPos + length) % m_capacity);
    m_available -= uint32_t(length);
    return length;
}

bool TelemetryInputBuffer::readCommand(Amf3Object*& out)
{
    out = nullptr;
    if (m_broken)
        return false;
    Amf3ReaderTables* tables = context()->readerTables;
    tables->checkpoint();
    m_savedReadPos = m_readPos;
    m_savedAvailable = m_available;
    bool committed = false;
    while (!out && !m_broken) {
        bool ok;
        Amf3Object* object = nullptr;
        if (!m_available)
            ok = false;   // nothing more: the loop ends as after a short read
        else if (peekMarker() == amf3::kObject)
            ok = readObject(object);
        else
            ok = skipValue();
        // Only these errors are final; running out of bytes is not, and leads to the rollback
        // below.
        if (error() == amf3::kBadData || error() == amf3::kOutOfMemory)
            m_broken = true;
        if (ok) {
            tables->checkpoint();
            m_savedReadPos = m_readPos;
            m_savedAvailable = m_available;
            committed = true;
            if (object) {
                // Retained before clearObjects empties the table, so the caller's hold is already
                // in place.
                object->retain();
                out = object;
            }
        } else {
            tables->rollback();
            m_readPos = m_savedReadPos;
            m_available = m_savedAvailable;
            // The restored position covers the marker again, so a peeked copy must not be kept.
            dropPeeked();
        }
        tables->clearObjects();
        if (!ok)
            break;
    }
    // With nothing committed, a full ring holds one unfinished value, and waiting can't help since
    // no byte could be added.
    if (!committed && !m_broken && m_available == m_capacity)
        grow();
    if (!m_broken)
        clearError();
    return out;
}

void TelemetryInputBuffer::grow()
{
    if (m_capacity > kMaxRingLength / 2) {
        m_broken = true;
        return;
    }
    const uint32_t capacity = 2 * m_capacity;
    auto* block = static_cast<uint8_t*>(VMPI_alloc(capacity));
    // Unrolls the ring so that the oldest byte lands at index 0, which is why the read position
    // restarts there.
    const size_t first = std::min<size_t>(m_available, m_capacity - m_readPos);
    std::memcpy(block, m_buffer + m_readPos, first);
    std::memcpy(block + first, m_buffer, m_available - first);
    VMPI_free(m_buffer);
    m_buffer = block;
    m_capacity = capacity;
    m_readPos = 0;
    m_writePos = m_available % capacity;
}

} // namespace services::telemetry
