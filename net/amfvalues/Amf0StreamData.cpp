/*
 * Forwards the VM's typed writes and reads to one Amf0Stream, held by reference, so the stream
 * must outlive both adapters.
 */
#include "net/amfvalues/Amf0StreamData.h"

#include <cstring>
#include <limits>

namespace qorex {

Amf0StreamOutput::Amf0StreamOutput(OxmCore* core, legacy::Amf0Stream& stream) : m_core(core), m_stream(stream)
{
    setObjectEncoding(3);
    setEndian(Endian::Big);
}

void Amf0StreamOutput::write(const void* source, uint32_t count) { m_stream.writeBytes(source, count); }

Amf0StreamInput::Amf0StreamInput(OxmCore* core, legacy::Amf0Stream& stream) : m_core(core), m_stream(stream)
{
    setObjectEncoding(3);
    setEndian(Endian::Big);
}

uint32_t Amf0StreamInput::available()
{
    if (m_stream.failed())
        return 0;
    const uint64_t left = m_stream.remaining();
    // A plain cast would wrap: 4,294,967,301 bytes left would come out as 5.
    return left > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(left);
}

void Amf0StreamInput::read(void* destination, uint32_t count)
{
    if (count > available())
        throwEOFError();
    // An empty stream may have no data pointer, and memcpy must not get null even for 0 bytes.
    if (count)
        std::memcpy(destination, m_stream.data() + m_stream.position(), count);
    m_stream.skip(count);
}

} // namespace qorex
