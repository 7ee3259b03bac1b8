/*
 * Collects encoded bytes in one block and passes them on to the sink in order. The base writer
 * calls write for each piece, and onValueEnd when a complex value or string ends at the top level.
 * flush and resize are the other ways the held bytes move, and both keep them in sequence.
 */
#include "services/telemetry/buffers/TelemetryOutputBuffer.h"

#include "base/vmpi/VMPIAlloc.h"
#include "services/telemetry/amf3/Amf3Tables.h"

#include <algorithm>
#include <cstring>

namespace services::telemetry {

// The length is taken as given. With 0 nothing ever fits, so each write goes straight to the sink.
TelemetryOutputBuffer::TelemetryOutputBuffer(Amf3Context* context, TelemetryOutputSink* sink, uint32_t length)
    : Amf3Writer(context),
      m_capacity(length),
      m_buffer(static_cast<uint8_t*>(VMPI_alloc(length ? length : 1))),
      m_sink(sink),
      m_requestedLength(length)
{
}

TelemetryOutputBuffer::~TelemetryOutputBuffer()
{
    VMPI_free(m_buffer);
}

void TelemetryOutputBuffer::send(const uint8_t* bytes, size_t length)
{
    // Without a sink the bytes are dropped, yet flush still empties the block.
    if (m_sink && length)
        m_sink->sendBytes(bytes, length);
}

void TelemetryOutputBuffer::write(const void* bytes, size_t length)
{
    if (!length)
        return;
    if (m_capacity - m_used >= length) {
        std::memcpy(m_buffer + m_used, bytes, length);
        m_used += uint32_t(length);
        return;
    }
    // Held bytes must leave first, even when the new piece bypasses the block.
    flush();
    if (length <= m_capacity) {
        std::memcpy(m_buffer, bytes, length);
        m_used = uint32_t(length);
    } else {
        send(static_cast<const uint8_t*>(bytes), length);
    }
}

void TelemetryOutputBuffer::onValueEnd()
{
    context()->writerTables->clearObjects();
}

void TelemetryOutputBuffer::flush()
{
    send(m_buffer, m_used);
    m_used = 0;
}

void TelemetryOutputBuffer::setLength(uint32_t length)
{
    m_requestedLength = length;
    resize(length);
}

void TelemetryOutputBuffer::resize(uint32_t length)
{
    length = std::clamp(length, kMinLength, kMaxLength);
    if (length == m_capacity)
        return;
    // Must come before the copy, which would otherwise overrun the smaller block: 300 held bytes
    // shrunk to 256 are sent, shrunk to 512 are kept.
    if (length < m_capacity && m_used >= length && m_used > 0)
        flush();
    auto* block = static_cast<uint8_t*>(VMPI_alloc(length));
    if (m_used)
        std::memcpy(block, m_buffer, m_used);
    VMPI_free(m_buffer);
    m_buffer = block;
    m_capacity = length;
}

} // namespace services::telemetry
